// The finale: the second globe and three spheres, shown once and never hidden.
#include <cstdint>

#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

void scriptFinale(int32_t T, Scene& scene)
{
    if (!inWindow(T, 753000, 755000)) return;
    showSlots(scene, kFinaleGlobeSlot, kFinaleCentreSphereSlot);
    colourSlot(scene, kFinaleLeftSphereSlot, 7);
    colourSlot(scene, kFinaleFarSphereSlot, 1);
    colourSlot(scene, kFinaleCentreSphereSlot, 2);
}
