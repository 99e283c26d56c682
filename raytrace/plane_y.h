// Horizontal planes y = height with a fixed normal: the plain plane (also a half-space for
// clipping), the chequered plane and the plane with a procedural wave brightness.
#pragma once

#include <cstdint>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

// The plane y = position.y, hit from either side. hitNormal holds the fixed unit normal, set once
// by the constructor and never written by intersect.
class PlaneY : public SceneObject {
public:
    // position = (0, height, 0); normal (0, 1, 0) when facing > 0, else (0, -1, 0).
    PlaneY(float height, int32_t facing);

    // t = (height - origin.y) / direction.y; -1 when direction.y is 0 or t <= 0.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // The open half-space behind the normal: (p.y - height) * normal.y < 0.
    bool contains(const Vec3& point) override
    {
        return (double(point.y) - double(position.y)) * double(hitNormal.y) < 0.0;
    }
    // The t intersect returns, without the hit record (a t that is not a number passes, as there).
    float distance(const Vec3& origin, const Vec3& direction) const
    {
        if (direction.y == 0.0f) return -1.0f;
        const float t = static_cast<float>((double(position.y) - double(origin.y)) / double(direction.y));
        return t <= 0.0f ? -1.0f : t;
    }
};

// A plane with 8 x 8 squares alternately 0 and 254 bright; reflectivity 0.5 from construction.
class CheckerPlaneY : public PlaneY {
public:
    CheckerPlaneY(float height, int32_t facing);

    uint8_t brightnessAt(const Vec3& point) override;
};

// A plane of colour 6 whose brightness (150..249) comes from a 256 x 256 table of waves, looked up
// by x and z (the pattern repeats every 256 units).
class TexturedPlaneY : public PlaneY {
public:
    // As PlaneY, then fills the table, then colour = 6.
    TexturedPlaneY(float height, int32_t facing);

    // Table entry at row trunc(z + 512), column trunc(x + 512), low 8 bits each.
    uint8_t brightnessAt(const Vec3& point) override;

    uint8_t texels[256 * 256];  // row-major brightness values
};
