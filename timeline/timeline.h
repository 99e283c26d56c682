// The timeline: the one entry into the scenes. It brings the whole Scene to the state it shows at
// a clock value: objects shown, hidden, moved and recoloured, the camera, the lights, and the two
// beat effects flash and wobble. It keeps no state, so frames may be skipped and the clock may jump.
#pragma once

#include <cstdint>

#include "raytrace/scene.h"
#include "timeline/clock_units.h"

// Runs the eight scripts at script time T = clock + kScriptTimeOffset in their fixed order
// (opening, tubes, cluster, water, ring stack, finale, camera, lights), then sets flash and wobble
// from the beat windows (both 0 outside them). Called once at kFilmSetupClock after the scene
// set-up, which runs every script's set-up, and then for every frame before it is rendered.
void updateTimeline(Scene& scene, int32_t clock);

// One frame's timeline step after a frame at previousClock (0 before the first frame). When the
// clock has moved on by more than a row (kTicksPerRow), first runs updateTimeline a row, two
// rows, ... after previousClock while below clock, so that no show or hide window (two rows or
// more) is jumped over by a stall; then runs updateTimeline(scene, clock). At normal frame rates
// this is exactly one updateTimeline call.
void advanceTimeline(Scene& scene, int32_t previousClock, int32_t clock);
