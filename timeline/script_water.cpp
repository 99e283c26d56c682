// The water scene: a reflective plane bobbing between y = -3 and -1, two spheres standing in it,
// an arched wall between them and a ring above the large one; a small sphere glides from above
// the large sphere to above the small one, and in the last showing everything sinks.
#include <cmath>
#include <cstdint>

#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

constexpr int kWallSlot = 16;
constexpr int kWaterSlot = 17;
constexpr int kSmallSphereSlot = 18;
constexpr int kLargeSphereSlot = 19;
constexpr int kRingSlot = 20;
constexpr int kGliderSlot = 21;

// The surface follows the script time itself, so it is continuous across windows.
void bobWater(int32_t T, Scene& scene)
{
    const float height = toSingle(std::sin(static_cast<double>(T) * static_cast<double>(0.00066666666f)) - 2.0);
    scene.objects[kWaterSlot]->position.set(0, height, 0);
}

// The glider from (0, -38, 0) to (0, -22, -128) over the window.
void glide(int32_t T, int32_t start, Scene& scene)
{
    const double v = windowProgress(T, start, 16000);
    scene.objects[kGliderSlot]->position.set(0, toSingle(16.0 * v - 38.0), toSingle(-128.0 * v));
}

}  // namespace

void scriptWater(int32_t T, Scene& scene)
{
    if (inWindow(T, -1000000, 0)) {
        colourSlot(scene, kWaterSlot, 1);
        scene.objects[kWaterSlot]->setReflectivity(0.5f);
        colourSlot(scene, kSmallSphereSlot, 2);
        colourSlot(scene, kLargeSphereSlot, 2);
        colourSlot(scene, kWallSlot, 7);
        colourSlot(scene, kRingSlot, 7);
        scene.objects[kWallSlot]->position.set(0, 0, -64);
        scene.objects[kWaterSlot]->position.set(0, 0, 0);
        scene.objects[kSmallSphereSlot]->position.set(0, 0, -128);
        scene.objects[kLargeSphereSlot]->position.set(0, 0, 0);
        scene.objects[kRingSlot]->position.set(0, -44, 0);
        colourSlot(scene, kGliderSlot, 6);
    }

    if (inWindow(T, 288000, 304000)) {
        showSlots(scene, kWallSlot, kRingSlot);
        bobWater(T, scene);
    }
    if (inWindow(T, 304000, 320000)) {
        showSlot(scene, kGliderSlot);
        bobWater(T, scene);
        glide(T, 304000, scene);
    }
    if (inWindow(T, 320000, 322000)) hideSlots(scene, kWallSlot, kGliderSlot);

    if (inWindow(T, 352000, 368000)) {
        showSlots(scene, kWallSlot, kRingSlot);
        bobWater(T, scene);
    }
    if (inWindow(T, 368000, 384000)) {
        showSlot(scene, kGliderSlot);
        bobWater(T, scene);
        glide(T, 368000, scene);
    }
    if (inWindow(T, 384000, 386000)) hideSlots(scene, kWallSlot, kGliderSlot);

    if (inWindow(T, 416000, 432000)) {
        showSlots(scene, kWallSlot, kRingSlot);
        bobWater(T, scene);
    }
    if (inWindow(T, 432000, 448000)) bobWater(T, scene);
    if (inWindow(T, 448000, 450000)) hideSlots(scene, kWallSlot, kRingSlot);  // the glider stayed hidden

    // Last showing: the wall sinks 24, then both spheres sink 24 and the ring drops to y = -20.
    if (inWindow(T, 480000, 496000)) {
        colourSlot(scene, kWaterSlot, 4);
        showSlots(scene, kWallSlot, kRingSlot);
        const double v = windowProgress(T, 480000, 16000);
        scene.objects[kWallSlot]->position.y = toSingle(24.0 * v);
        bobWater(T, scene);
    }
    if (inWindow(T, 496000, 512000)) {
        const double v = windowProgress(T, 496000, 16000);
        scene.objects[kSmallSphereSlot]->position.y = toSingle(24.0 * v);
        scene.objects[kLargeSphereSlot]->position.y = toSingle(24.0 * v);
        scene.objects[kRingSlot]->position.y = toSingle(24.0 * v - 44.0);
        bobWater(T, scene);
    }
    if (inWindow(T, 512000, 514000)) hideSlots(scene, kWallSlot, kRingSlot);
}
