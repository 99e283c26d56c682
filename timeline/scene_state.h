// The scene state of a frame as one line of JSON, for inspecting the film offline and in tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raytrace/scene.h"

// Room that any scene state line needs, with its terminating zero.
constexpr size_t kSceneStateCapacity = 1024;

// Writes one JSON object without a line break into out (zero-terminated), keys in this order:
// "clock", "T" (clock + kScriptTimeOffset), "flash", "wobble", "camera" [x,y,z], "angles"
// [pitch,yaw,roll], "fov", "lightCount", "lights" (all four as [x,y,z,radiusSquared,intensity]) and "active" (the
// slot numbers of the active objects in active-list order, -1 for an object in no slot). Floats
// are printed with %.9g, so they read back to the same bits. Returns the length written, or -1
// when out cannot hold the whole line (then out holds an empty string if size > 0).
int formatSceneState(const Scene& scene, int32_t clock, char* out, size_t size);
