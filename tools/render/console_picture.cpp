/*
 * Expands an 80 by 50 grid of packed character cells into one byte per pixel, a colour number from
 * 0 to 15 that indexes the triples of kConsolePalette.
 */
#include "tools/render/console_picture.h"

#include "tools/render/console_glyphs.h"

const uint8_t kConsolePalette[16 * 3] = {
    0x00, 0x00, 0x00,  0x00, 0x00, 0xA8,  0x00, 0xA8, 0x00,  0x00, 0xA8, 0xA8,
    0xA8, 0x00, 0x00,  0xA8, 0x00, 0xA8,  0xA8, 0x54, 0x00,  0xA8, 0xA8, 0xA8,
    0x54, 0x54, 0x54,  0x54, 0x54, 0xFC,  0x54, 0xFC, 0x54,  0x54, 0xFC, 0xFC,
    0xFC, 0x54, 0x54,  0xFC, 0x54, 0xFC,  0xFC, 0xFC, 0x54,  0xFC, 0xFC, 0xFC,
};

void drawConsolePicture(const uint32_t* cells, uint8_t* pixels)
{
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint32_t cell = cells[row * 80 + column];
            uint32_t character = cell & 0xFFFF;
            // Cell 0x1F0041 is character 0x41 in colour 15 on colour 1.
            uint8_t foreground = uint8_t((cell >> 16) & 15);
            uint8_t background = uint8_t((cell >> 20) & 15);
            // Codes from 256 up fall back to glyph 32, which bounds the index.
            const uint8_t* glyph = consoleGlyphs[character < 256 ? character : 32];
            for (int y = 0; y < kGlyphPixels; ++y) {
                uint8_t* out = pixels + (row * kGlyphPixels + y) * kPictureWidth + column * kGlyphPixels;
                // The top bit of a glyph row is its leftmost pixel.
                for (int x = 0; x < kGlyphPixels; ++x) out[x] = (glyph[y] & (0x80 >> x)) ? foreground : background;
            }
        }
    }
}
