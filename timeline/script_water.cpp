// The water scene: a reflective plane bobbing between y = -3 and -1, two spheres standing in it,
// an arched wall between them and a ring above the large one; a small sphere glides from above
// the large sphere to above the small one, and in the last showing everything sinks.
#include <cmath>
#include <cstdint>

#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

// The surface follows the script time itself, so it is continuous across windows.
void bobWater(int32_t T, Scene& scene)
{
    const float height = toSingle(std::sin(static_cast<double>(T) * static_cast<double>(0.00066666666f)) - 2.0);
    scene.objects[kWaterSlot]->position.set(0, height, 0);
}

// The glider from (0, -38, 0) to (0, -22, -128) as progress goes from 0 to 1.
void glide(float progress, Scene& scene)
{
    const double v = progress;
    scene.objects[kGliderSlot]->position.set(0, toSingle(16.0 * v - 38.0), toSingle(-128.0 * v));
}

void setUp(Scene& scene)
{
    colourSlot(scene, kWaterSlot, 1);
    scene.objects[kWaterSlot]->setReflectivity(0.5f);
    colourSlot(scene, kSmallSphereSlot, 2);
    colourSlot(scene, kLargeSphereSlot, 2);
    colourSlot(scene, kArchedWallSlot, 7);
    colourSlot(scene, kWaterRingSlot, 7);
    scene.objects[kArchedWallSlot]->position.set(0, 0, -64);
    scene.objects[kWaterSlot]->position.set(0, 0, 0);
    scene.objects[kSmallSphereSlot]->position.set(0, 0, -128);
    scene.objects[kLargeSphereSlot]->position.set(0, 0, 0);
    scene.objects[kWaterRingSlot]->position.set(0, -44, 0);
    colourSlot(scene, kGliderSlot, 6);
}

// A showing opens: the scene without the glider, on the bobbing water.
void showScene(Scene& scene, float, int32_t T)
{
    showSlots(scene, kArchedWallSlot, kWaterRingSlot);
    bobWater(T, scene);
}

// The glider joins and crosses.
void showGlider(Scene& scene, float u, int32_t T)
{
    showSlot(scene, kGliderSlot);
    bobWater(T, scene);
    glide(u, scene);
}

void hideWithGlider(Scene& scene, float, int32_t) { hideSlots(scene, kArchedWallSlot, kGliderSlot); }

constexpr ScriptWindow kWindows[] = {
    {kScriptSetupStart, 0, [](Scene& scene, float, int32_t) { setUp(scene); }},
    {288000, 304000, showScene},
    {304000, 320000, showGlider},
    {320000, 322000, hideWithGlider},
    {352000, 368000, showScene},
    {368000, 384000, showGlider},
    {384000, 386000, hideWithGlider},
    {416000, 432000, showScene},
    {432000, 448000, [](Scene& scene, float, int32_t T) { bobWater(T, scene); }},
    {448000, 450000, [](Scene& scene, float, int32_t) {
         hideSlots(scene, kArchedWallSlot, kWaterRingSlot);  // the glider stayed hidden
     }},
    // Last showing: the wall sinks 24, then both spheres sink 24 and the ring drops to y = -20.
    {480000, 496000, [](Scene& scene, float u, int32_t T) {
         colourSlot(scene, kWaterSlot, 4);
         showSlots(scene, kArchedWallSlot, kWaterRingSlot);
         const double v = u;
         scene.objects[kArchedWallSlot]->position.y = toSingle(24.0 * v);
         bobWater(T, scene);
     }},
    {496000, 512000, [](Scene& scene, float u, int32_t T) {
         const double v = u;
         scene.objects[kSmallSphereSlot]->position.y = toSingle(24.0 * v);
         scene.objects[kLargeSphereSlot]->position.y = toSingle(24.0 * v);
         scene.objects[kWaterRingSlot]->position.y = toSingle(24.0 * v - 44.0);
         bobWater(T, scene);
     }},
    {512000, 514000, [](Scene& scene, float, int32_t) { hideSlots(scene, kArchedWallSlot, kWaterRingSlot); }},
};

}  // namespace

void scriptWater(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }

std::span<const ScriptWindow> waterWindows() { return kWindows; }
