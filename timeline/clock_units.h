// The film's clock and its units: the song position in ticks, the one clock that the demo's player,
// vantrel-render's frame schedule, the timeline and the soundtrack's score share. Plain constants,
// so that every part states them from here.
#pragma once

#include <cstdint>

// Ticks from whole milliseconds of song time: 25 ticks every 3 ms, truncated toward zero (1 ms gives
// 8 ticks, 3 ms give 25). In 64 bits: a caller with a range check of its own cannot overflow it.
constexpr int64_t ticksFromSongMilliseconds(int64_t milliseconds) { return milliseconds * 25 / 3; }

// One row of the song (speed 6, tempo 125: 120 ms) is 1000 ticks.
constexpr int32_t kSongRowMilliseconds = 120;
constexpr int32_t kTicksPerRow = 1000;
static_assert(ticksFromSongMilliseconds(kSongRowMilliseconds) == kTicksPerRow);

// The first clock at which the film has ended (99810 ms into the song): the last frame lies before it.
constexpr int32_t kFilmEndClock = 831750;
static_assert(ticksFromSongMilliseconds(99810) == kFilmEndClock);

// The clock of the timeline call that runs every script's set-up before the first frame.
constexpr int32_t kFilmSetupClock = -500;

// Script time of a clock value: T = clock + 16, so every window of the scripts lies 16 ticks
// earlier in clock ticks.
constexpr int32_t kScriptTimeOffset = 16;
// The script time from which the scripts' set-up windows run, up to T = 0. The set-up clock lies
// inside: kFilmSetupClock + kScriptTimeOffset is in [kScriptSetupStart, 0).
constexpr int32_t kScriptSetupStart = -1000000;
static_assert(kFilmSetupClock + kScriptTimeOffset >= kScriptSetupStart &&
              kFilmSetupClock + kScriptTimeOffset < 0);
