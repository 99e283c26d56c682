// Infinitely long solid cylinders with axes parallel to y or z, seen from outside.
#pragma once

#include <cmath>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

namespace cylinder_detail {

// The ray against an infinite cylinder, in the two components (u, v) across its axis. ou, ov:
// ray origin relative to the axis. False when the ray is parallel to the axis or misses;
// otherwise t is the nearer root, whatever its sign.
inline bool cylinderRoot(float ou, float ov, float du, float dv, float radiusSquared, float& t)
{
    const float a = static_cast<float>(double(du) * double(du) + double(dv) * double(dv));
    const float b = static_cast<float>(double(ou) * double(du) + double(ov) * double(dv));
    if (a == 0.0f) return false;
    const float disc = static_cast<float>(double(b) * double(b) -
        double(a) * (double(ou) * double(ou) + double(ov) * double(ov) - double(radiusSquared)));
    if (disc < 0.0f) return false;
    t = static_cast<float>((-double(b) - std::sqrt(double(disc))) / double(a));
    return true;
}

inline float minus(float a, float b) { return static_cast<float>(double(a) - double(b)); }

// The offsets from the axis and their sum of squares stay in double: nothing is stored on the
// way, as in the inner cylinders' test.
inline bool insideCircle(float u, float v, float axisU, float axisV, float radiusSquared)
{
    const double du = double(u) - double(axisU);
    const double dv = double(v) - double(axisV);
    return du * du + dv * dv < double(radiusSquared);
}

// The root and the inside test of a cylinder whose axis runs along the third component, through
// axisPoint, across components U and V.
template <float Vec3::*U, float Vec3::*V>
inline bool rootAcross(const Vec3& axisPoint, float radiusSquared, const Vec3& o, const Vec3& d, float& t)
{
    return cylinderRoot(minus(o.*U, axisPoint.*U), minus(o.*V, axisPoint.*V), d.*U, d.*V, radiusSquared, t);
}

template <float Vec3::*U, float Vec3::*V>
inline bool insideAcross(const Vec3& axisPoint, float radiusSquared, const Vec3& p)
{
    return insideCircle(p.*U, p.*V, axisPoint.*U, axisPoint.*V, radiusSquared);
}

}  // namespace cylinder_detail

// Axis parallel to y through position (x, 0, z); position.y is not used. Only the nearer root is
// reported, whatever its sign, so a ray starting inside does not see the cylinder.
class CylinderY : public SceneObject {
public:
    // position = (x, 0, z); radiusSquared = radius * radius.
    CylinderY(float x, float z, float radius);

    // Nearer root in the x-z plane; -1 when the ray is parallel to the axis or misses. The hit
    // record is written even when the root is not positive.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly inside in x and z.
    bool contains(const Vec3& point) override
    {
        return cylinder_detail::insideAcross<&Vec3::x, &Vec3::z>(position, radiusSquared, point);
    }
    // The root intersect returns (false where it returns -1 without a root), without the hit record.
    bool root(const Vec3& origin, const Vec3& direction, float& t) const
    {
        return cylinder_detail::rootAcross<&Vec3::x, &Vec3::z>(position, radiusSquared, origin, direction, t);
    }

    float radiusSquared;
};

// Axis parallel to z through position (x, y, 0); position.z is not used.
class CylinderZ : public SceneObject {
public:
    // position = (x, y, 0); radiusSquared = radius * radius.
    CylinderZ(float x, float y, float radius);

    // As CylinderY::intersect with y in place of z.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly inside in x and y.
    bool contains(const Vec3& point) override
    {
        return cylinder_detail::insideAcross<&Vec3::x, &Vec3::y>(position, radiusSquared, point);
    }
    // As CylinderY::root.
    bool root(const Vec3& origin, const Vec3& direction, float& t) const
    {
        return cylinder_detail::rootAcross<&Vec3::x, &Vec3::y>(position, radiusSquared, origin, direction, t);
    }

    float radiusSquared;
};
