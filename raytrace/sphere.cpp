#include "raytrace/sphere.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Single-precision constants of the texel pattern.
constexpr float kPiOver128 = 0.024543693f;
constexpr float kPiOver64 = 0.049087387f;
constexpr float kPiOver32 = 0.09817477f;

// Low 8 bits of the two's-complement integer trunc(value): the pattern wraps every 256 units.
inline uint32_t wrap256(double value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 255u;
}

}  // namespace

Sphere::Sphere(float x, float y, float z, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, y, z);
}

float Sphere::intersect(const Vec3& origin, const Vec3& direction)
{
    const float t = sphereDistance(origin, direction, position, radiusSquared);
    if (t < 0.0f) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    Vec3 normal = difference(hitPoint, position);
    if (!normalisedByOwner) normal.normalize();
    hitNormal = normal;
    return t;
}

namespace {

// The texel pattern of every textured sphere, worked out once per process: the scene copies of
// the threads that render stills and frames then cost a copy instead of 196608 sines each.
const std::array<uint8_t, 256 * 256>& sphereTexelPattern()
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> pattern{};
        for (int j = 0; j < 256; ++j) {
            const float rowA = static_cast<float>(std::sin(double(j) * double(kPiOver128) + double(321.13f)));
            const float rowB = static_cast<float>(std::sin(double(j) * double(kPiOver64) + double(171.9f)));
            for (int i = 0; i < 256; ++i) {
                const float v = static_cast<float>(
                    double(rowA) * std::sin(double(i) * double(kPiOver64) + double(177.11f)) +
                    std::sin(double(i) * double(kPiOver32) + double(77.11f)) +
                    std::sin(double(i) * double(kPiOver128) + double(153.5f)) + double(rowB));
                const int32_t k = static_cast<int32_t>(32.0 * double(v));
                int32_t level = (k < 0 ? -k : k) + 8;
                if (level > 14) level = 14;
                pattern[j * 256 + i] = static_cast<uint8_t>(level * 16 + (v >= 0.0f ? 4 : 14));
            }
        }
        return pattern;
    }();
    return table;
}

}  // namespace

TexturedSphere::TexturedSphere(float x, float y, float z, float radius) : Sphere(x, y, z, radius)
{
    std::memcpy(texels, sphereTexelPattern().data(), sizeof texels);
}

uint8_t TexturedSphere::texelAt(const Vec3& point) const
{
    const uint32_t row = wrap256(double(point.z) + 1024.0);
    const uint32_t column = wrap256(double(point.x) + 1024.0);
    return texels[row * 256 + column];
}

uint8_t TexturedSphere::colourAt(const Vec3& point) { return texelAt(point) & 7; }

float TexturedSphere::reflectivityAt(const Vec3& point)
{
    return static_cast<float>(double(texelAt(point) & 8) * 0.0625);
}

uint8_t TexturedSphere::brightnessAt(const Vec3& point) { return texelAt(point) | 15; }

InnerSphere::InnerSphere(float x, float y, float z, float radius) : Sphere(x, y, z, radius) {}

float InnerSphere::intersect(const Vec3& origin, const Vec3& direction)
{
    float a, b, disc;
    if (!sphereQuadratic<false>(origin, direction, position, radiusSquared, a, b, disc)) return -1.0f;
    // The farther root, whatever its sign: a sphere wholly behind the ray gives a negative t.
    const float t = static_cast<float>((-double(b) + std::sqrt(double(disc))) / double(a));
    hitPoint = pointAlong(origin, t, direction);
    Vec3 normal = difference(position, hitPoint);
    normal.normalize();
    hitNormal = normal;
    return t;
}
