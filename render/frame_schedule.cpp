/*
 * Maps frame numbers to clocks in integers, rounding down twice: at 60 fps frame 1 falls on 16 ms
 * and clock 133.
 */
#include "render/frame_schedule.h"

#include <thread>

int32_t scheduleClock(int64_t frame, int32_t fps)
{
    int64_t millisecond = frame * 1000 / fps;
    return static_cast<int32_t>(ticksFromSongMilliseconds(millisecond));
}

int32_t lastScheduleClock(int32_t fps)
{
    int64_t frame = 0;
    while (scheduleClock(frame + 1, fps) < kFilmEndClock) ++frame;
    return scheduleClock(frame, fps);
}

int renderThreads(int32_t asked)
{
    if (asked > 0) return asked;
    // May be 0 when the number of cores is unknown.
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores < unsigned(kMaxThreads) ? int(cores) : kMaxThreads;
}
