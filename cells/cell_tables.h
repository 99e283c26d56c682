// Cell tables: the bridge from the renderer's ShadeValues (intensity 0..960, colour 0..7) to the
// console's character cells: an 8 x 8 ordered-dither matrix that spreads the intensities over 16
// shade levels, and two tables of ready cells for each level and colour.
#pragma once

#include <cstdint>

#include "cells/console_cell.h"

// 128 cells indexed by level * 8 + colour (level 0..15, colour 0..7).
using CellTable = ConsoleCell[128];

// Shade characters of code page 437.
constexpr ConsoleCell kBlankCharacter = 32;
constexpr ConsoleCell kLightShade = 176;
constexpr ConsoleCell kMediumShade = 177;
constexpr ConsoleCell kDarkShade = 178;

// Dither thresholds 0..63, each once; entry [r][c] serves screen row r mod 8, column c mod 8.
extern uint8_t DitherMatrix[8][8];
// The cells of ordinary frames and of the overlay pictures.
extern CellTable normalCells;
// The negative used on beat flashes: flashCells[k] == normalCells[127 - k].
extern CellTable flashCells;

// Fills DitherMatrix, normalCells and flashCells, in that order. Tools that need only the tables
// (the overlay picture builder) call this alone.
void fillCellTables();

// fillCellTables, then loads the overlay picture
// (loadOverlayPicture); a missing picture is not an error here. Called once at start-up.
void buildCellTables();
