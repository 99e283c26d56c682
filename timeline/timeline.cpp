/*
 * Moves the scene from one clock value to the next. advanceTimeline cuts a long gap into row-sized
 * steps, each a complete updateTimeline pass: scripts first, then setBeatEffects for the same T.
 */
#include "timeline/timeline.h"

#include <cmath>
#include <cstdint>

#include "timeline/beat_table.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

void setBeatEffects(Scene& scene, int32_t T)
{
    scene.flash = 0;
    scene.wobble = 0;
    for (const BeatWindow& window : kBeatWindows) {
        if (!inWindow(T, window.start, window.end)) continue;
        const double elapsed = static_cast<double>(T - window.start);
        if (window.flash == FlashRule::On) scene.flash = 1;
        if (window.flash == FlashRule::OddTicks) scene.flash = T & 1;
        const double rate = window.rate;
        const double height = window.height;
        if (window.wobble == WobbleRule::Ramp) {
            // Falls linearly from height and truncates toward zero: height 8, rate 1/1024 and 256
            // elapsed ticks give 6.
            scene.wobble = static_cast<int32_t>(height - elapsed * rate * height);
        } else if (window.wobble == WobbleRule::Sine) {
            // Ignores the window's height; a full cycle takes 2 / rate ticks.
            scene.wobble = static_cast<int32_t>(8.0 * std::sin(elapsed * rate * static_cast<double>(kPi)));
        }
        // The first open window in table order wins, even if later ones overlap it.
        return;
    }
}

}  // namespace

void updateTimeline(Scene& scene, int32_t clock)
{
    const int32_t T = clock + kScriptTimeOffset;
    scriptOpening(T, scene);
    scriptTubes(T, scene);
    scriptCluster(T, scene);
    scriptWater(T, scene);
    scriptRingStack(T, scene);
    scriptFinale(T, scene);
    scriptCamera(T, scene);
    scriptLights(T, scene);
    setBeatEffects(scene, T);
}

void advanceTimeline(Scene& scene, int32_t previousClock, int32_t clock)
{
    constexpr int64_t kCatchUpStep = kTicksPerRow;
    // In 64 bits, so that no pair of clock values can overflow the steps.
    if (static_cast<int64_t>(clock) - previousClock > kCatchUpStep) {
        // Two and a half rows run steps 1 and 2 here; exactly two rows run only step 1, leaving
        // clock itself to the final call.
        for (int64_t step = static_cast<int64_t>(previousClock) + kCatchUpStep; step < clock; step += kCatchUpStep) {
            updateTimeline(scene, static_cast<int32_t>(step));
        }
    }
    updateTimeline(scene, clock);
}
