// The command line of vantrel-render: GNU-style long options (--name VALUE or --name=VALUE), read
// from the option table (render/option_table.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/frame_plan.h"
#include "render/frame_schedule.h"
#include "render/output.h"

enum class VideoLook { Console, Rays };

struct RenderOptions {
    int32_t fps = 60;
    int32_t fromClock = 0;            // a frame is output when fromClock <= clock < toClock
    int32_t toClock = kFilmEndClock;
    int32_t every = 1;                // ... and its frame number is a multiple of every
    std::string overlayPath;          // empty: the default overlay picture
    bool bench = false;
    int32_t threads = 0;              // 0: one per core
    VideoLook look = VideoLook::Console;
    int32_t scale = 0;                // 0: not given (2 for the console look)
    int32_t raysWidth = 0;            // --size, for the rays look
    int32_t raysHeight = 0;
    bool trueColour = true;           // --colours 24bit (default) or 16
    bool quiet = false;
    int32_t segment = 1;              // --segment K/N: the K-th (1..N) of N parts
    int32_t segments = 1;
    FramePlan plan;
    std::vector<OutputRequest> requests;           // the outputs asked for, in table order
    std::vector<std::unique_ptr<Output>> outputs;  // ... made once every option is read

    /// True when an output follows the plan's frames (pictures, records, sound of the range).
    bool wantsFrames() const;
    /// True when the frame schedule has to run at all.
    bool wantsSchedule() const;
    /// The console look enlarged by the chosen factor.
    int32_t effectiveScale() const { return scale > 0 ? scale : 2; }
};

enum class ParseOutcome { Run, ShowHelp, ShowVersion, BadUsage };

// Reads argv[1 .. argc-1] into options. On BadUsage, error holds a one-line message (without the
// program name). Checks every value and the combination (from below to, something to do, each
// output's own rules) and makes the outputs; whether they can be created is checked when they are
// opened.
ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);
