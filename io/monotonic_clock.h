// The monotonic clock for timeouts and quiet times: never jumps with the wall clock.
#pragma once

#include <cstdint>

/// Milliseconds of CLOCK_MONOTONIC since an arbitrary start. Async-signal-safe.
int64_t monotonicMs();
