// The overlay picture as an 8-bit BMP ("varad.dat"): 80 x 256, bottom-up rows, pixel data at
// byte 1078. The demo reads only the pixel bytes; the palette is for image viewers and shows
// every cell index in the colour its cell has on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/overlay/overlay_art.h"

struct RgbColour {
    uint8_t red, green, blue;
};

// The on-screen colour of cell index 0..127 (level * 8 + colour): the cell's background mixed
// with its foreground by how much of the cell the shade character covers (none, a quarter, a
// half, three quarters). Needs the cell tables filled (fillCellTables). Indices 128..255 are transparent and share one marker colour.
RgbColour cellColour(int index);

// The whole BMP file: headers, palette and the canvas's pixels.
std::vector<uint8_t> encodeOverlayBmp(const OverlayCanvas& canvas);
