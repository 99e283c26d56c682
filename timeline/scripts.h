// The eight scripts of the timeline. Each brings its part of the world to the state it shows at
// script time T (clock + kScriptTimeOffset, timeline/clock_units.h): it keeps no state of its own,
// so any frame may be skipped and the clock may jump; what it writes stays in the Scene until a
// later write. Windows are half-open [a, b) in script time, each stated once in its script's window
// table; the objects are reached by their slot names (timeline/object_slots.h). The timeline calls
// them in the order declared here.
#pragma once

#include <cstdint>
#include <span>

#include "raytrace/scene.h"
#include "timeline/clock_units.h"
#include "timeline/script_support.h"

// Opening: the arch gate builds itself on the ground globe in front of the large backdrop sphere.
// Set-up for kScriptSetupStart <= T < 0; shown from 0 to 130000.
void scriptOpening(int32_t T, Scene& scene);

// Tube scene: four capsules glide through the tunnel past its posts and rod. Set-up for
// kScriptSetupStart <= T < 0 (also light 1); shown 128000 to 258000 and 640000 to 755000.
void scriptTubes(int32_t T, Scene& scene);

// Blob cluster over the chequered floor, five showings from 256000 to 610000; in the last one it
// flattens and sinks onto the floor.
void scriptCluster(int32_t T, Scene& scene);

// Water scene: the bobbing mirror plane, two spheres, the arched wall, the ring and the gliding
// small sphere. Set-up for kScriptSetupStart <= T < 0; four showings from 288000 to 514000, the
// last one sinking.
void scriptWater(int32_t T, Scene& scene);

// Ring stack: three segmented rings over the wave floor fall and stack (512000 to 578000), then
// turn (608000 to 642000). Set-up for kScriptSetupStart <= T < 0.
void scriptRingStack(int32_t T, Scene& scene);

// Finale: shows the globe and three spheres during 753000 to 755000 and gives three of them their
// colours; never hides them.
void scriptFinale(int32_t T, Scene& scene);

// The only writer of the camera: position, pitch, yaw, roll and field of view, window by window.
// Aims at object positions as the scene scripts have set them for this frame and at light 0 as
// the light script left it in the previous frame.
void scriptCamera(int32_t T, Scene& scene);

// The only writer of lightCount, lightIntensity and the light spheres once the film runs (T >= 0).
// Runs last; lights 1 and 2 ride with the two leading capsules in two stretches.
void scriptLights(int32_t T, Scene& scene);

// The window tables the six scene scripts run, opening to finale: for checks that must visit every
// window of the film (the camera and light scripts have tables of their own, not listed here).
std::span<const timeline::ScriptWindow> openingWindows();
std::span<const timeline::ScriptWindow> tubesWindows();
std::span<const timeline::ScriptWindow> clusterWindows();
std::span<const timeline::ScriptWindow> waterWindows();
std::span<const timeline::ScriptWindow> ringStackWindows();
std::span<const timeline::ScriptWindow> finaleWindows();
