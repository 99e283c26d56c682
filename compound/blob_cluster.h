// BlobCluster: eight balls whose fields of influence add up, so balls close together melt into
// one smooth surface. The surface is where the summed field first passes a threshold, found by
// sampling the ray in 32 equal steps. The balls move on fixed pseudo-random paths inside a small
// cube about the position, driven by animate().
#pragma once

#include <cstdint>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

constexpr int kMaxBlobBalls = 32;
constexpr float kBlobBoundRadiusSquared = 147.0f;  // about position: every influence sphere fits inside

class BlobCluster : public SceneObject {
public:
    // position (0, -10, 0), colour 4, eight balls all at the position until the first animate.
    BlobCluster();

    // phase = time * 0.001, then moves the first ballCount centres along their paths (each
    // coordinate within [-4, 4]).
    void animate(int32_t time);

    // The first of the 32 samples between the nearest entry into and the farthest exit from the
    // balls' influence spheres where the field sum exceeds 144, or -1. Only balls entered ahead of
    // the origin take part. On a hit, hitNormal is the unit sum of the weighted outward directions
    // of every contribution sampled up to the crossing.
    float intersect(const Vec3& origin, const Vec3& direction) override;

    // The shadow ray's question: whether intersect would return 0 < t < 1. Writes no hit record.
    bool blocks(const Vec3& origin, const Vec3& direction);

    float phase = 0.0f;            // animation time in thousands of ticks
    Vec3 centres[kMaxBlobBalls];   // relative to position; only the first ballCount are used
    int32_t ballCount = 8;

private:
    // intersect past the bound test (the hit record written only at a crossing), or with
    // shadowOnly, without the hit record, a t with 0 < t < 1 exactly where intersect's is, else
    // -1. local is origin - position, a = direction . direction.
    template <bool shadowOnly>
    float march(const Vec3& origin, const Vec3& direction, const Vec3& local, float a);
};
