/*
 * Chooses the frames of a run in two passes over the same schedule. The first counts the selected
 * frames, which the split into parts needs; the second finds the frame numbers at the borders of
 * the part. Only then is the selection narrowed, since both passes must see the full range.
 */
#include "render/frame_plan.h"

#include "driver/film.h"
#include "render/frame_schedule.h"

bool inSelection(const FrameSelection& selection, int64_t frame, int32_t clock)
{
    return clock >= selection.fromClock && clock < selection.toClock && frame % selection.every == 0;
}

bool planFrames(FrameSelection& selection, bool framesWanted, FramePlan& plan, std::string& error)
{
    plan = FramePlan{};
    plan.wholeFilm = selection.fromClock == 0 && selection.toClock == kFilmEndClock && selection.segments == 1;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, selection.fps);
        if (filmHasEnded(clock)) break;
        if (!inSelection(selection, k, clock)) continue;
        if (plan.originFrame < 0) plan.originFrame = k;
        ++plan.totalFrames;
    }
    const int64_t parts = selection.segments, part = selection.segment;
    if (plan.totalFrames == 0 && framesWanted) {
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
    // With 10 frames in 3 parts the index ranges are 0-3, 3-6 and 6-10, ends excluded: no gap, no
    // overlap.
    const int64_t endIndex = part * plan.totalFrames / parts;
    plan.firstIndex = firstIndex;
    plan.partFrames = endIndex - firstIndex;
    plan.lastPart = part == parts;
    int64_t index = 0, nextFrame = -1;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, selection.fps);
        if (filmHasEnded(clock)) break;
        if (!inSelection(selection, k, clock)) continue;
        // In part 1 this compares with -1, which index never is, so previousFrame stays -1.
        if (index == firstIndex - 1) plan.previousFrame = k;
        if (index == firstIndex) plan.firstFrame = k;
        if (index == endIndex - 1) plan.lastFrame = k;
        if (index == endIndex) nextFrame = k;
        ++index;
    }
    // toClock is exclusive, so it becomes the clock of the next part's first frame. The last part
    // has none and keeps the toClock asked for.
    if (parts > 1 && plan.firstFrame >= 0) {
        selection.fromClock = scheduleClock(plan.firstFrame, selection.fps);
        if (nextFrame >= 0) selection.toClock = scheduleClock(nextFrame, selection.fps);
    }
    return true;
}
