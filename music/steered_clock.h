// A song clock that never runs backwards and follows the audio gently.
#pragma once

#include <cstdint>

/// State of the shown song time; starts at zero.
struct SteeredClock {
    int64_t shownMicros = 0;    ///< The song time last shown.
    int64_t lastWallMicros = 0; ///< The wall time of the last reading.
    bool running = false;       ///< false until the first reading past the song's start.
};

/// Advances the shown song time to wall time \p wallMicros, toward the audio's estimate.
/**
  Between readings the shown time runs with the wall clock; a difference to \p targetMicros (the
  song time the audio says is heard now) is corrected by at most an eighth of the elapsed time, so
  buffer jitter never shows as a jerk. A target far ahead (a stall of the caller) is taken at once;
  a target far behind holds the clock until the audio catches up. Until the target passes zero
  (the first sample is not yet heard) the clock stays at zero.
  \return The new shown song time in microseconds; never less than the previous one.
*/
int64_t advanceSteeredClock(SteeredClock& clock, int64_t wallMicros, int64_t targetMicros);
