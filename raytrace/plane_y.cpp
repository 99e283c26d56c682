#include "raytrace/plane_y.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPiOver32 = 0.09817477f;
constexpr float kPiOver64 = 0.049087387f;

// Low 8 bits of the two's-complement integer trunc(value): the pattern wraps every 256 units.
inline uint32_t wrap256(double value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 255u;
}

}  // namespace

PlaneY::PlaneY(float height, int32_t facing)
{
    position.set(0.0f, height, 0.0f);
    hitNormal.set(0.0f, facing > 0 ? 1.0f : -1.0f, 0.0f);
}

float PlaneY::intersect(const Vec3& origin, const Vec3& direction)
{
    const float t = distance(origin, direction);
    if (t <= 0.0f) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);  // hitNormal keeps the fixed normal
    return t;
}

CheckerPlaneY::CheckerPlaneY(float height, int32_t facing) : PlaneY(height, facing)
{
    reflectivity = 0.5f;
}

uint8_t CheckerPlaneY::brightnessAt(const Vec3& point)
{
    // The offset 512 makes truncation round down above -4096, keeping the squares regular.
    const int32_t a = static_cast<int32_t>(double(point.z) * 0.125 + 512.0);
    const int32_t b = static_cast<int32_t>(double(point.x) * 0.125 + 512.0);
    return static_cast<uint8_t>(254 * ((a + b) & 1));
}

namespace {

// The wave table of every textured plane, worked out once per process (see sphereTexelPattern).
const std::array<uint8_t, 256 * 256>& planeTexelPattern()
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> pattern{};
        for (int j = 0; j < 256; ++j) {
            for (int i = 0; i < 256; ++i) {
                const double wave = std::sin(double(i) * double(kPiOver32));
                const double value = std::sin((double(j) + 32.0 * wave) * double(kPiOver64)) * 50.0 + 200.0;
                pattern[j * 256 + i] = static_cast<uint8_t>(static_cast<int32_t>(value));
            }
        }
        return pattern;
    }();
    return table;
}

}  // namespace

TexturedPlaneY::TexturedPlaneY(float height, int32_t facing) : PlaneY(height, facing)
{
    std::memcpy(texels, planeTexelPattern().data(), sizeof texels);
    colour = 6;
}

uint8_t TexturedPlaneY::brightnessAt(const Vec3& point)
{
    const uint32_t row = wrap256(double(point.z) + 512.0);
    const uint32_t column = wrap256(double(point.x) + 512.0);
    return texels[row * 256 + column];
}
