// Scene: the one world record: lights, the 32 object slots, the active list, the camera and the
// effect values of the current frame, with the two queries every ray of the system shares.
#pragma once

#include <cstdint>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

class Sphere;
struct Scene;
struct ShadowPlan;
struct ViewPlan;

// Readies plan for shadow rays that ask only whether anything is in between (see ShadowPlan), for
// the scene as it stands; leaves plan.blocked null where every shadow ray must ask in full.
using ShadowPlanner = void (*)(Scene& scene, ShadowPlan& plan);
// Readies view for the view rays from camera of one render call, for the scene and the readied
// shadow plan as they stand (see ViewPlan).
using ViewPlanner = void (*)(Scene& scene, const ShadowPlan& plan, const Vec3& camera, ViewPlan& view);

constexpr int kMaxLights = 4;
constexpr int kObjectSlots = 32;
constexpr float kNoHitDistance = 9999999.0f;

struct Scene {
    int32_t lightCount = 0;                 // lights[0 .. lightCount-1] are in use
    Sphere* lights[kMaxLights] = {};        // owned light bodies
    int32_t objectCount = 0;                // object slots in use (32)
    SceneObject* objects[kObjectSlots] = {};  // owned, the named object slots
    int32_t activeCount = 0;
    SceneObject* active[kObjectSlots] = {}; // not owned: what rays are tested against, in order
    float lightIntensity[kMaxLights] = {};
    Vec3 cameraPosition;
    float cameraAngles[3] = {};             // pitch, yaw, roll in radians
    float fieldOfView = 0.0f;               // full horizontal angle in degrees
    int32_t reflectionsEnabled = 0;
    int32_t flash = 0;                      // map this frame through the flash cell table
    int32_t wobble = 0;                     // wave distortion amplitude of the view rays
    // How the renderer may answer shadow rays without hit records; null: in full, as lightAt.
    // The scene set-up fills it in with the compound objects' planner.
    ShadowPlanner planShadows = nullptr;
    // Which nested groups a run of view rays may skip; null: none. Set up with planShadows.
    ViewPlanner planViews = nullptr;

    // Adds the object unless present. Returns 1 if it was already there (or, which the 32 slots
    // never cause, the list is full), else 0.
    int activate(SceneObject* object);
    // Removes the first entry for the object by moving the last entry into its place. Returns 1.
    int deactivate(SceneObject* object);
    // Index into active of the nearest hit with 0 < t < 9999999 (first of equal hits), or -1.
    // Objects answering to excludeId are skipped. distance receives t (9999999 on a miss).
    int findNearest(const Vec3& origin, const Vec3& direction, int32_t excludeId, float& distance);
    // Diffuse light that light j sends to point p with normal n; 0 in shadow or facing away.
    float lightAt(const Vec3& point, const Vec3& normal, int32_t excludeId, uint8_t j);
    // Destroys the lights and the object slots (each owner destroys its children).
    void release();
};
