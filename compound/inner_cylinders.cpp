/*
 * Turns the distance along a ray into a full hit record for tubes along x, y and z, through one
 * template given the two components across the axis.
 */
#include "compound/inner_cylinders.h"

namespace {

template <float Vec3::*U, float Vec3::*V>
float intersectTube(SceneObject& tube, float radiusSquared, const Vec3& o, const Vec3& d)
{
    const float t = tube_detail::tubeDistance<U, V>(tube.position, radiusSquared, o, d);
    // A miss returns before any write, so the previous hit record stays.
    if (t < 0.0f) return -1.0f;
    tube.hitPoint = pointAlong(o, t, d);
    Vec3 towardAxis;
    // Axis minus hit point gives the inward normal: axis (0, 0) and hit (3, 4) give (-3, -4),
    // normalised to (-0.6, -0.8).
    towardAxis.*U = static_cast<float>(double(tube.position.*U) - double(tube.hitPoint.*U));
    towardAxis.*V = static_cast<float>(double(tube.position.*V) - double(tube.hitPoint.*V));
    // When the owner normalises, hitNormal is left about one radius long.
    if (!tube.normalisedByOwner) towardAxis.normalize();
    tube.hitNormal = towardAxis;
    return t;
}

} // namespace

InnerCylinderX::InnerCylinderX(const Vec3& axisPoint, float tubeRadiusSquared) : radiusSquared(tubeRadiusSquared)
{
    position = axisPoint;
}

float InnerCylinderX::intersect(const Vec3& origin, const Vec3& direction)
{
    return intersectTube<&Vec3::y, &Vec3::z>(*this, radiusSquared, origin, direction);
}

InnerCylinderY::InnerCylinderY(const Vec3& axisPoint, float tubeRadiusSquared) : radiusSquared(tubeRadiusSquared)
{
    position = axisPoint;
}

float InnerCylinderY::intersect(const Vec3& origin, const Vec3& direction)
{
    return intersectTube<&Vec3::x, &Vec3::z>(*this, radiusSquared, origin, direction);
}

// Takes the plain radius, unlike the other two constructors: 3 is stored as 9.
InnerCylinderZ::InnerCylinderZ(float x, float y, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, y, 0.0f);
}

float InnerCylinderZ::intersect(const Vec3& origin, const Vec3& direction)
{
    return intersectTube<&Vec3::x, &Vec3::y>(*this, radiusSquared, origin, direction);
}
