// vantrel-render's frames on several threads. Every worker plays the whole film on a scene of its
// own (the timeline is cheap) and renders the next of the run's frames that no worker has taken;
// the caller takes the frames back in film order. Each frame is rendered exactly as on one thread.
#pragma once

#include <cstdint>
#include <functional>

#include "render/frame_records.h"

// One rendered frame: its number and clock, its ShadeValues and, when cells are mapped, its
// console cells.
struct CrewFrame {
    int64_t number = 0;
    int32_t clock = 0;
    uint32_t shades[kFrameWords];
    uint32_t cells[kFrameWords];
};

// What the workers render: the frames of the schedule at fps for which rendersFrame(k, clock) is
// true, with their cells mapped when mapsCells.
struct CrewPlan {
    int32_t fps = 60;
    std::function<bool(int64_t frame, int32_t clock)> rendersFrame;
    bool mapsCells = false;
};

struct FrameCrewState;

// The workers of one run.
struct FrameCrew {
    FrameCrewState* state = nullptr;
};

// Builds a scene for each of `threads` workers (on the calling thread: the objects draw their ids
// from one counter) and starts them. Returns false, with nothing running, when that fails.
bool startFrameCrew(FrameCrew& crew, const CrewPlan& plan, int threads);

// Waits for the next frame in film order and returns it, or null when the film has no more. The
// frame stays valid until releaseCrewFrame.
const CrewFrame* nextCrewFrame(FrameCrew& crew);

// Gives the frame from nextCrewFrame back to its worker.
void releaseCrewFrame(FrameCrew& crew);

// Stops the workers (also before the film's end), joins them and destroys their scenes.
void stopFrameCrew(FrameCrew& crew);
