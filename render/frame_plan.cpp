#include "render/frame_plan.h"

#include "render/render_options.h"

namespace {

bool inSelection(const RenderOptions& options, int64_t frame, int32_t clock)
{
    return clock >= options.fromClock && clock < options.toClock && frame % options.every == 0;
}

}  // namespace

bool planSelects(const RenderOptions& options, int64_t frame, int32_t clock)
{
    return options.wantsFrames() && inSelection(options, frame, clock);
}

bool planFrames(RenderOptions& options, std::string& error)
{
    FramePlan& plan = options.plan;
    plan = FramePlan{};
    plan.wholeFilm = options.fromClock == 0 && options.toClock == kFilmEndClock && options.segments == 1;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, options.fps);
        if (filmHasEnded(clock)) break;
        if (!inSelection(options, k, clock)) continue;
        if (plan.originFrame < 0) plan.originFrame = k;
        ++plan.totalFrames;
    }
    const int64_t parts = options.segments, part = options.segment;
    if (plan.totalFrames == 0 && options.wantsFrames()) {
        error = "no frame of the film lies in the range asked for";
        return false;
    }
    if (parts > 1 && plan.totalFrames < parts) {
        error = "--segment " + std::to_string(part) + "/" + std::to_string(parts) + ": the range has only " +
                std::to_string(plan.totalFrames) + " frames to split";
        return false;
    }
    // Part K holds the selected frames with index floor((K-1) M / N) up to below floor(K M / N).
    const int64_t firstIndex = (part - 1) * plan.totalFrames / parts;
    const int64_t endIndex = part * plan.totalFrames / parts;
    plan.firstIndex = firstIndex;
    plan.partFrames = endIndex - firstIndex;
    plan.lastPart = part == parts;
    int64_t index = 0, nextFrame = -1;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, options.fps);
        if (filmHasEnded(clock)) break;
        if (!inSelection(options, k, clock)) continue;
        if (index == firstIndex - 1) plan.previousFrame = k;
        if (index == firstIndex) plan.firstFrame = k;
        if (index == endIndex - 1) plan.lastFrame = k;
        if (index == endIndex) nextFrame = k;
        ++index;
    }
    if (parts > 1 && plan.firstFrame >= 0) {
        options.fromClock = scheduleClock(plan.firstFrame, options.fps);
        if (nextFrame >= 0) options.toClock = scheduleClock(nextFrame, options.fps);
    }
    return true;
}
