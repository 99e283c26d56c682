// The view planner the scene set-up gives every Scene (Scene::planViews): which nested groups of
// the active objects a run of view rays may skip, for the renderer's view culling.
#pragma once

#include "raytrace/scene.h"
#include "raytrace/scene_queries.h"
#include "raytrace/view_culling.h"

// Fills view for rays from camera: for every active group (and turned ring's group) with nested
// group children, the camera in each such child's own frame, as the object's intersect forms it;
// and the call that asks an object with some of them taken as misses.
void planViewRays(Scene& scene, const ShadowPlan& plan, const Vec3& camera, ViewPlan& view);
