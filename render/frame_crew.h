// vantrel-render's frames on several threads. Every worker plays the whole film on a scene of its
// own (the timeline is cheap) and renders the next of the run's frames that no worker has taken;
// the caller takes the frames back in film order. Each frame is rendered exactly as on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "render/frame_records.h"

// One rendered frame: its number and clock, its ShadeValues and, when cells are mapped, its
// console cells (when shaded), and the rays look's picture (or null).
struct CrewFrame {
    int64_t number = 0;
    int32_t clock = 0;
    bool shaded = false;
    uint32_t shades[kFrameWords];
    uint32_t cells[kFrameWords];
    const uint8_t* picture = nullptr;  // 3 bytes a pixel (render/rays_picture.h)
};

// What the workers render: the frames of the schedule at fps for which rendersFrame(k, clock) is
// true, with their cells mapped when mapsCells; and the rays look's pictures of pictureWidth x
// pictureHeight for the frames for which takesPicture(k, clock) is true (none when either is 0).
struct CrewPlan {
    int32_t fps = 60;
    std::function<bool(int64_t frame, int32_t clock)> rendersFrame;
    bool mapsCells = false;
    uint16_t pictureWidth = 0;
    uint16_t pictureHeight = 0;
    bool pictureFlashes = true;  // the pictures show the beat flashes
    std::function<bool(int64_t frame, int32_t clock)> takesPicture;
};

struct FrameCrewState;

// The workers of one run.
struct FrameCrew {
    FrameCrewState* state = nullptr;
};

// Builds a scene for each of `threads` workers (on the calling thread: the objects draw their ids
// from one counter) and their picture buffers, all at start, and starts them. Returns false, with nothing running, when that fails.
bool startFrameCrew(FrameCrew& crew, const CrewPlan& plan, int threads);

// The memory the pictures of a plan take on `threads` workers (their shades and the rendered
// pictures that wait for the caller), allocated at start.
size_t crewPictureBytes(const CrewPlan& plan, int threads);

// Waits for the next frame in film order that is rendered or takes a picture and returns it, or
// null when the film has no more. The frame stays valid until releaseCrewFrame.
const CrewFrame* nextCrewFrame(FrameCrew& crew);

// Gives the frame from nextCrewFrame back to its worker.
void releaseCrewFrame(FrameCrew& crew);

// Stops the workers (also before the film's end), joins them and destroys their scenes.
void stopFrameCrew(FrameCrew& crew);
