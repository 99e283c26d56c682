#include "music/steered_clock.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Reports within this of the stretch's offset belong to it (scheduling and delay jitter).
constexpr int64_t steadyMicros = 10000;
// A stretch this long makes the pace real time.
constexpr int64_t settleMicros = 150000;
// Not real time: unsettled this long, or drifted this far while unsettled.
constexpr int64_t giveUpMicros = 1000000;
constexpr int64_t farOffMicros = 5000000;
// A song asked for starts at the latest after this wait for a real-time output.
constexpr int64_t startWaitMicros = 1000000;

// A report older than this is stale: the output has stopped calling back.
constexpr int64_t staleMicros = 250000;
// Stale this long by the demo's own watch: a stall, not a resume after a suspend.
constexpr int64_t stallMicros = 400000;
// Beyond this the shown time is not steered but jumps (ahead) or waits (behind).
constexpr int64_t jumpMicros = 30000;
// Before the song is heard, reports stale this long mean an output that will not start (a sink
// waking from suspend takes about two seconds).
constexpr int64_t startStallMicros = 4000000;

} // namespace

void trackOutput(OutputTracker& tracker, int64_t wallMicros, int64_t heardMicros)
{
    const int64_t offset = heardMicros - wallMicros;
    const int64_t sinceLastReport = wallMicros - tracker.lastReportWall;
    tracker.lastReportWall = wallMicros;
    if (!tracker.started) {
        tracker.started = true;
        tracker.stretchStartWall = tracker.unsettledSinceWall = wallMicros;
        tracker.stretchOffset = tracker.unsettledOffset = offset;
        return;
    }
    // An output that asked for nothing for a while (a sink waking from suspend) has not spent that
    // time failing to settle.
    if (tracker.pace == OutputPace::settling && sinceLastReport > staleMicros) tracker.unsettledSinceWall = wallMicros;
    if (std::llabs(offset - tracker.stretchOffset) <= steadyMicros) {
        tracker.stretchOffset += (offset - tracker.stretchOffset) / 32;
        if (wallMicros - tracker.stretchStartWall >= settleMicros) {
            tracker.pace = OutputPace::realTime;
            tracker.haveGoodOffset = true;
            tracker.goodOffset = tracker.stretchOffset;
            return;
        }
    } else {
        // The offset moved: a new stretch begins here.
        if (tracker.pace == OutputPace::realTime) {
            tracker.pace = OutputPace::settling;
            tracker.unsettledSinceWall = wallMicros;
            tracker.unsettledOffset = tracker.stretchOffset;
        }
        tracker.stretchStartWall = wallMicros;
        tracker.stretchOffset = offset;
    }
    if (tracker.pace == OutputPace::settling &&
        (wallMicros - tracker.unsettledSinceWall >= giveUpMicros ||
         std::llabs(offset - tracker.unsettledOffset) >= farOffMicros))
        tracker.pace = OutputPace::notRealTime;
}

bool songMayStart(const OutputTracker& tracker, int64_t wallMicros, int64_t requestWallMicros)
{
    return tracker.pace != OutputPace::settling || wallMicros - requestWallMicros >= startWaitMicros;
}

bool takeBufferReport(OutputClock& output, int64_t wallMicros, int64_t bufferStreamMicros, int64_t bufferMicros,
                      int64_t delayMicros, bool songRequested, int64_t requestWallMicros)
{
    trackOutput(output.tracker, wallMicros, bufferStreamMicros - delayMicros);
    OutputTiming& timing = output.timing;
    if (!timing.songStarted && songRequested && songMayStart(output.tracker, wallMicros, requestWallMicros)) {
        timing.songStarted = true;
        timing.songStartWallMicros = wallMicros;
        output.songStartStreamMicros = bufferStreamMicros;
    }
    timing.reportWallMicros = wallMicros;
    timing.pace = output.tracker.pace;
    timing.haveSongOffset = timing.songStarted && output.tracker.haveGoodOffset;
    timing.songOffsetMicros = output.tracker.goodOffset - output.songStartStreamMicros;
    if (timing.songStarted) {
        timing.songHandedMicros = bufferStreamMicros + bufferMicros - output.songStartStreamMicros;
        timing.reportHeardMicros = bufferStreamMicros - delayMicros - output.songStartStreamMicros;
    }
    return timing.songStarted;
}

int64_t advanceSteeredClock(SteeredClock& clock, int64_t wallMicros, const OutputTiming& timing)
{
    const int64_t elapsed = std::max<int64_t>(0, wallMicros - clock.lastWallMicros);
    clock.lastWallMicros = wallMicros;
    const int64_t handedBefore = clock.handedAtLastReading;
    clock.handedAtLastReading = timing.songHandedMicros;
    const bool fresh = timing.reportWallMicros > 0 && wallMicros - timing.reportWallMicros <= staleMicros;
    if (fresh) {
        clock.staleSinceWall = -1;
        if (clock.freshSinceWall < 0) clock.freshSinceWall = wallMicros;
    } else {
        if (clock.staleSinceWall < 0) clock.staleSinceWall = wallMicros;
        clock.freshSinceWall = -1;
    }
    const bool stalled = !fresh && wallMicros - clock.staleSinceWall >= stallMicros;
    const bool locked = fresh && timing.pace == OutputPace::realTime && timing.haveSongOffset;
    const bool noUse = stalled || timing.pace == OutputPace::notRealTime;
    const int64_t heard = wallMicros + timing.songOffsetMicros;

    if (!clock.running) {
        if (locked) {
            if (heard <= 0) return clock.shownMicros;
            clock.shownMicros = std::min(heard, timing.songHandedMicros);
        } else if (timing.songStarted && (timing.pace == OutputPace::notRealTime ||
                                          (fresh && wallMicros - std::max(timing.songStartWallMicros,
                                                                          clock.freshSinceWall) >= startWaitMicros))) {
            // No real-time output to follow: the wall clock from the song's start (or from when the
            // output came back, for one that was slow to start).
            const int64_t since = std::max(timing.songStartWallMicros, clock.freshSinceWall);
            clock.shownMicros = std::max<int64_t>(0, wallMicros - since);
        } else if (timing.pace != OutputPace::notRealTime &&
                   (fresh || wallMicros - clock.staleSinceWall < startStallMicros)) {
            // Not heard yet: an output slow to start is not a stalled one.
            return clock.shownMicros;
        }
        clock.running = true;
        return clock.shownMicros;
    }

    const int64_t free = clock.shownMicros + elapsed;
    if (noUse) {
        // With the wall clock, but over a long gap between readings (the process was stopped)
        // only as far as a report may be late.
        clock.shownMicros += std::min(elapsed, staleMicros);
        return clock.shownMicros;
    }
    int64_t next = free;
    if (locked) {
        const int64_t error = heard - free;
        if (error > jumpMicros) {
            next = heard;
        } else if (error >= -jumpMicros) {
            next = free + std::clamp(error, -elapsed / 8, elapsed / 8);
        } else {
            next = clock.shownMicros; // far behind: hold until the sound catches up
        }
    } else if (timing.songStarted) {
        // Not in step (reports stopped, the process was stopped, a dropout): with the wall clock, as
        // far as the latest report says is heard; what was handed plays out, nothing after it.
        next = std::min(next, timing.reportHeardMicros + (wallMicros - timing.reportWallMicros));
    }
    if (timing.songStarted) next = std::min(next, timing.songHandedMicros);
    // Back from a stop of the whole process: what had been handed before it has played out
    // meanwhile, whatever the first reports after it say.
    if (elapsed > staleMicros && !locked) next = std::max(next, std::min(free, handedBefore));
    clock.shownMicros = std::max(clock.shownMicros, next);
    return clock.shownMicros;
}
