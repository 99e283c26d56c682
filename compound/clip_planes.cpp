/*
 * Constructors fix each plane's place and normal, and intersect turns the t from distance() into a
 * hit record, leaving the previous hitPoint untouched on a miss.
 */
#include "compound/clip_planes.h"

Plane::Plane(const Vec3& point, const Vec3& direction)
{
    position = point;
    normal = direction;
    normal.setLength(1.0f);
    // Needs the scaled normal: for point (0, 2, 0) and direction (0, 4, 0) the offset is 2, not 8.
    offset = normal.dot(position);
    hitNormal = normal;
}

float Plane::intersect(const Vec3& origin, const Vec3& direction)
{
    const float t = distance(origin, direction);
    if (!(t > 0.0f)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    return t;
}

PlaneX::PlaneX(float x, int32_t side)
{
    position.set(x, 0.0f, 0.0f);
    hitNormal.set(side > 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
}

float PlaneX::intersect(const Vec3& origin, const Vec3& direction)
{
    const float t = distance(origin, direction);
    if (!(t > 0.0f)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    return t;
}

PlaneZ::PlaneZ(float z, int32_t side)
{
    position.set(0.0f, 0.0f, z);
    // A side of 0 counts as negative: with z = 3, contains() then accepts z > 3.
    hitNormal.set(0.0f, 0.0f, side > 0 ? 1.0f : -1.0f);
}

float PlaneZ::intersect(const Vec3& origin, const Vec3& direction)
{
    const float t = distance(origin, direction);
    if (!(t > 0.0f)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    return t;
}
