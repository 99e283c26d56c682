// The free camera of "-manual": the mouse steers the view, keys and buttons fly the camera, two
// keys zoom, one turns the view onto the middle of the stage; and its status line.
#pragma once

#include <cstdint>

#include "console/input_state.h"
#include "raytrace/scene.h"

// Applies one frame of free-camera input after the timeline has set the camera. delta is the
// frame's clock step in ticks (taken as unsigned). In order: "=" and "-" zoom by 0.02 degrees a
// tick; yaw = (mouseX + 40) * 0.104716666 and pitch = (25 - mouseY) * 0.16754666, the mouse bytes
// signed, pitch clamped to [-1.5, 1.5]; "c" instead aims at (0, -10, 0) with roll 0; then the
// camera moves 0.01 units a tick: forward with "s" or the left button, back with "z" or the right
// button, left with "a", right with "x". Keeps no state.
void updateManualCamera(int32_t delta, const InputState& input, Scene& scene);

// Writes the status line "(x y z) (pitch yaw) (fov)  time rows" over the bottom row of the 80 x 50
// frame of console cells: the first 80 characters of a 128-character line, in light grey over the
// background colours already there; blanks after the text.
void drawDebugLine(uint32_t* frame, const Scene& scene, int32_t clock);
