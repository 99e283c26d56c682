// Input state: the keys the demo knows, the mouse cell position and two mouse buttons, read from
// the terminal once per frame without blocking.
#pragma once

#include <cstdint>

#include "console/input_state.h"

/// Sets all 16 bytes to 0.
void resetInput(InputState& state);

/// Reads what the terminal has sent since the last call (never blocks) and applies at most 32
/// events to state; the rest wait for the next call. Returns true when the Escape key was met
/// (press or release); the events after it are not applied. Ctrl+Z from a terminal suspends the
/// process group (SIGTSTP, as the terminal's suspend key does) and returns once the demo is
/// continued, with every key let go. Key events are traced as
/// "[b%i c%i %i=%i r%i v%i v%i]" on standard error when standard error is not a terminal; the
/// trace never holds the demo up: a line standard error cannot take at once is dropped.
bool pollInput(InputState& state);

/// How many trace lines were dropped (wholly or in part) because standard error did not take them.
uint64_t droppedTraceEvents();
