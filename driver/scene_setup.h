// The start-up scene: every light and object the film will show, built once into fixed places.
#pragma once

#include "raytrace/scene.h"

// Fills the Scene before the first timeline call: reflectionsEnabled 1, flash 0, wobble 0,
// lightCount 2; the four light spheres; the 32 object slots in slot order
// (named in timeline/object_slots.h); an empty active list;
// the camera at (0, -15, -15) with pitch 0, yaw 0.1, roll 0 and a field of view of 40 degrees.
// Every object draws its id from the shared counter as it is built, so this fixed order gives
// every object the same id on every run. lightIntensity is left to the scripts. The Scene owns
// what is built here; Scene::release destroys it.
void setupScene(Scene& scene);
