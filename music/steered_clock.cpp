#include "music/steered_clock.h"

#include <algorithm>

namespace {
// Beyond this the shown time is not slewed but jumps (ahead) or waits (behind).
constexpr int64_t jumpMicros = 100000;
} // namespace

int64_t advanceSteeredClock(SteeredClock& clock, int64_t wallMicros, int64_t targetMicros)
{
    if (!clock.running) {
        if (targetMicros <= 0) return clock.shownMicros;
        clock.running = true;
        clock.lastWallMicros = wallMicros;
        clock.shownMicros = targetMicros;
        return clock.shownMicros;
    }
    int64_t elapsed = std::max<int64_t>(0, wallMicros - clock.lastWallMicros);
    clock.lastWallMicros = wallMicros;
    int64_t free = clock.shownMicros + elapsed;
    int64_t error = targetMicros - free;
    if (error > jumpMicros) {
        clock.shownMicros = targetMicros;
    } else if (targetMicros < clock.shownMicros - jumpMicros) {
        // Hold: the audio is far behind (it restarted after a stall); never run backwards.
    } else {
        int64_t maxStep = elapsed / 8;
        clock.shownMicros = free + std::clamp(error, -maxStep, maxStep);
    }
    return clock.shownMicros;
}
