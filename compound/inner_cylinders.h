// Infinite cylinders parallel to the x, y or z axis, seen from inside: a ray meets the far wall,
// the normal points toward the axis, and the region they contain is everything outside the tube.
// Clipping a face by one cuts a cylindrical channel or hole into it.
#pragma once

#include <cmath>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

namespace tube_detail {

// The three tubes differ only in which two components lie across the axis (U and V). The farther
// root t of the ray across them, or -1 where the ray is parallel to the axis, misses the tube or
// the root is negative (a t that is not a number passes).
template <float Vec3::*U, float Vec3::*V>
float tubeDistance(const Vec3& axisPoint, float radiusSquared, const Vec3& o, const Vec3& d)
{
    const float a = static_cast<float>(double(d.*U) * double(d.*U) + double(d.*V) * double(d.*V));
    if (a == 0.0f) return -1.0f;
    const float du = static_cast<float>(double(o.*U) - double(axisPoint.*U));
    const float dv = static_cast<float>(double(o.*V) - double(axisPoint.*V));
    const float b = static_cast<float>(double(du) * double(d.*U) + double(dv) * double(d.*V));
    const float disc = static_cast<float>(double(b) * double(b)
        - double(a) * (double(du) * double(du) + double(dv) * double(dv) - double(radiusSquared)));
    if (disc < 0.0f) return -1.0f;
    // The farther root: seen from inside, a ray from outside passes the near wall.
    const float t = static_cast<float>((std::sqrt(double(disc)) - double(b)) / double(a));
    return t < 0.0f ? -1.0f : t;
}

template <float Vec3::*U, float Vec3::*V>
bool outsideTube(const Vec3& axisPoint, float radiusSquared, const Vec3& p)
{
    const double du = double(p.*U) - double(axisPoint.*U);
    const double dv = double(p.*V) - double(axisPoint.*V);
    return du * du + dv * dv > double(radiusSquared);
}

}  // namespace tube_detail

// Axis parallel to x through position (position.x plays no part).
class InnerCylinderX : public SceneObject {
public:
    InnerCylinderX(const Vec3& position, float radiusSquared);

    // Farther root across y and z; -1 when the ray is parallel to the axis, misses the tube or
    // the root is negative (t = 0 is returned as 0). On a hit writes hitPoint and the unit
    // hitNormal toward the axis.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly outside the tube: a point on its surface is not contained.
    bool contains(const Vec3& point) override
    {
        return tube_detail::outsideTube<&Vec3::y, &Vec3::z>(position, radiusSquared, point);
    }
    // The t intersect returns, without the hit record.
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        return tube_detail::tubeDistance<&Vec3::y, &Vec3::z>(position, radiusSquared, origin, direction);
    }

    float radiusSquared;
};

// Axis parallel to y through position (position.y plays no part).
class InnerCylinderY : public SceneObject {
public:
    InnerCylinderY(const Vec3& position, float radiusSquared);

    // As InnerCylinderX::intersect, across x and z.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    bool contains(const Vec3& point) override
    {
        return tube_detail::outsideTube<&Vec3::x, &Vec3::z>(position, radiusSquared, point);
    }
    // The t intersect returns, without the hit record.
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        return tube_detail::tubeDistance<&Vec3::x, &Vec3::z>(position, radiusSquared, origin, direction);
    }

    float radiusSquared;
};

// Axis parallel to z through position (x, y, 0).
class InnerCylinderZ : public SceneObject {
public:
    // position = (x, y, 0); radiusSquared = radius * radius.
    InnerCylinderZ(float x, float y, float radius);

    // As InnerCylinderX::intersect, across x and y.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    bool contains(const Vec3& point) override
    {
        return tube_detail::outsideTube<&Vec3::x, &Vec3::y>(position, radiusSquared, point);
    }
    // The t intersect returns, without the hit record.
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        return tube_detail::tubeDistance<&Vec3::x, &Vec3::y>(position, radiusSquared, origin, direction);
    }

    float radiusSquared;
};
