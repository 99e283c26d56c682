// The finale: the second globe and three spheres, shown once and never hidden.
#include <cstdint>

#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

constexpr ScriptWindow kWindows[] = {
    {753000, 755000, [](Scene& scene, float, int32_t) {
         showSlots(scene, kFinaleGlobeSlot, kFinaleCentreSphereSlot);
         colourSlot(scene, kFinaleLeftSphereSlot, 7);
         colourSlot(scene, kFinaleFarSphereSlot, 1);
         colourSlot(scene, kFinaleCentreSphereSlot, 2);
     }},
};

}  // namespace

void scriptFinale(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }

std::span<const ScriptWindow> finaleWindows() { return kWindows; }
