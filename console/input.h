// Input state: the keys the demo knows, the mouse cell position and two mouse buttons, read from
// the terminal once per frame without blocking.
#pragma once

#include <cstdint>

// 16 bytes; all 0 after resetInput. Key bytes are 1 while their key is held.
struct InputState {
    uint8_t keyForward;   // "s"
    uint8_t keyBack;      // "z"
    uint8_t keyLeft;      // "a"
    uint8_t keyRight;     // "x"
    uint8_t mouseX;       // low 8 bits of the mouse column of the last mouse report
    uint8_t mouseY;       // low 8 bits of the mouse row
    uint8_t leftButton;   // 1 when the last mouse report had only the left button down
    uint8_t rightButton;  // 1 when the last mouse report had only the right button down
    uint8_t keyZoomIn;    // "="
    uint8_t keyZoomOut;   // "-"
    uint8_t keyGrab;      // "0"
    uint8_t keyAim;       // "c"
    uint8_t reserved[4];  // always 0
};
static_assert(sizeof(InputState) == 16);

/// Sets all 16 bytes to 0.
void resetInput(InputState& state);

/// Reads what the terminal has sent since the last call (never blocks) and applies at most 32
/// events to state; the rest wait for the next call. Returns true when the Escape key was met
/// (press or release); the events after it are not applied. Key events are traced as
/// "[b%i c%i %i=%i r%i v%i v%i]" on standard error when standard error is not a terminal; the
/// trace never holds the demo up: a line standard error cannot take at once is dropped.
bool pollInput(InputState& state);

/// How many trace lines were dropped (wholly or in part) because standard error did not take them.
uint64_t droppedTraceEvents();
