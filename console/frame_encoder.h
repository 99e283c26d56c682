// Frame encoder: turns a frame of 80 x 50 console cells into the bytes a terminal needs to show it,
// sending only the cells that differ from what the terminal already shows and colour codes only
// where the colour changes. Pure: no terminal is touched here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cells/screen.h"

// Worst case of one frame: every cell with a cursor jump, both colours in 24 bits and a 3-byte glyph.
constexpr size_t kMaxFrameBytes = kScreenCells * 48 + 64;

// What the terminal shows of the frame area, and how to talk to it.
struct FrameEncoder {
    uint32_t shown[kScreenCells] = {};  // cells as last sent
    bool shownValid = false;           // false: the next frame is sent in full
    bool clearFirst = false;           // erase the whole screen before the next frame
    bool trueColour = false;           // 24-bit colours, else the 16 SGR colours
    int visibleRows = kScreenRows;      // cells outside the terminal are never sent
    int visibleColumns = kScreenColumns;
    int cursorRow = 0;                 // where the text cursor is left after the frame
    int cursorColumn = 0;
};

// Encodes cells (kScreenCells ConsoleCells, row-major) into out, which holds kMaxFrameBytes, as one
// synchronized update (private mode 2026) that ends with default colours and the cursor at
// cursorRow, cursorColumn. Only cells inside visibleRows x visibleColumns are sent; nothing is sent
// past the last column, so the terminal never wraps or scrolls (autowrap is off as well). Records
// the sent cells in shown. Returns the byte count, 0 when nothing needs to be sent.
size_t encodeFrame(FrameEncoder& encoder, const uint32_t* cells, char* out);

// The SGR colour number 0..7 of console colour 0..7: console bit 0 is blue and bit 2 red, SGR has
// them the other way round.
uint32_t sgrColour(uint32_t colour);
