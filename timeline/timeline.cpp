#include "timeline/timeline.h"

#include <cmath>
#include <cstdint>

#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

enum class FlashRule { Leave, On, OddTicks };
enum class WobbleRule { Leave, Ramp, Sine };

// A beat window [start, end): flash and wobble while it is open. A ramp falls from its height to
// 0 across the window: trunc(height - (T - start) * rate * height). A sine rises from 0 to 7 and
// back: trunc(8 sin((T - start) * rate * pi)).
struct BeatWindow {
    int32_t start;
    int32_t end;
    FlashRule flash;
    WobbleRule wobble;
    float rate;
    float height;
};

// On the accents of the music; the windows do not overlap.
constexpr BeatWindow kBeatWindows[] = {
    {24000, 28000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {56000, 60000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {104000, 108000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {144000, 148000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {216000, 224000, FlashRule::OddTicks, WobbleRule::Ramp, 0.000125f, 32},
    {275000, 279000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {319000, 320000, FlashRule::On, WobbleRule::Leave, 0, 0},
    {339000, 343000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {403000, 407000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {432000, 448000, FlashRule::On, WobbleRule::Leave, 0, 0},
    {467000, 471000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {531000, 535000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {595000, 599000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {656000, 658000, FlashRule::Leave, WobbleRule::Sine, 0.0005f, 0},
    {688000, 691000, FlashRule::Leave, WobbleRule::Sine, 0.00033333333f, 0},
};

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
            scene.wobble = static_cast<int32_t>(height - elapsed * rate * height);
        } else if (window.wobble == WobbleRule::Sine) {
            scene.wobble = static_cast<int32_t>(8.0 * std::sin(elapsed * rate * static_cast<double>(kPi)));
        }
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
    constexpr int64_t kCatchUpStep = 1000;
    // In 64 bits, so that no pair of clock values can overflow the steps.
    if (static_cast<int64_t>(clock) - previousClock > kCatchUpStep) {
        for (int64_t step = static_cast<int64_t>(previousClock) + kCatchUpStep; step < clock; step += kCatchUpStep) {
            updateTimeline(scene, static_cast<int32_t>(step));
        }
    }
    updateTimeline(scene, clock);
}
