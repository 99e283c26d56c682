/*
 * Parses the width setting, then weighs it against the terminal's room and cell shape, keeping no
 * state between calls.
 */
#include "console/picture_shape.h"

#include <cstring>

#include "cells/screen.h"

PictureWidth readPictureWidth(const char* value, bool& understood)
{
    understood = true;
    if (value == nullptr || value[0] == '\0') return PictureWidth::Automatic;
    if (std::strcmp(value, "wide") == 0) return PictureWidth::Wide;
    if (std::strcmp(value, "narrow") == 0) return PictureWidth::Narrow;
    understood = false;
    return PictureWidth::Automatic;
}

int columnsPerPictureCell(PictureWidth choice, int rows, int columns, int cellWidthPixels, int cellHeightPixels)
{
    if (choice != PictureWidth::Automatic) return choice == PictureWidth::Wide ? 2 : 1;
    if (rows < kScreenRows || columns < 2 * kScreenColumns) return 1;
    if (cellWidthPixels <= 0 || cellHeightPixels <= 0) return 2;
    // Widened before squaring, because large pixel sizes could overflow int.
    const long long w = cellWidthPixels;
    const long long h = cellHeightPixels;
    // Compares squares to test h / w against the square root of 2 without rounding: 10 x 20 gives
    // 400 >= 200, so 2; 10 x 14 gives 196 < 200, so 1.
    return h * h >= 2 * w * w ? 2 : 1;
}
