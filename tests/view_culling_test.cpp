// View-ray culling: an object it skips for a run of rays is one that every ray of the run misses
// before writing anything, also for runs that graze the sphere and for spheres seen large.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "compound/shadow_rays.h"
#include "raytrace/scene.h"
#include "raytrace/sphere.h"
#include "raytrace/view_culling.h"

TEST(ViewCulling, SkipsOnlyWhatEveryRayOfTheRunMisses)
{
    // A sphere, a group, a blob and a turned ring, each the target of every fourth run.
    Scene scene;
    Sphere* sphere = new Sphere(3.0f, -2.0f, 40.0f, 9.0f);
    CsgGroup* group = new CsgGroup(-20.0f, 5.0f, 60.0f, ArchGate);
    BlobCluster* blob = new BlobCluster();
    blob->animate(300000);
    scene.objects[0] = sphere;
    scene.objects[1] = group;
    scene.objects[2] = blob;
    RotatedObject* ring = new RotatedObject();
    ring->position.set(15.0f, 10.0f, 30.0f);
    ring->angle = 0.7f;
    scene.objects[3] = ring;
    scene.objectCount = 4;
    for (int i = 0; i < 4; ++i) scene.activate(scene.objects[i]);
    ShadowPlan plan;
    planShadowRays(scene, plan);
    ASSERT_NE(plan.blocked, nullptr);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int skipped = 0, grazing = 0;
    for (int run = 0; run < 4000; ++run) {
        // Cameras near and far; runs aimed at an object's rim, some wide, some narrow.
        const float distance = (run / 8) % 3 == 0 ? 25.0f : 120.0f;
        const Vec3 camera{unit(random) * distance, unit(random) * distance, unit(random) * distance - 40.0f};
        ViewCulling culling;
        readyViewCulling(culling, plan, camera, nullptr, 0);
        SceneObject* target = scene.objects[run % 4];
        Vec3 toward = difference(plan.boundCentre[run % 4], camera);
        const float rim = std::sqrt(plan.boundRadiusSquared[run % 4]);
        toward.x += rim * (1.1f + 0.3f * std::fabs(unit(random)));
        toward.normalize();
        const float spread = (run / 4) % 2 == 0 ? 0.02f : 0.0005f;
        Vec3 rays[kCullRun];
        for (int k = 0; k < kCullRun; ++k) {
            rays[k] = Vec3{toward.x + spread * unit(random), toward.y + spread * unit(random), toward.z};
            rays[k].normalize();
        }
        uint8_t visible[kObjectSlots];
        uint32_t lightBits;
        const int count = visibleFor(culling, scene.activeCount, 0, rays, kCullRun, visible, lightBits);
        for (int i = 0; i < scene.activeCount; ++i) {
            bool seen = false;
            for (int k = 0; k < count; ++k) seen = seen || visible[k] == i;
            if (seen) continue;
            ++skipped;
            if (scene.active[i] == target) ++grazing;
            for (int k = 0; k < kCullRun; ++k)
                ASSERT_EQ(scene.active[i]->intersect(camera, rays[k]), -1.0f) << "run " << run << " object " << i;
        }
    }
    EXPECT_GT(skipped, 1000);
    EXPECT_GT(grazing, 100);
    scene.release();
}
