// Frame encoder: turns a frame of 80 x 50 console cells into the bytes a terminal needs to show it,
// sending only the cells that differ from what the terminal already shows and colour codes only
// where the colour changes. Pure: no terminal is touched here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cells/screen.h"
#include "console/colour_mode.h"

// Worst case of one frame: every cell with a cursor jump (up to 14 bytes in the largest terminal),
// both colours in 24 bits (37 bytes) and a 3-byte glyph.
constexpr size_t kMaxFrameBytes = kScreenCells * 56 + 64;

// What the terminal shows of the frame area, and how to talk to it.
struct FrameEncoder {
    uint32_t shown[kScreenCells] = {};  // cells as last sent
    bool shownValid = false;           // false: the next frame is sent in full
    bool clearFirst = false;           // erase the whole screen before the next frame
    ColourMode colourMode = ColourMode::Sgr16;
    int visibleRows = kScreenRows;     // the terminal's size: cells outside it are never sent
    int visibleColumns = kScreenColumns;
    int top = 0;                       // where the frame's first cell sits on the terminal
    int left = 0;
    int cursorRow = 0;                 // where the text cursor is left after the frame, in cells
    int cursorColumn = 0;              // of the frame
};

// Encodes cells (kScreenCells ConsoleCells, row-major) into out, which holds kMaxFrameBytes, as one
// synchronized update (private mode 2026) that ends with default colours and the cursor at
// cursorRow, cursorColumn. The frame's cell (row, column) goes to the terminal's cell (top + row,
// left + column); only cells inside visibleRows x visibleColumns are sent, nothing past the last
// column, so the terminal never wraps or scrolls (autowrap is off as well). Records the sent cells
// in shown. Returns the byte count, 0 when nothing needs to be sent.
size_t encodeFrame(FrameEncoder& encoder, const uint32_t* cells, char* out);

// Where a frame of the demo's size sits on a terminal of rows x columns: centred in a larger
// terminal, at the top-left corner of a smaller one (clipped there). Sets visibleRows,
// visibleColumns, top and left.
void placeFrame(FrameEncoder& encoder, int rows, int columns);

// The SGR colour number 0..7 of console colour 0..7: console bit 0 is blue and bit 2 red, SGR has
// them the other way round.
uint32_t sgrColour(uint32_t colour);
