// The input state record: what the frame loop and the free camera read of the keys and the
// mouse. A plain record with no terminal behind it, so the core library can take it without the
// terminal layer; console/input.h fills it.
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
