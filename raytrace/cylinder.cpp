#include "raytrace/cylinder.h"

#include <cmath>

namespace {

// The ray against an infinite cylinder, in the two components (u, v) across its axis. ou, ov:
// ray origin relative to the axis. False when the ray is parallel to the axis or misses;
// otherwise t is the nearer root, whatever its sign.
inline bool cylinderRoot(float ou, float ov, float du, float dv, float radiusSquared, float& t)
{
    const float a = static_cast<float>(double(du) * double(du) + double(dv) * double(dv));
    const float b = static_cast<float>(double(ou) * double(du) + double(ov) * double(dv));
    if (a == 0.0f) return false;
    const float disc = static_cast<float>(
        double(b) * double(b) - double(a) * (double(ou) * double(ou) + double(ov) * double(ov) - double(radiusSquared)));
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

}  // namespace

CylinderY::CylinderY(float x, float z, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, 0.0f, z);
}

float CylinderY::intersect(const Vec3& origin, const Vec3& direction)
{
    float t;
    if (!cylinderRoot(minus(origin.x, position.x), minus(origin.z, position.z), direction.x, direction.z,
                      radiusSquared, t))
        return -1.0f;
    // The hit record is written for every root; callers count t <= 0 as a miss.
    hitPoint = pointAlong(origin, t, direction);
    Vec3 normal{minus(hitPoint.x, position.x), 0.0f, minus(hitPoint.z, position.z)};
    if (!normalisedByOwner) normal.normalize();
    hitNormal = normal;
    return t;
}

bool CylinderY::contains(const Vec3& point)
{
    return insideCircle(point.x, point.z, position.x, position.z, radiusSquared);
}

CylinderZ::CylinderZ(float x, float y, float radius)
    : radiusSquared(static_cast<float>(double(radius) * double(radius)))
{
    position.set(x, y, 0.0f);
}

float CylinderZ::intersect(const Vec3& origin, const Vec3& direction)
{
    float t;
    if (!cylinderRoot(minus(origin.x, position.x), minus(origin.y, position.y), direction.x, direction.y,
                      radiusSquared, t))
        return -1.0f;
    hitPoint = pointAlong(origin, t, direction);
    Vec3 normal{minus(hitPoint.x, position.x), minus(hitPoint.y, position.y), 0.0f};
    if (!normalisedByOwner) normal.normalize();
    hitNormal = normal;
    return t;
}

bool CylinderZ::contains(const Vec3& point)
{
    return insideCircle(point.x, point.y, position.x, position.y, radiusSquared);
}
