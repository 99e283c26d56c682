// The eight scripts of the timeline. Each brings its part of the world to the state it shows at
// script time T (clock + 16): it keeps no state of its own, so any frame may be skipped and the
// clock may jump; what it writes stays in the Scene until a later write. Windows are half-open
// [a, b) in script time. The timeline calls them in the order declared here.
#pragma once

#include <cstdint>

#include "raytrace/scene.h"

// Opening: the arch gate (slot 1) builds itself on the ground globe (slot 0) in front of the
// large backdrop sphere (slot 2). Set-up for -1000000 <= T < 0; shown from 0 to 130000.
void scriptOpening(int32_t T, Scene& scene);

// Tube scene: capsules (slots 8 to 11) glide through the tunnel (slot 4) past its posts and rod
// (slots 5 to 7). Set-up for -1000000 <= T < 0 (also light 1); shown 128000 to 258000 and
// 640000 to 755000.
void scriptTubes(int32_t T, Scene& scene);

// Blob cluster (slot 13) over the chequered floor (slot 12), five showings from 256000 to
// 610000; in the last one it flattens and sinks onto the floor.
void scriptCluster(int32_t T, Scene& scene);

// Water scene: the bobbing mirror plane (slot 17), two spheres (18, 19), the arched wall (16),
// the ring (20) and the gliding small sphere (21). Set-up for -1000000 <= T < 0; four showings
// from 288000 to 514000, the last one sinking.
void scriptWater(int32_t T, Scene& scene);

// Ring stack: three segmented rings (slots 22 to 24) over the wave floor (slot 27) fall and stack
// (512000 to 578000), then turn (608000 to 642000). Set-up for -1000000 <= T < 0.
void scriptRingStack(int32_t T, Scene& scene);

// Finale: shows the globe and three spheres (slots 28 to 31) during 753000 to 755000 and gives
// three of them their colours; never hides them.
void scriptFinale(int32_t T, Scene& scene);

// The only writer of the camera: position, pitch, yaw, roll and field of view, window by window.
// Aims at object positions as the scene scripts have set them for this frame and at light 0 as
// the light script left it in the previous frame.
void scriptCamera(int32_t T, Scene& scene);

// The only writer of lightCount, lightIntensity and the light spheres once the film runs (T >= 0).
// Runs last; lights 1 and 2 ride with the capsules in slots 8 and 10 in two stretches.
void scriptLights(int32_t T, Scene& scene);
