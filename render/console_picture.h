// Console-look pictures of a frame of console cells: 8 x 8 pixels per cell in the sixteen
// colours of the text-mode palette.
#pragma once

#include <array>
#include <cstdint>

#include "cells/screen.h"

constexpr int kGlyphPixels = 8;
constexpr int kPictureWidth = kScreenColumns * kGlyphPixels;  // 640
constexpr int kPictureHeight = kScreenRows * kGlyphPixels;  // 400

// The text-mode palette, console colour order (1 blue, 4 red), as 16 RGB triples.
extern const std::array<uint8_t, 16 * 3> kConsolePalette;

// Draws the 80 x 50 console cells (row 0 at the top) as kPictureWidth x kPictureHeight palette
// indices: each cell's glyph in its foreground colour on its background colour. A character
// outside code page 437 (above 255) shows as a blank.
void drawConsolePicture(const uint32_t* cells, uint8_t* pixels);
