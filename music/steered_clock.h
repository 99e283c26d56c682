// The demo clock's logic, apart from the audio library: what the output's timing reports say is
// heard now, whether the output runs in real time at all, and the shown clock that follows it.
//
// Everything here is a pure function of the wall times and reports it is given, so that whole
// timelines of an output (a rush at the start, jitter, dropouts, a stall, a suspend) can be played
// through it in a test. Times are microseconds; "stream time" counts the audio handed to the output
// since the stream started, "song time" the audio since the song's first frame.
#pragma once

#include <cstdint>

/// How the output's heard position moves against the wall clock.
enum class OutputPace : int32_t {
    settling = 0,    ///< Not yet enough consistent reports (the stream just started, or it changed).
    realTime = 1,    ///< For a while now the heard position has advanced with the wall clock.
    notRealTime = 2, ///< It has run far off the wall clock for long (a device that rushes or stalls).
};

/// What the audio thread learns from the reports of its buffers, one per callback.
struct OutputTracker {
    bool started = false;            ///< false before the first report
    int64_t stretchStartWall = 0;    ///< wall time of the first report of the current steady stretch
    int64_t stretchOffset = 0;       ///< heard stream time minus wall time over it, smoothed
    int64_t unsettledSinceWall = 0;  ///< wall time since which the pace has not been real time
    int64_t unsettledOffset = 0;     ///< the offset when that began
    int64_t lastReportWall = 0;      ///< wall time of the previous report
    OutputPace pace = OutputPace::settling;
    bool haveGoodOffset = false;     ///< a real-time stretch has been seen
    int64_t goodOffset = 0;          ///< heard stream time minus wall time of the latest such stretch
};

/// Takes one buffer report: at wall time \p wallMicros, stream time \p heardMicros is being heard.
/**
  The heard position of a buffer is the stream time of its first frame minus the output delay
  reported with it. Reports whose heard-minus-wall offset stays within a few milliseconds form a
  steady stretch; a stretch of 150 ms makes the pace real time and its smoothed offset the good
  offset (so a dropout, a step of the offset, is followed once the new offset holds). Offsets that
  keep changing (buffers swallowed faster than played, or not played at all) leave the pace
  settling and, after a second of reports, or at once after five seconds of drift, not real time; the good offset
  then keeps its last value. A gap between reports (an output waking up) starts that second again.
*/
void trackOutput(OutputTracker& tracker, int64_t wallMicros, int64_t heardMicros);

/// Whether the song, asked for at wall time \p requestWallMicros, starts with the buffer at \p wallMicros.
/**
  Yes once the output runs in real time, so that the song's opening is not swallowed by a device
  still settling; also when it is plainly not real time, or after a second of waiting.
*/
bool songMayStart(const OutputTracker& tracker, int64_t wallMicros, int64_t requestWallMicros);

/// What the audio thread publishes for the demo's thread after each buffer.
struct OutputTiming {
    int64_t reportWallMicros = 0;    ///< wall time of the latest report; 0 before the first
    OutputPace pace = OutputPace::settling;
    bool songStarted = false;        ///< the song's first frame has been handed to the output
    int64_t songStartWallMicros = 0; ///< wall time of the buffer that began the song
    bool haveSongOffset = false;     ///< songOffsetMicros is known
    int64_t songOffsetMicros = 0;    ///< song time heard = wall time + this (from the good offset)
    int64_t songHandedMicros = 0;    ///< song time at the end of the audio handed so far (the most that can be heard)
    int64_t reportHeardMicros = 0;   ///< song time heard at reportWallMicros, by that report alone
};

/// The audio thread's bookkeeping: the tracker, where the song began, and what it publishes.
struct OutputClock {
    OutputTracker tracker;
    OutputTiming timing;
    int64_t songStartStreamMicros = 0; ///< stream time of the song's first frame
};

/// Takes the report of one buffer and decides whether it carries the song.
/**
  \param wallMicros When the buffer is asked for.
  \param bufferStreamMicros Stream time of the buffer's first frame.
  \param bufferMicros How much audio the buffer holds.
  \param delayMicros How long until that frame is heard, as the output reports it.
  \param songRequested, requestWallMicros Whether and since when the song is wanted.
  \return true when the buffer is to be filled with the song, false for silence (before it starts).
*/
bool takeBufferReport(OutputClock& output, int64_t wallMicros, int64_t bufferStreamMicros, int64_t bufferMicros,
                      int64_t delayMicros, bool songRequested, int64_t requestWallMicros);

/// State of the shown song time; starts at zero.
struct SteeredClock {
    int64_t shownMicros = 0;      ///< the song time last shown
    int64_t lastWallMicros = 0;   ///< the wall time of the last reading
    bool running = false;         ///< false until the song's start is heard (or given up on)
    int64_t staleSinceWall = -1;  ///< first reading that found no fresh report; -1 while fresh
    int64_t freshSinceWall = -1;  ///< first reading of the current run of fresh reports; -1 while stale
    int64_t handedAtLastReading = 0; ///< songHandedMicros as the last reading found it
};

/// Advances the shown song time to wall time \p wallMicros from the latest \p timing.
/**
  While the output runs in real time the shown time follows the heard song time (wall time plus
  the song offset): within 30 ms it is steered by at most an eighth of the elapsed time, so jitter
  never shows as a jerk; further ahead (dropped audio) it jumps there; further behind (a gap in
  the sound) it waits. Otherwise it runs with the wall clock from where it is: on an output that
  rushes or stalls the film neither races nor freezes. Reports that stop coming (a stall, or the
  whole process suspended) first hold the clock for a moment, because after a resume the heard
  position is about where it was; only then does the wall clock take over. Unless the output is
  plainly no use, the clock never passes the end of the audio handed so far, and while it is not in
  step (after a gap, a suspend, a dropout) never passes what the latest report says is heard.
  Before the song's start is heard the clock stays at zero, also while the output is slow to start
  (a sleeping sink takes a few buffers and then nothing for seconds): only after several seconds
  without a report, or a second of song on an output that is not real time, does the wall clock
  take over. It never runs backwards.
  \return The new shown song time in microseconds.
*/
int64_t advanceSteeredClock(SteeredClock& clock, int64_t wallMicros, const OutputTiming& timing);
