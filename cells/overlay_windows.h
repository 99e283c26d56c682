// The overlay windows: when each text picture of the overlay is laid over the film, which rows of
// the overlay picture it shows and where on the screen. The demo, the render tool, the overlay
// art's checks and its preview (assets/overlay/preview.py reads this table) all take them from here.
#pragma once

#include <cstdint>

struct OverlayWindow {
    int32_t from;    // first clock of the window
    int32_t to;      // first clock after it
    int pictureRow;  // first row of the overlay picture shown
    int rowCount;
    int screenRow;   // the screen row it is laid on
};

// In window order: 1 welcome, 2 title, 3 subtitle, 4 greetings, 5 credits, 6 beam, 7 the end.
constexpr OverlayWindow kOverlayWindows[] = {
    {16000, 24000, 0, 16, 17},
    {24000, 32000, 16, 16, 17},
    {32000, 48000, 32, 16, 17},
    {704000, 720000, 80, 32, 9},
    {720000, 736000, 128, 32, 9},
    {763000, 764000, 224, 16, 17},
    {764000, 768000, 240, 16, 15},
};
