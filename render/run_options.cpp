/*
 * Answers, from the outputs already made, which frames a run writes and whether the schedule must
 * run; while outputs is still empty, nothing is selected and bench alone makes wantsSchedule true.
 */
#include "render/run_options.h"

#include <algorithm>

bool RenderOptions::wantsFrames() const
{
    return std::any_of(outputs.begin(), outputs.end(), [](const auto& output) { return output->followsPlan(); });
}

bool RenderOptions::selects(int64_t frame, int32_t clock) const
{
    return wantsFrames() && inSelection(FrameSelection{fps, fromClock, toClock, every, segment, segments}, frame, clock);
}

bool RenderOptions::wantsSchedule() const
{
    return bench || std::any_of(outputs.begin(), outputs.end(),
                                [](const auto& output) { return output->need() != FrameNeed::Nothing; });
}
