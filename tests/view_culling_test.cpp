// View-ray culling: an object it skips for a run of rays is one that every ray of the run misses
// before writing anything, also for runs that graze the sphere and for spheres seen large.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstring>
#include <vector>

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "compound/shadow_rays.h"
#include "compound/view_rays.h"
#include "raytrace/scene.h"
#include "raytrace/sphere.h"
#include "raytrace/view_culling.h"

// Takes the list of visible objects for a run of rays and asks each object missing from it
// directly: intersect must return exactly -1 for all kCullRun rays.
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
    // Activated in slot order because run % 4 below picks the target from scene.objects and also
    // indexes the plan's bound arrays.
    for (int i = 0; i < 4; ++i) scene.activate(scene.objects[i]);
    ShadowPlan plan;
    planShadowRays(scene, plan);
    ASSERT_NE(plan.blocked, nullptr);

    // The fixed seed repeats the same sequence each time, so the run number in a failure message
    // leads back to the same camera and rays.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int skipped = 0, grazing = 0;
    // The three choices below use different divisors of run, so 24 runs go through all
    // combinations. Run 13, for example, takes target 1, the far distance (13 / 8 = 1) and the
    // narrow spread (13 / 4 = 3, odd).
    for (int run = 0; run < 4000; ++run) {
        // Cameras near and far; runs aimed at an object's rim, some wide, some narrow.
        const float distance = (run / 8) % 3 == 0 ? 25.0f : 120.0f;
        const Vec3 camera{unit(random) * distance, unit(random) * distance, unit(random) * distance - 40.0f};
        ViewCulling culling;
        readyViewCulling(culling, plan, camera, nullptr, 0);
        SceneObject* target = scene.objects[run % 4];
        Vec3 toward = difference(plan.boundCentre[run % 4], camera);
        const float rim = std::sqrt(plan.boundRadiusSquared[run % 4]);
        // Shifts the aim 1.1 to 1.4 bound radii along x from the centre; for a radius of 9 that is
        // 9.9 to 12.6. Seen across x the rays pass just outside the bound, where a cull that is
        // too eager would show; seen nearly along x they can still hit.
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
            // A visible object that the rays miss is no error: culling may keep too much but must
            // not drop a hit.
            if (seen) continue;
            ++skipped;
            if (scene.active[i] == target) ++grazing;
            for (int k = 0; k < kCullRun; ++k)
                ASSERT_EQ(scene.active[i]->intersect(camera, rays[k]), -1.0f) << "run " << run << " object " << i;
        }
    }
    // A cull that skipped nothing would pass all the checks above, so these counts make sure that
    // enough objects were skipped, and enough of them while being aimed at.
    EXPECT_GT(skipped, 1000);
    EXPECT_GT(grazing, 100);
    scene.release();
}

namespace {

// The lastHit of every group in the object's tree, in a fixed order.
void collectLastHits(SceneObject* object, std::vector<int32_t>& lastHits)
{
    // A rotated object is not a CsgGroup itself, so the walk goes on with the group it holds.
    if (auto* rotated = dynamic_cast<RotatedObject*>(object)) object = rotated->group;
    auto* group = dynamic_cast<CsgGroup*>(object);
    if (group == nullptr) return;
    lastHits.push_back(group->lastHit);
    // A group's own value goes in before those of its children, so two trees of the same shape
    // give lists that can be compared entry by entry. Objects that are not groups add nothing.
    for (int i = 0; i < group->childCount; ++i) collectLastHits(group->children[i], lastHits);
}

// Comparing the bits is stricter than == on floats: 0.0 and -0.0 differ, and a NaN equals another
// with the same bits.
uint32_t bitsOf(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Objects built the same way twice: one asked as the renderer asks (culled children, hulls),
// its twin in full.
struct Twins {
    // Two sets are needed because intersect leaves its results (lastHit, hitPoint, hitNormal) in
    // the object, and a second query on the same object would overwrite the first. Both copies are
    // filled in the same order, so one index names twins in both scenes.
    Twins()
    {
        for (int copy = 0; copy < 2; ++copy) {
            auto* gate = new CsgGroup(-20.0f, 5.0f, 60.0f, ArchGate);
            gate->children[1]->position.y = 20.0f;  // a post half risen, as in the opening
            auto* ring = new RotatedObject();
            ring->position.set(15.0f, 10.0f, 30.0f);
            ring->angle = 0.7f;
            auto* wall = new CsgGroup(40.0f, 0.0f, 10.0f, ArchRamp);
            auto* flat = new CsgGroup(-5.0f, -30.0f, 20.0f, Ring);
            auto* post = new CsgGroup(0.0f, 0.0f, -30.0f, GatePost);
            SceneObject* objects[] = {gate, ring, wall, flat, post};
            for (SceneObject* object : objects) {
                scenes[copy].objects[scenes[copy].objectCount++] = object;
                scenes[copy].activate(object);
            }
        }
    }
    // Runs also when a failed ASSERT returns early from the test.
    ~Twins()
    {
        scenes[0].release();
        scenes[1].release();
    }
    Scene scenes[2];
};

}  // namespace

// Each visible object is asked through intersectSeen with its child mask, and its twin through the
// plain intersect. Distance, lastHit values and, on a hit, point and normal must agree to the bit.
TEST(ViewCulling, CulledNestedGroupsAndHullsAnswerAsTheFullIntersect)
{
    Twins twins;
    Scene& seen = twins.scenes[0];
    Scene& full = twins.scenes[1];
    ShadowPlan plan;
    planShadowRays(seen, plan);
    ASSERT_NE(plan.blocked, nullptr);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int culledChildren = 0, turnedAway = 0, hits = 0;
    for (int run = 0; run < 3000; ++run) {
        const float distance = run % 3 == 0 ? 30.0f : 150.0f;
        const Vec3 camera{unit(random) * distance, unit(random) * distance, unit(random) * distance - 60.0f};
        ViewPlan view;
        // The view plan belongs to one camera, so it is made anew in each run, and before
        // readyViewCulling, which takes it.
        planViewRays(seen, plan, camera, view);
        ViewCulling culling;
        readyViewCulling(culling, plan, camera, nullptr, 0, &view);
        // Aim at a piece's rim or a hull's edge: a point near the object, the rays close together.
        const int target = run % seen.activeCount;
        Vec3 toward = difference(seen.active[target]->position, camera);
        const float reach = std::sqrt(plan.boundRadiusSquared[target]);
        // The aim point lies in a cube of half side reach around the object's position. Its
        // corners are about 1.7 reach away, so runs go through the middle, along the edge and past
        // the object.
        toward = Vec3{toward.x + reach * unit(random), toward.y + reach * unit(random), toward.z + reach * unit(random)};
        toward.normalize();
        const float spread = run % 2 == 0 ? 0.02f : 0.002f;
        Vec3 rays[kCullRun];
        for (int k = 0; k < kCullRun; ++k) {
            rays[k] = Vec3{toward.x + spread * unit(random), toward.y + spread * unit(random), toward.z};
            rays[k].normalize();
        }
        uint8_t visible[kObjectSlots], seenChildren[kObjectSlots];
        uint32_t lightBits;
        const int count = visibleFor(culling, seen.activeCount, 0, rays, kCullRun, visible, lightBits, seenChildren);
        for (int v = 0; v < count; ++v) {
            const int i = visible[v];
            const auto via = static_cast<ViewPlan::Via>(view.via[i]);
            // Objects the plan leaves to the plain intersect have no shortcut to compare.
            if (via == ViewPlan::Intersect) continue;
            // A clear bit marks a child left out. The inversion also sets the bits above the low
            // eight, hence the mask: 0xFD counts as 1. The masks are indexed by place in the
            // visible list (v), not by object (i).
            culledChildren += __builtin_popcount(0xFFu & ~unsigned(seenChildren[v]));
            for (int k = 0; k < kCullRun; ++k) {
                const float asked = view.intersectSeen(*seen.active[i], via, camera, rays[k], seenChildren[v]);
                const float expected = full.active[i]->intersect(camera, rays[k]);
                ASSERT_EQ(bitsOf(asked), bitsOf(expected)) << "run " << run << " object " << i << " ray " << k;
                std::vector<int32_t> seenHits, fullHits;
                // Compared on misses too. An object is asked in both scenes or in neither, so
                // values left from earlier rays must match as well.
                collectLastHits(seen.active[i], seenHits);
                collectLastHits(full.active[i], fullHits);
                ASSERT_EQ(seenHits, fullHits) << "run " << run << " object " << i << " ray " << k;
                if (expected > 0.0f) {
                    ++hits;
                    const Vec3 a = seen.active[i]->hitPoint, b = full.active[i]->hitPoint;
                    const Vec3 na = seen.active[i]->hitNormal, nb = full.active[i]->hitNormal;
                    ASSERT_TRUE(bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z));
                    ASSERT_TRUE(bitsOf(na.x) == bitsOf(nb.x) && bitsOf(na.y) == bitsOf(nb.y) && bitsOf(na.z) == bitsOf(nb.z));
                } else if (auto* group = dynamic_cast<CsgGroup*>(seen.active[i]); group != nullptr && group->viewHull.ready) {
                    Vec3 local = difference(camera, group->position);
                    const float a = rays[k].dot(rays[k]);
                    const float b = local.dot(rays[k]);
                    // Far crossing of the ray with the bounding sphere, from a t^2 + 2 b t + c =
                    // 0. With local (0, 0, -5), ray (0, 0, 1) and a squared radius of 9, a = 1 and
                    // b = -5, disc = 25 - 16 = 9 and tFar = (3 + 5) / 1 = 8. Doubles keep disc
                    // accurate when a ray grazes and the two products nearly cancel.
                    const double disc = double(b) * b - double(a) * (double(local.dot(local)) - group->boundRadiusSquared);
                    if (disc > 0.0) {
                        const float tFar = static_cast<float>((std::sqrt(disc) - b) / a);
                        // Counts rays that cross the bounding sphere in front of the camera and
                        // are turned away by the hull alone.
                        if (tFar > 0.0f && hullMisses(group->viewHull, local, rays[k], tFar)) ++turnedAway;
                    }
                }
            }
        }
    }
    // Without these minimums the test could pass with no child culled, no ray turned away by a
    // hull or no hit compared.
    EXPECT_GT(culledChildren, 1000);
    EXPECT_GT(turnedAway, 1000);
    EXPECT_GT(hits, 1000);
}
