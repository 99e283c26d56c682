#include "compound/clip_planes.h"

Plane::Plane(const Vec3& point, const Vec3& direction)
{
    position = point;
    normal = direction;
    normal.setLength(1.0f);
    offset = normal.dot(position);
    hitNormal = normal;
}

float Plane::intersect(const Vec3& origin, const Vec3& direction)
{
    const float denominator = normal.dot(direction);
    if (denominator == 0.0f) return -1.0f;
    const float t = static_cast<float>((double(offset) - double(normal.dot(origin))) / double(denominator));
    if (!(t > 0.0f)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    return t;
}

bool Plane::contains(const Vec3& point) { return normal.dot(point) < offset; }

PlaneX::PlaneX(float x, int32_t side)
{
    position.set(x, 0.0f, 0.0f);
    hitNormal.set(side > 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
}

float PlaneX::intersect(const Vec3& origin, const Vec3& direction)
{
    if (direction.x == 0.0f) return -1.0f;
    const float t = static_cast<float>((double(position.x) - double(origin.x)) / double(direction.x));
    if (!(t > 0.0f)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    return t;
}

bool PlaneX::contains(const Vec3& point)
{
    return (double(point.x) - double(position.x)) * double(hitNormal.x) < 0.0;
}

PlaneZ::PlaneZ(float z, int32_t side)
{
    position.set(0.0f, 0.0f, z);
    hitNormal.set(0.0f, 0.0f, side > 0 ? 1.0f : -1.0f);
}

float PlaneZ::intersect(const Vec3& origin, const Vec3& direction)
{
    if (direction.z == 0.0f) return -1.0f;
    const float t = static_cast<float>((double(position.z) - double(origin.z)) / double(direction.z));
    if (!(t > 0.0f)) return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    return t;
}

bool PlaneZ::contains(const Vec3& point)
{
    return (double(point.z) - double(position.z)) * double(hitNormal.z) < 0.0;
}
