// The opening: the four posts of the arch gate rise out of the ground globe one after another,
// the lintels and the top block drop onto them, each piece flashing through four colours as it
// snaps into place.
#include <cstdint>

#include "compound/csg_group.h"
#include "raytrace/sphere.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

constexpr int kGroundSlot = 0;
constexpr int kGateSlot = 1;
constexpr int kBackdropSlot = 2;

// Resting heights of the gate pieces in the gate's frame.
constexpr float kPostRest = 11.875f;
constexpr float kLintelRest = -3.125f;
constexpr float kTopRest = -15.0f;

// A post climbing from y = 40 (under the ground) to 26.875, 15 short of its rest.
float rise(float p) { return toSingle(40.0 - static_cast<double>(p) * 13.125); }

// A piece falling from y = -h with growing speed, 2 short of its rest.
float drop(float p, float h)
{
    return toSingle(static_cast<double>(p) * static_cast<double>(p) * 48.0 - static_cast<double>(h));
}

// The snap flash: colours 4, 3, 2, 1 as p goes from 0 to 1.
uint8_t fade(float p) { return static_cast<uint8_t>(4 - static_cast<int32_t>(static_cast<double>(p) * 3.9)); }

}  // namespace

void scriptOpening(int32_t T, Scene& scene)
{
    Sphere& backdrop = slotObject<Sphere>(scene, kBackdropSlot);
    SceneObject** piece = slotObject<CsgGroup>(scene, kGateSlot).children;

    if (inWindow(T, -1000000, 0)) {
        backdrop.position.set(-500, -200, 800);
        backdrop.radiusSquared = 96096;  // a radius of about 310
        backdrop.setColour(2);
        piece[0]->position.y = 40;  // just under the ground
        piece[1]->position.y = 40;
        for (int k = 2; k <= 6; ++k) piece[k]->position.y = 240;  // far out of sight
    }
    if (inWindow(T, 0, 4000)) {
        showSlot(scene, kGroundSlot);
        showSlot(scene, kGateSlot);
        showSlot(scene, kBackdropSlot);
        piece[0]->position.y = rise(windowProgress(T, 0, 4000));
    }
    if (inWindow(T, 4000, 8000)) {
        piece[0]->position.y = kPostRest;
        piece[0]->setColour(fade(windowProgress(T, 4000, 4000)));
    }
    if (inWindow(T, 4000, 20000)) piece[1]->position.y = rise(windowProgress(T, 4000, 16000));
    if (inWindow(T, 20000, 24000)) {
        piece[1]->position.y = kPostRest;
        piece[1]->setColour(fade(windowProgress(T, 20000, 4000)));
    }
    if (inWindow(T, 24000, 36000)) piece[2]->position.y = rise(windowProgress(T, 24000, 12000));
    if (inWindow(T, 36000, 40000)) {
        piece[2]->position.y = kPostRest;
        piece[2]->setColour(fade(windowProgress(T, 36000, 4000)));
    }
    if (inWindow(T, 40000, 48000)) piece[3]->position.y = rise(windowProgress(T, 40000, 8000));
    if (inWindow(T, 48000, 52000)) {
        piece[3]->position.y = kPostRest;
        piece[3]->setColour(fade(windowProgress(T, 48000, 4000)));
    }
    if (inWindow(T, 64000, 70000)) piece[4]->position.y = drop(windowProgress(T, 64000, 6000), 53.125f);
    if (inWindow(T, 70000, 74000)) {
        piece[4]->position.y = kLintelRest;
        const uint8_t colour = fade(windowProgress(T, 70000, 4000));
        piece[0]->setColour(colour);
        piece[1]->setColour(colour);
        piece[4]->setColour(colour);
    }
    if (inWindow(T, 70000, 86000)) piece[5]->position.y = drop(windowProgress(T, 70000, 16000), 53.125f);
    if (inWindow(T, 86000, 90000)) {
        piece[5]->position.y = kLintelRest;
        const uint8_t colour = fade(windowProgress(T, 86000, 4000));
        piece[2]->setColour(colour);
        piece[3]->setColour(colour);
        piece[5]->setColour(colour);
    }
    if (inWindow(T, 68000, 100000)) piece[6]->position.y = drop(windowProgress(T, 68000, 32000), 65.0f);
    if (inWindow(T, 100000, 108000)) {
        piece[6]->position.y = kTopRest;
        const uint8_t colour = fade(windowProgress(T, 100000, 8000));
        for (int k = 0; k <= 6; ++k) piece[k]->setColour(colour);
    }
    if (inWindow(T, 128000, 130000)) {
        hideSlot(scene, kGroundSlot);
        hideSlot(scene, kGateSlot);
        hideSlot(scene, kBackdropSlot);
    }
}
