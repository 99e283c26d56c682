// Cell mapping: turns a rendered frame of ShadeValues into console cells in place, lays the timed
// overlay pictures over it and draws the frame-rate readout.
#pragma once

#include <cstdint>

#include "cells/cell_tables.h"
#include "cells/screen.h"

// Dithers every ShadeValue of the 80 x 50 frame (intensity = value >> 3, colour = value & 7) to
// one of 16 levels with DitherMatrix and replaces it by its cell: from flashCells when flash is
// non-zero, else from normalCells. Intensities above 960 count as 960.
void mapCells(uint32_t* frame, int32_t flash);

// Lays the overlay picture of the window open at clock (half-open [from, to), tested against the
// clock itself) over its screen rows: every picture value below 128 replaces the cell by
// normalCells[value], also on a flash frame; larger values leave the cell as it is. Outside every
// window the frame is left alone.
void applyOverlays(uint32_t* frame, int32_t clock);

// The clocks of the last 32 frames: slot n mod 32 holds the clock of frame n. Owned by the frame
// loop for the whole run; starts empty.
struct FpsRing {
    int32_t clocks[32] = {};
    int32_t filled = 0;  // slots written so far, at most 32
};

// Records clock for frame frameCounter in the ring (every frame, shown or not; call once per frame
// with frameCounter counting up by one). With showFps, once the ring holds 32 real clocks, draws
// the readout in the top-left corner: value = 320000 / (clock - clock of 31 frames earlier), a bar
// of value / 64 blanks in white on red from cell 0 on (at most to the last cell of the frame), and
// the last four digits of value in cells 0..3 in the colours of cell 4. Draws nothing when the
// clock has not moved forward over those 31 frames.
void drawFrameRate(uint32_t* frame, FpsRing& ring, int32_t clock, uint32_t frameCounter, bool showFps);
