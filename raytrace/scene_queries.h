// The two searches every ray of the system shares, inline so that the frame renderer runs exactly
// the code of Scene::findNearest and Scene::lightAt without a call per ray.
#pragma once

#include <cstdint>

#include "raytrace/scene.h"
#include "raytrace/scene_object.h"
#include "raytrace/shadow_cone.h"
#include "raytrace/vec3.h"

// Index in active[0 .. count-1] of the nearest object with 0 < t < 9999999, skipping objects that
// answer to excludeId; the earlier entry wins a tie. distance gets the winner's t, else 9999999.
inline int nearestActive(SceneObject* const* active, int32_t count, const Vec3& origin, const Vec3& direction,
                         int32_t excludeId, float& distance)
{
    distance = kNoHitDistance;
    int best = -1;
    for (int32_t i = 0; i < count; ++i) {
        SceneObject* object = active[i];
        if (object->hasId(excludeId)) continue;
        const float t = object->intersect(origin, direction);
        if (t > 0.0f && t < distance) {
            distance = t;
            best = i;
        }
    }
    return best;
}

// The diffuse light c * I / (I + |L|^2 / 256) along an unshadowed light vector L (toLight) to a
// surface with the given normal, c the cosine to the normal: 0 when the normal faces away or the
// point is the light centre itself.
inline float unshadowedLight(Vec3 toLight, float intensity, const Vec3& normal)
{
    const float q = static_cast<float>(double(toLight.dot(toLight)) * 0.00390625);
    const float length = toLight.length();
    if (length == 0.0f) return 0.0f;  // the point is the light centre: no direction to it
    toLight.scale(static_cast<float>(1.0 / double(length)));
    const float c = toLight.dot(normal);
    if (c <= 0.0f) return 0.0f;
    return static_cast<float>(double(c) * double(intensity) / (double(intensity) + double(q)));
}

// Diffuse light from a light at lightPosition with the given intensity to a surface point:
// 0 when an active object other than excludeId lies strictly between the point and the light
// centre (0 < t < 1 along the unnormalised light vector), when the normal faces away, or when
// the point is the light centre itself; else c * I / (I + |L|^2 / 256), c the cosine to the normal.
inline float lightFrom(SceneObject* const* active, int32_t count, const Vec3& lightPosition, float intensity,
                       const Vec3& point, const Vec3& normal, int32_t excludeId)
{
    const Vec3 toLight = difference(lightPosition, point);
    // Every object is asked, even after a blocker: intersect leaves state (hit records, a group's
    // last hit part) that later id tests read.
    bool blocked = false;
    for (int32_t i = 0; i < count; ++i) {
        SceneObject* object = active[i];
        if (object->hasId(excludeId)) continue;
        const float t = object->intersect(point, toLight);
        if (t > 0.0f && t < 1.0f) blocked = true;
    }
    if (blocked) return 0.0f;
    return unshadowedLight(toLight, intensity, normal);
}

// Shadow rays of one render call that ask only "is anything in between": blocked answers what
// lightFrom's loop answers (some active object other than the excluded one has 0 < t < 1 along
// toLight) without the hit records and group parts that loop writes. Why no later question reads
// what it leaves unwritten is set out with the planner (compound/shadow_rays.cpp), which fills in
// blocked only where that holds for every active object. There, too, the one active object that
// answers to the id a secondary ray excludes is the nearest object of the search that gave the
// id: its index stands for the id, and hasId is not asked. One plan per thread and call.
struct ShadowPlan {
    static constexpr int kCaches = 2 * kMaxLights;  // per light: rays from the surface, from its mirror image

    bool (*blocked)(ShadowPlan& plan, const Vec3& point, const Vec3& toLight, int excludeIndex,
                    int cache) = nullptr;
    SceneObject* const* active = nullptr;
    int32_t count = 0;
    uint8_t kinds[kObjectSlots] = {};  // the planner's word on how each active object is asked
    // The object that blocked the last ray of each cache, asked first: any order gives the same answer.
    int8_t lastBlocker[kCaches] = {};
    // Objects whose intersect has the sphere form of the view-ray culling (renderer.cpp) about
    // boundCentre with boundRadiusSquared: a = d . d, b = (origin - centre) . d, -1 when a = 0,
    // when b^2 - a ((origin - centre)^2 - r^2) is negative (or, for some, zero) and when the
    // sphere lies behind the origin, before anything is written (a rotated object: after turning
    // the ray about the centre, see view_culling.h).
    bool bounded[kObjectSlots] = {};
    Vec3 boundCentre[kObjectSlots];
    float boundRadiusSquared[kObjectSlots] = {};
    // Per light, the shadow cones (raytrace/shadow_cone.h) of the objects' bounds, and of a group's
    // nested groups (one per child, in child order): indices into cones[light], -1 for none.
    static constexpr int kCones = 48;
    int8_t coneOf[kObjectSlots] = {};
    int8_t childConesOf[kObjectSlots] = {};
    ShadowCone cones[kMaxLights][kCones];
};

// nearestActive, where the plan holds with the object at excludeIndex (the one that answers to
// excludeId; -1 for none) skipped without asking hasId.
inline int plannedNearest(const ShadowPlan& plan, const Vec3& origin, const Vec3& direction, int32_t excludeId,
                          int excludeIndex, float& distance)
{
    if (plan.blocked == nullptr) return nearestActive(plan.active, plan.count, origin, direction, excludeId, distance);
    distance = kNoHitDistance;
    int best = -1;
    for (int32_t i = 0; i < plan.count; ++i) {
        if (i == excludeIndex) continue;
        const float t = plan.active[i]->intersect(origin, direction);
        if (t > 0.0f && t < distance) {
            distance = t;
            best = i;
        }
    }
    return best;
}

// lightFrom with the shadow ray answered by the plan where it has an answer; the same value.
// excludeIndex as for plannedNearest.
inline float plannedLightFrom(ShadowPlan& plan, int cache, const Vec3& lightPosition, float intensity,
                              const Vec3& point, const Vec3& normal, int32_t excludeId, int excludeIndex)
{
    if (plan.blocked == nullptr)
        return lightFrom(plan.active, plan.count, lightPosition, intensity, point, normal, excludeId);
    const Vec3 toLight = difference(lightPosition, point);
    // Where the light gives nothing even unshadowed (the surface faces away), the planned shadow
    // ray is not cast: it writes nothing, so nothing later can tell.
    const float lit = unshadowedLight(toLight, intensity, normal);
    if (!(lit != 0.0f)) return 0.0f;
    if (plan.blocked(plan, point, toLight, excludeIndex, cache)) return 0.0f;
    return lit;
}
