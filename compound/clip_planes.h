// Planes that serve as faces and cutting half-spaces of compound objects: any orientation, or
// perpendicular to x or z. Each keeps the normal it was built with in hitNormal and never
// rewrites it, so the same normal is reported from either side; its sign only picks which
// half-space contains() answers for.
#pragma once

#include <cstdint>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

namespace axis_plane_detail {

// The t of a plane perpendicular to axis A through `place` (-1 for direction.A = 0 or t <= 0), and
// its half-space behind the normal n (+-1 along A).
template <float Vec3::*A>
inline float distance(const Vec3& place, const Vec3& origin, const Vec3& direction)
{
    if (direction.*A == 0.0f) return -1.0f;
    const float t = static_cast<float>((double(place.*A) - double(origin.*A)) / double(direction.*A));
    return t > 0.0f ? t : -1.0f;
}

template <float Vec3::*A>
inline bool behind(const Vec3& place, const Vec3& normal, const Vec3& point)
{
    return (double(point.*A) - double(place.*A)) * double(normal.*A) < 0.0;
}

}  // namespace axis_plane_detail

// The plane normal . p = offset, through position.
class Plane : public SceneObject {
public:
    // position = point; normal = direction scaled to length 1; offset = normal . point;
    // hitNormal = normal.
    Plane(const Vec3& point, const Vec3& direction);

    // t = (offset - normal . origin) / (normal . direction); -1 when the ray is parallel to the
    // plane (even if it lies in it) or t <= 0.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly behind the normal: normal . p < offset.
    bool contains(const Vec3& point) override { return normal.dot(point) < offset; }
    // The t intersect returns, without the hit record (the shadow rays' question).
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        const float denominator = normal.dot(direction);
        if (denominator == 0.0f) return -1.0f;
        const float t = static_cast<float>((double(offset) - double(normal.dot(origin))) / double(denominator));
        return t > 0.0f ? t : -1.0f;
    }

    Vec3 normal;   // unit length
    float offset;
};

// The plane x = position.x.
class PlaneX : public SceneObject {
public:
    // position = (x, 0, 0); hitNormal = (+1, 0, 0) when side > 0, else (-1, 0, 0).
    PlaneX(float x, int32_t side);

    // t = (position.x - origin.x) / direction.x; -1 when direction.x is 0 or t <= 0.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly behind the normal: (p.x - position.x) * hitNormal.x < 0.
    bool contains(const Vec3& point) override
    {
        return axis_plane_detail::behind<&Vec3::x>(position, hitNormal, point);
    }
    // The t intersect returns, without the hit record.
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        return axis_plane_detail::distance<&Vec3::x>(position, origin, direction);
    }
};

// The plane z = position.z.
class PlaneZ : public SceneObject {
public:
    // position = (0, 0, z); hitNormal = (0, 0, +1) when side > 0, else (0, 0, -1).
    PlaneZ(float z, int32_t side);

    // t = (position.z - origin.z) / direction.z; -1 when direction.z is 0 or t <= 0.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly behind the normal: (p.z - position.z) * hitNormal.z < 0.
    bool contains(const Vec3& point) override
    {
        return axis_plane_detail::behind<&Vec3::z>(position, hitNormal, point);
    }
    // The t intersect returns, without the hit record.
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        return axis_plane_detail::distance<&Vec3::z>(position, origin, direction);
    }
};
