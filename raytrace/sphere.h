// The sphere primitives: the plain solid sphere (also the body of every light), the sphere with a
// procedural texel table projected down the y axis, and the sphere seen from inside.
#pragma once

#include <cmath>
#include <cstdint>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

// A solid sphere seen from outside; position is its centre. Only the nearer root counts, so a
// ray starting inside misses it.
class Sphere : public SceneObject {
public:
    // Centre (x, y, z); radiusSquared = radius * radius.
    Sphere(float x, float y, float z, float radius);

    // Nearer root t of |origin + t direction - centre|^2 = radiusSquared; -1 when the direction
    // is zero, the ray misses, or the nearer root is negative (t = 0 is returned as 0).
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly inside: a point on the surface is outside.
    bool contains(const Vec3& point) override
    {
        const Vec3 offset = difference(point, position);
        return offset.dot(offset) < radiusSquared;
    }

    float radiusSquared;  // scripts resize spheres by writing this directly
};

// Coefficients of the ray-sphere quadratic; false when the direction is zero or the ray misses,
// and for a caller that takes only the nearer root, also when that root is surely negative.
// b is half the linear coefficient.
template <bool nearerRootOnly>
inline bool sphereQuadratic(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radiusSquared,
                            float& a, float& b, float& disc)
{
    const Vec3 oc = difference(origin, centre);
    a = direction.dot(direction);
    b = oc.dot(direction);
    if (a == 0.0f) return false;
    // With b > a 2^-149 (so b > 0) the nearer root -b - sqrt(disc) over a is below -2^-149,
    // negative even as a float: the same miss, known before the root.
    if (nearerRootOnly && double(b) > double(a) * 0x1p-149) return false;
    disc = static_cast<float>(double(b) * double(b) - double(a) * (double(oc.dot(oc)) - double(radiusSquared)));
    return !(disc < 0.0f);
}

// The t that Sphere::intersect returns, without its hit record (for the shadow rays, which
// need only t).
inline float sphereDistance(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radiusSquared)
{
    float a, b, disc;
    if (!sphereQuadratic<true>(origin, direction, centre, radiusSquared, a, b, disc)) return -1.0f;
    const float t = static_cast<float>((-double(b) - std::sqrt(double(disc))) / double(a));
    return t < 0.0f ? -1.0f : t;
}

// A sphere whose colour, reflectivity and brightness come from a 256 x 256 texel table, looked up
// by x and z (the pattern repeats every 256 units). Its own colour and reflectivity fields are
// never reported.
class TexturedSphere : public Sphere {
public:
    // As Sphere, then fills the texel table.
    TexturedSphere(float x, float y, float z, float radius);

    // Texel bits 0..2.
    uint8_t colourAt(const Vec3& point) override;
    // 0.5 when texel bit 3 is set, else 0.
    float reflectivityAt(const Vec3& point) override;
    // Texel with its low four bits set (143..239).
    uint8_t brightnessAt(const Vec3& point) override;

    // The texel for a point: row from trunc(z + 1024), column from trunc(x + 1024), low 8 bits each.
    uint8_t texelAt(const Vec3& point) const;

    // Row-major (row * 256 + column): bits 0..2 colour, bit 3 reflective, bits 4..7 brightness level.
    uint8_t texels[256 * 256];
};

// A sphere seen from inside: reports the farther root, whatever its sign, with the normal
// pointing to the centre, so a camera inside sees the inner wall as a dome.
class InnerSphere : public Sphere {
public:
    InnerSphere(float x, float y, float z, float radius);

    float intersect(const Vec3& origin, const Vec3& direction) override;
};
