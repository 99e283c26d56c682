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

// The seven pieces of the gate: the posts 0 to 3, the lintels 4 and 5, the top block 6.
SceneObject** gatePieces(Scene& scene) { return slotObject<CsgGroup>(scene, kArchGateSlot).children; }

void setUp(Scene& scene)
{
    Sphere& backdrop = slotObject<Sphere>(scene, kBackdropSlot);
    backdrop.position.set(-500, -200, 800);
    backdrop.radiusSquared = 96096;  // a radius of about 310
    backdrop.setColour(2);
    SceneObject** piece = gatePieces(scene);
    piece[0]->position.y = 40;  // just under the ground
    piece[1]->position.y = 40;
    for (int k = 2; k <= 6; ++k) piece[k]->position.y = 240;  // far out of sight
}

// A post in place, flashing as it snaps.
template <int post>
void settlePost(Scene& scene, float u, int32_t)
{
    SceneObject* piece = gatePieces(scene)[post];
    piece->position.y = kPostRest;
    piece->setColour(fade(u));
}

template <int post>
void risePost(Scene& scene, float u, int32_t)
{
    gatePieces(scene)[post]->position.y = rise(u);
}

// A lintel in place, flashing with the two posts it rests on.
template <int lintel, int leftPost, int rightPost>
void settleLintel(Scene& scene, float u, int32_t)
{
    SceneObject** piece = gatePieces(scene);
    piece[lintel]->position.y = kLintelRest;
    const uint8_t colour = fade(u);
    piece[leftPost]->setColour(colour);
    piece[rightPost]->setColour(colour);
    piece[lintel]->setColour(colour);
}

constexpr ScriptWindow kWindows[] = {
    {kScriptSetupStart, 0, [](Scene& scene, float, int32_t) { setUp(scene); }},
    {0, 4000, [](Scene& scene, float u, int32_t T) {
         showSlot(scene, kGroundGlobeSlot);
         showSlot(scene, kArchGateSlot);
         showSlot(scene, kBackdropSlot);
         risePost<0>(scene, u, T);
     }},
    {4000, 8000, settlePost<0>},
    {4000, 20000, risePost<1>},
    {20000, 24000, settlePost<1>},
    {24000, 36000, risePost<2>},
    {36000, 40000, settlePost<2>},
    {40000, 48000, risePost<3>},
    {48000, 52000, settlePost<3>},
    {64000, 70000, [](Scene& scene, float u, int32_t) { gatePieces(scene)[4]->position.y = drop(u, 53.125f); }},
    {70000, 74000, settleLintel<4, 0, 1>},
    {70000, 86000, [](Scene& scene, float u, int32_t) { gatePieces(scene)[5]->position.y = drop(u, 53.125f); }},
    {86000, 90000, settleLintel<5, 2, 3>},
    {68000, 100000, [](Scene& scene, float u, int32_t) { gatePieces(scene)[6]->position.y = drop(u, 65.0f); }},
    {100000, 108000, [](Scene& scene, float u, int32_t) {
         SceneObject** piece = gatePieces(scene);
         piece[6]->position.y = kTopRest;
         const uint8_t colour = fade(u);
         for (int k = 0; k <= 6; ++k) piece[k]->setColour(colour);
     }},
    {128000, 130000, [](Scene& scene, float, int32_t) {
         hideSlot(scene, kGroundGlobeSlot);
         hideSlot(scene, kArchGateSlot);
         hideSlot(scene, kBackdropSlot);
     }},
};

}  // namespace

void scriptOpening(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }

std::span<const ScriptWindow> openingWindows() { return kWindows; }
