// Infinitely long solid cylinders with axes parallel to y or z, seen from outside.
#pragma once

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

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
    bool contains(const Vec3& point) override;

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
    bool contains(const Vec3& point) override;

    float radiusSquared;
};
