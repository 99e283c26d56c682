/*
 * Folds seconds and nanoseconds into whole milliseconds: 2 s and 3999999 ns give 2003.
 */
#include "io/monotonic_clock.h"

#include <ctime>

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
