// Infinite cylinders parallel to the x, y or z axis, seen from inside: a ray meets the far wall,
// the normal points toward the axis, and the region they contain is everything outside the tube.
// Clipping a face by one cuts a cylindrical channel or hole into it.
#pragma once

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

// Axis parallel to x through position (position.x plays no part).
class InnerCylinderX : public SceneObject {
public:
    InnerCylinderX(const Vec3& position, float radiusSquared);

    // Farther root across y and z; -1 when the ray is parallel to the axis, misses the tube or
    // the root is negative (t = 0 is returned as 0). On a hit writes hitPoint and the unit
    // hitNormal toward the axis.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // Strictly outside the tube: a point on its surface is not contained.
    bool contains(const Vec3& point) override;

    float radiusSquared;
};

// Axis parallel to y through position (position.y plays no part).
class InnerCylinderY : public SceneObject {
public:
    InnerCylinderY(const Vec3& position, float radiusSquared);

    // As InnerCylinderX::intersect, across x and z.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    bool contains(const Vec3& point) override;

    float radiusSquared;
};

// Axis parallel to z through position (x, y, 0).
class InnerCylinderZ : public SceneObject {
public:
    // position = (x, y, 0); radiusSquared = radius * radius.
    InnerCylinderZ(float x, float y, float radius);

    // As InnerCylinderX::intersect, across x and y.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    bool contains(const Vec3& point) override;

    float radiusSquared;
};
