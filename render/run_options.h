// The settings of one run of vantrel-render, and the outputs it writes, as the command line gives
// them (render/render_options.h reads it).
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
    bool fpsGiven = false;            // without --fps the outputs choose (25 with --gif or --webp, 30 with --video)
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
    bool beat = true;                 // the rays look shows the beat flashes (--no-beat: as the still)
    int32_t segment = 1;              // --segment K/N: the K-th (1..N) of N parts
    int32_t segments = 1;
    FramePlan plan;
    std::vector<OutputRequest> requests;           // the outputs asked for, in table order
    std::vector<std::unique_ptr<Output>> outputs;  // ... made once every option is read
    std::string joinOutput;                        // --join OUTPUT PART...: only this
    std::vector<std::string> joinParts;

    /// True when an output follows the plan's frames (pictures, records, sound of the range).
    bool wantsFrames() const;
    /// Whether the plan writes frame k at clock (once the range is narrowed to the plan's part).
    bool selects(int64_t frame, int32_t clock) const;
    /// True when the frame schedule has to run at all.
    bool wantsSchedule() const;
    /// The console look enlarged by the chosen factor.
    int32_t effectiveScale() const { return scale > 0 ? scale : 2; }
};
