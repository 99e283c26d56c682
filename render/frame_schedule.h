// The frame schedule of the offline renderer: the film as the demo shows it at a fixed frame
// rate, frame k falling on song millisecond (k * 1000) / fps.
#pragma once

#include <cstdint>

#include "driver/film.h"

// The most threads --threads accepts.
constexpr int32_t kMaxThreads = 256;

// The threads a run renders on: asked (--threads) when above 0, else one per core.
int renderThreads(int32_t asked);

// The frame rates the schedule accepts.
constexpr int32_t kMinFps = 1;
constexpr int32_t kMaxFps = 1000;

// The clock of frame k (k >= 0) at fps frames per second (kMinFps..kMaxFps): song millisecond
// m = (k * 1000) / fps, clock = (m * 25) / 3, both in integers.
int32_t scheduleClock(int64_t frame, int32_t fps);

// The clock of the last frame of the film at fps frames per second (the largest schedule clock
// below kFilmEndClock).
int32_t lastScheduleClock(int32_t fps);
