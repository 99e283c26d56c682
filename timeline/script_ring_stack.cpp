// The ring stack: three segmented rings wait far above the wave floor, fall one after another
// with growing speed and stack 10 apart; in the second showing they turn at three speeds.
#include <cstdint>

#include "compound/rotated_object.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

RotatedObject& ring(Scene& scene, int slot) { return slotObject<RotatedObject>(scene, slot); }

// A ring falling 100 units onto its resting height: 100 u^2 - (100 - rest).
void dropRing(Scene& scene, int slot, float u, double startHeight)
{
    const double ud = u;
    ring(scene, slot).position.set(0, toSingle(100.0 * (ud * ud) - startHeight), 0);
}

void showScene(Scene& scene)
{
    showSlot(scene, kBottomRingSlot);
    showSlot(scene, kMiddleRingSlot);
    showSlot(scene, kTopRingSlot);
    showSlot(scene, kWaveFloorSlot);
}

void hideScene(Scene& scene)
{
    hideSlot(scene, kBottomRingSlot);
    hideSlot(scene, kMiddleRingSlot);
    hideSlot(scene, kTopRingSlot);
    hideSlot(scene, kWaveFloorSlot);
}

constexpr ScriptWindow kWindows[] = {
    {kScriptSetupStart, 0, [](Scene& scene, float, int32_t) {
         colourSlot(scene, kBottomRingSlot, 4);
         colourSlot(scene, kMiddleRingSlot, 2);
         colourSlot(scene, kTopRingSlot, 1);
         ring(scene, kBottomRingSlot).position.set(0, -1104, 0);  // far above, out of view
         ring(scene, kMiddleRingSlot).position.set(0, -1114, 0);
         ring(scene, kTopRingSlot).position.set(0, -1124, 0);
         ring(scene, kBottomRingSlot).angle = 0;
         ring(scene, kMiddleRingSlot).angle = 0.39269909f;  // pi/8; the top ring keeps its 0
     }},
    // First showing: the rings fall one after another.
    {512000, 525000, [](Scene& scene, float u, int32_t) {
         showScene(scene);
         dropRing(scene, kBottomRingSlot, u, 104);
     }},
    {525000, 542000, [](Scene& scene, float u, int32_t) {
         ring(scene, kBottomRingSlot).position.set(0, -4, 0);
         dropRing(scene, kMiddleRingSlot, u, 114);
     }},
    {542000, 558000, [](Scene& scene, float u, int32_t) {
         ring(scene, kMiddleRingSlot).position.set(0, -14, 0);
         dropRing(scene, kTopRingSlot, u, 124);
     }},
    {558000, 576000, [](Scene& scene, float, int32_t) { ring(scene, kTopRingSlot).position.set(0, -24, 0); }},
    {576000, 578000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
    // Second showing: the stack turns.
    {608000, 640000, [](Scene& scene, float progress, int32_t) {
         showScene(scene);
         ring(scene, kBottomRingSlot).position.set(0, -4, 0);
         ring(scene, kMiddleRingSlot).position.set(0, -14, 0);
         ring(scene, kTopRingSlot).position.set(0, -24, 0);
         const double u = progress;
         ring(scene, kBottomRingSlot).angle = toSingle(static_cast<double>(kThreePi) * u);
         ring(scene, kMiddleRingSlot).angle = toSingle(static_cast<double>(kTwoPi) * u);
         ring(scene, kTopRingSlot).angle = toSingle(static_cast<double>(kPi) * u);
     }},
    {640000, 642000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
};

}  // namespace

void scriptRingStack(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }

std::span<const ScriptWindow> ringStackWindows() { return kWindows; }
