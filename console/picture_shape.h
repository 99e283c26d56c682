// How wide a picture cell is drawn. The film is made for square cells (8 x 8 pixels, a picture
// 1.6 times as wide as tall); a usual terminal cell is about twice as tall as wide, so there each
// picture cell is drawn two columns wide (the same character twice) where the terminal has room
// for 160 x 50 cells. Pure: the terminal's size and cell shape are read in terminal.cpp.
#pragma once

// What VANTREL_PICTURE asks for.
enum class PictureWidth {
    Automatic,  // unset or empty: from the room and the cell shape
    Narrow,     // "narrow": one column a cell, as on a terminal of square cells
    Wide,       // "wide": two columns a cell, clipped when the terminal has no room
};

/// Reads VANTREL_PICTURE's value (null when unset). understood is false for a value that is
/// neither empty, "wide" nor "narrow"; that value gives Automatic.
PictureWidth readPictureWidth(const char* value, bool& understood);

/// Terminal columns per picture cell, 1 or 2. Automatic gives 2 when the terminal has at least
/// 160 columns and 50 rows and its cells are at least 1.41 (the square root of 2, halfway
/// between square and double height on a log scale) times as tall as wide; a cell of unknown
/// shape (a pixel size of 0) counts as a usual one.
int columnsPerPictureCell(PictureWidth choice, int rows, int columns, int cellWidthPixels, int cellHeightPixels);
