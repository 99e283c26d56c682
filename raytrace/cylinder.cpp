/*
 * Turns the header's root test into hit records: a miss returns before hitPoint and hitNormal are
 * touched, so they keep the values of the last root found.
 */
#include "raytrace/cylinder.h"

using cylinder_detail::minus;

CylinderY::CylinderY(float x, float z, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, 0.0f, z);
}

float CylinderY::intersect(const Vec3& origin, const Vec3& direction)
{
    float t;
    if (!root(origin, direction, t)) return -1.0f;
    // The hit record is written for every root; callers count t <= 0 as a miss.
    hitPoint = pointAlong(origin, t, direction);
    Vec3 normal{minus(hitPoint.x, position.x), 0.0f, minus(hitPoint.z, position.z)};
    // When the flag is set the normal stays as long as the radius: axis x 1 and hit x 3 leave (2,
    // 0, 0), not (1, 0, 0).
    if (!normalisedByOwner) normal.normalize();
    hitNormal = normal;
    return t;
}

CylinderZ::CylinderZ(float x, float y, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, y, 0.0f);
}

float CylinderZ::intersect(const Vec3& origin, const Vec3& direction)
{
    float t;
    // A failed root leaves t unset, so this return must come before t is used.
    if (!root(origin, direction, t)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    Vec3 normal{minus(hitPoint.x, position.x), minus(hitPoint.y, position.y), 0.0f};
    if (!normalisedByOwner) normal.normalize();
    hitNormal = normal;
    return t;
}
