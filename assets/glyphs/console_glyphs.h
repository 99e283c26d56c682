// The 8 x 8 glyphs of the console pictures, one per code page 437 byte.
#pragma once

#include <cstdint>

// Row 0 at the top; in each row byte the most significant bit is the leftmost pixel.
extern const uint8_t consoleGlyphs[256][8];
