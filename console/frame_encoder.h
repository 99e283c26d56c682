// Frame encoder: turns a frame of 80 x 50 console cells into the bytes a terminal needs to show it,
// sending only the cells that differ from what the terminal already shows and colour codes only
// where the colour changes. Pure: no terminal is touched here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cells/screen.h"
#include "console/colour_mode.h"

// Worst case of one frame: every cell with a cursor jump (up to 14 bytes in the largest terminal),
// both colours in 24 bits (37 bytes) and a 3-byte glyph, twice in a wide picture.
constexpr size_t kMaxFrameBytes = kScreenCells * 59 + 64;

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
    int cursorRow = 0;                 // where the text cursor is left after the frame: the row
    int cursorColumn = 0;              // of the frame, and terminal columns from its left edge
    int cellWidth = 1;                 // terminal columns a cell takes (2: the character twice)
    bool synchronizedUpdate = true;    // wrap the frame in begin / end synchronized update
    bool lightBackground = false;      // without colours: the shades turned round, so that the
                                       // terminal's dark text on light shows bright as bright
};

// Encodes cells (kScreenCells ConsoleCells, row-major) into out, which holds kMaxFrameBytes, as one
// synchronized update (private mode 2026; unless synchronizedUpdate is off) that ends with default
// colours and the cursor at cursorRow, left + cursorColumn. The frame's cell (row, column) goes to
// the terminal's cells (top + row, left + column * cellWidth ...), cellWidth of them; only whole
// cells inside visibleRows x visibleColumns are sent, nothing past the last column, so the
// terminal never wraps or scrolls (autowrap is off as well). Records the sent cells in shown.
// Returns the byte count, 0 when nothing needs to be sent.
size_t encodeFrame(FrameEncoder& encoder, const uint32_t* cells, char* out);

// Where a frame of the demo's size (its columns cellWidth wide) sits on a terminal of rows x
// columns: centred in a larger terminal, at the top-left corner of a smaller one (clipped there).
// Sets visibleRows, visibleColumns, top and left.
void placeFrame(FrameEncoder& encoder, int rows, int columns);

// The SGR colour number 0..7 of console colour 0..7: console bit 0 is blue and bit 2 red, SGR has
// them the other way round.
uint32_t sgrColour(uint32_t colour);
