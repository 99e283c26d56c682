// The progress of a long run on standard error, when that is a terminal: frames done, frames per
// second, time left. Nothing is written anywhere else.
#pragma once

#include <chrono>
#include <cstdint>

struct ProgressLine {
    bool shown = false;   // writing at all: standard error is a terminal and not --quiet
    int64_t total = 0;    // frames the run will write
    int64_t done = 0;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDrawn;
    bool drawn = false;
};

/// Starts counting a run of total frames. The line is shown only when standard error is a
/// terminal and quiet is false.
void startProgress(ProgressLine& progress, int64_t total, bool quiet);

/// Counts one finished frame; redraws the line at most four times a second.
void advanceProgress(ProgressLine& progress);

/// Sets the count to done finished frames; redraws the line at most four times a second.
void showProgress(ProgressLine& progress, int64_t done);

/// Ends the line: after a finished run it shows the final count and stays; otherwise it is erased,
/// so that the run's own message starts on a clean line.
void endProgress(ProgressLine& progress, bool finished);

/// The text of the line: "frame 120/2995 (4%), 61.3 frames/s, 0:46 left", at the end
/// "frame 2995/2995 (100%), 61.0 frames/s, 0:49 in all". seconds is the time since the start.
int formatProgress(char* out, size_t size, int64_t done, int64_t total, double seconds);
