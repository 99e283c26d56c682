// Shadow rays that ask only whether anything lies between a surface point and a light: the
// planner the scene set-up gives every Scene (Scene::planShadows), for the renderer's ShadowPlan.
#pragma once

#include "raytrace/scene.h"
#include "raytrace/scene_queries.h"

// Fills plan.blocked when every active object is of a class whose shadow question is answered
// here and every nested group answers isEnabled() with its own flag; otherwise leaves it null, so
// that every shadow ray of the call asks every object in full. plan.active and plan.count name
// the scene's active list.
void planShadowRays(Scene& scene, ShadowPlan& plan);
