// The rules that hold for every output of a run, stated once: all targets are opened and checked
// against each other before any output starts (so no ffmpeg runs and nothing is written for a
// run that is refused); the files are put in place only when the whole run succeeded.
#pragma once

#include <string>

#include "render/output.h"
#include "render/progress_line.h"

/// Opens every output's target and refuses two outputs on one file ("A and B are the same file",
/// the earlier of the two in the option table first); then starts them. False with a message.
bool openOutputs(const OutputRun& run, std::string& error);

/// Whether any output takes frame number at clock (selected: the plan writes it) and needs at
/// least need of it. Safe on the render threads.
bool anyOutputTakes(const OutputRun& run, int64_t number, int32_t clock, bool selected, FrameNeed need);

/// Hands the frame to every output that takes it, then checks that their files can still be put
/// in place. False with a message.
bool handFrame(const OutputRun& run, const FilmFrame& frame, std::string& error);

/// How many of the handed frames every output has really done, for the progress line.
int64_t framesDone(const OutputRun& run, int64_t handed);

/// Finishes every output after the last frame. False with a message.
bool finishOutputs(const OutputRun& run, ProgressLine& progress, std::string& error);

/// Puts every file in place. False with a message.
bool commitOutputs(const OutputRun& run, std::string& error);

/// Abandons every output, after a failure.
void abandonOutputs(const OutputRun& run);
