// The ring stack: three segmented rings wait far above the wave floor, fall one after another
// with growing speed and stack 10 apart; in the second showing they turn at three speeds.
#include <cstdint>

#include "compound/rotated_object.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

constexpr int kBottomRingSlot = 22;
constexpr int kMiddleRingSlot = 23;
constexpr int kTopRingSlot = 24;
constexpr int kFloorSlot = 27;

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
    showSlot(scene, kFloorSlot);
}

void hideScene(Scene& scene)
{
    hideSlot(scene, kBottomRingSlot);
    hideSlot(scene, kMiddleRingSlot);
    hideSlot(scene, kTopRingSlot);
    hideSlot(scene, kFloorSlot);
}

}  // namespace

void scriptRingStack(int32_t T, Scene& scene)
{
    if (inWindow(T, -1000000, 0)) {
        colourSlot(scene, kBottomRingSlot, 4);
        colourSlot(scene, kMiddleRingSlot, 2);
        colourSlot(scene, kTopRingSlot, 1);
        ring(scene, kBottomRingSlot).position.set(0, -1104, 0);  // far above, out of view
        ring(scene, kMiddleRingSlot).position.set(0, -1114, 0);
        ring(scene, kTopRingSlot).position.set(0, -1124, 0);
        ring(scene, kBottomRingSlot).angle = 0;
        ring(scene, kMiddleRingSlot).angle = 0.39269909f;  // pi/8; the top ring keeps its 0
    }

    if (inWindow(T, 512000, 525000)) {
        showScene(scene);
        dropRing(scene, kBottomRingSlot, windowProgress(T, 512000, 13000), 104);
    }
    if (inWindow(T, 525000, 542000)) {
        ring(scene, kBottomRingSlot).position.set(0, -4, 0);
        dropRing(scene, kMiddleRingSlot, windowProgress(T, 525000, 17000), 114);
    }
    if (inWindow(T, 542000, 558000)) {
        ring(scene, kMiddleRingSlot).position.set(0, -14, 0);
        dropRing(scene, kTopRingSlot, windowProgress(T, 542000, 16000), 124);
    }
    if (inWindow(T, 558000, 576000)) ring(scene, kTopRingSlot).position.set(0, -24, 0);
    if (inWindow(T, 576000, 578000)) hideScene(scene);

    if (inWindow(T, 608000, 640000)) {
        showScene(scene);
        ring(scene, kBottomRingSlot).position.set(0, -4, 0);
        ring(scene, kMiddleRingSlot).position.set(0, -14, 0);
        ring(scene, kTopRingSlot).position.set(0, -24, 0);
        const double u = windowProgress(T, 608000, 32000);
        ring(scene, kBottomRingSlot).angle = toSingle(static_cast<double>(kThreePi) * u);
        ring(scene, kMiddleRingSlot).angle = toSingle(static_cast<double>(kTwoPi) * u);
        ring(scene, kTopRingSlot).angle = toSingle(static_cast<double>(kPi) * u);
    }
    if (inWindow(T, 640000, 642000)) hideScene(scene);
}
