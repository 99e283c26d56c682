#include "compound/inner_cylinders.h"

#include <cmath>

namespace {

// The three tubes differ only in which two components lie across the axis (U and V).
template <float Vec3::*U, float Vec3::*V>
float intersectTube(SceneObject& tube, float radiusSquared, const Vec3& o, const Vec3& d)
{
    const float a = static_cast<float>(double(d.*U) * double(d.*U) + double(d.*V) * double(d.*V));
    if (a == 0.0f) return -1.0f;
    const float du = static_cast<float>(double(o.*U) - double(tube.position.*U));
    const float dv = static_cast<float>(double(o.*V) - double(tube.position.*V));
    const float b = static_cast<float>(double(du) * double(d.*U) + double(dv) * double(d.*V));
    const float disc = static_cast<float>(double(b) * double(b)
        - double(a) * (double(du) * double(du) + double(dv) * double(dv) - double(radiusSquared)));
    if (disc < 0.0f) return -1.0f;
    // The farther root: seen from inside, a ray from outside passes the near wall.
    const float t = static_cast<float>((std::sqrt(double(disc)) - double(b)) / double(a));
    if (t < 0.0f) return -1.0f;
    tube.hitPoint = pointAlong(o, t, d);
    Vec3 towardAxis;
    towardAxis.*U = static_cast<float>(double(tube.position.*U) - double(tube.hitPoint.*U));
    towardAxis.*V = static_cast<float>(double(tube.position.*V) - double(tube.hitPoint.*V));
    if (!tube.normalisedByOwner) towardAxis.normalize();
    tube.hitNormal = towardAxis;
    return t;
}

template <float Vec3::*U, float Vec3::*V>
bool outsideTube(const Vec3& axisPoint, float radiusSquared, const Vec3& p)
{
    const double du = double(p.*U) - double(axisPoint.*U);
    const double dv = double(p.*V) - double(axisPoint.*V);
    return du * du + dv * dv > double(radiusSquared);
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

bool InnerCylinderX::contains(const Vec3& point)
{
    return outsideTube<&Vec3::y, &Vec3::z>(position, radiusSquared, point);
}

InnerCylinderY::InnerCylinderY(const Vec3& axisPoint, float tubeRadiusSquared) : radiusSquared(tubeRadiusSquared)
{
    position = axisPoint;
}

float InnerCylinderY::intersect(const Vec3& origin, const Vec3& direction)
{
    return intersectTube<&Vec3::x, &Vec3::z>(*this, radiusSquared, origin, direction);
}

bool InnerCylinderY::contains(const Vec3& point)
{
    return outsideTube<&Vec3::x, &Vec3::z>(position, radiusSquared, point);
}

InnerCylinderZ::InnerCylinderZ(float x, float y, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, y, 0.0f);
}

float InnerCylinderZ::intersect(const Vec3& origin, const Vec3& direction)
{
    return intersectTube<&Vec3::x, &Vec3::y>(*this, radiusSquared, origin, direction);
}

bool InnerCylinderZ::contains(const Vec3& point)
{
    return outsideTube<&Vec3::x, &Vec3::y>(position, radiusSquared, point);
}
