/*
 * Paints console cells into an image of one palette index per byte, leaving the colours themselves
 * to the separate table of RGB triples that is filled from the palette functions.
 */
#include "render/console_picture.h"

#include "cells/console_cell.h"
#include "cells/console_palette.h"
#include "assets/glyphs/console_glyphs.h"

namespace {

constexpr std::array<uint8_t, 16 * 3> paletteTriples()
{
    std::array<uint8_t, 16 * 3> triples{};
    for (int colour = 0; colour < 16; ++colour) {
        triples[3 * colour] = paletteRed(colour);
        triples[3 * colour + 1] = paletteGreen(colour);
        triples[3 * colour + 2] = paletteBlue(colour);
    }
    return triples;
}

}  // namespace

const std::array<uint8_t, 16 * 3> kConsolePalette = paletteTriples();

void drawConsolePicture(const uint32_t* cells, uint8_t* pixels)
{
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const ConsoleCell cell = cells[row * kScreenColumns + column];
            const uint32_t character = cellCharacter(cell);
            const auto foreground = static_cast<uint8_t>(cellForeground(cell));
            const auto background = static_cast<uint8_t>(cellBackground(cell));
            // The fallback to the space glyph also keeps the index below 256.
            const uint8_t* glyph = consoleGlyphs[character < 256 ? character : 32];
            for (int y = 0; y < kGlyphPixels; ++y) {
                uint8_t* out = pixels + (row * kGlyphPixels + y) * kPictureWidth + column * kGlyphPixels;
                // The glyph byte's highest bit is the leftmost pixel.
                for (int x = 0; x < kGlyphPixels; ++x) out[x] = (glyph[y] & (0x80 >> x)) ? foreground : background;
            }
        }
    }
}
