// Copies of the one Scene for threads that render beside the main one: a copy is built once by
// setupScene and later brought to the state of the original before each use.
#pragma once

#include "raytrace/scene.h"

// Makes target show exactly what source shows: every field of every light and object (their
// hit records too), the active list (as target's own objects) and the camera and effect values.
// Both scenes must have been built by setupScene, so that they hold the same classes in the same
// places; object ids stay target's own, which only ever meet ids of the same scene. Returns false,
// leaving target in an unspecified state, when the two do not match (an object of a class this
// copy does not know, a different tree, an active object found nowhere in the scene).
bool copySceneState(const Scene& source, Scene& target);
