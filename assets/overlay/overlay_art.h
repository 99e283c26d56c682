// Text art for the overlay picture: a readable text form of the 80 x 256 picture whose pixels are
// cell-table indices (level * 8 + colour) or transparent.
//
// An art file holds lines of four kinds; blank lines are ignored:
//   # comment            a '#' in the first column
//   key C LEVEL COLOUR   character C (the fifth character of the line, may be a space) stands for
//                        the cell index LEVEL * 8 + COLOUR (level 0..15, colour 0..7)
//   key C clear          character C stands for a transparent pixel
//                        (either key line may end in a note after a '#')
//   rows FIRST-LAST      the picture rows (0..255, top first) that the art lines below fill
//   |........|           one picture row: exactly 80 key characters between two bars
// Keys hold for the rest of the file and cannot be redefined; a picture row is drawn only once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cells/overlay_picture.h"

constexpr int kPictureRows = kOverlayRows;
constexpr int kPictureColumns = kOverlayColumns;
// The pixel value of a transparent cell.
constexpr uint8_t kTransparentPixel = 255;

struct OverlayCanvas {
    uint8_t pixels[kPictureRows][kPictureColumns];  // row 0 at the top
    bool rowDrawn[kPictureRows];
};

// Sets every pixel transparent and marks every row undrawn.
void clearCanvas(OverlayCanvas& canvas);

// Draws the art in text onto the canvas. Returns an empty string on success, otherwise a message
// "line N: what is wrong" (the canvas may then hold part of the art).
std::string drawOverlayArt(std::string_view text, OverlayCanvas& canvas);
