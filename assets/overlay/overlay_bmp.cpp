#include "assets/overlay/overlay_bmp.h"

#include "cells/cell_tables.h"
#include "cells/console_palette.h"

namespace {

// A dim slate that no cell shows, so transparent pixels stand apart in a viewer.
constexpr RgbColour kTransparentColour = {0x20, 0x28, 0x30};

constexpr uint32_t kPixelOffset = 14 + 40 + 256 * 4;
constexpr uint32_t kPixelBytes = kPictureRows * kPictureColumns;

// How much of a cell its character covers, in quarters: blank, light, medium, dark shade.
int shadeQuarters(uint32_t character)
{
    switch (character) {
    case kLightShade: return 1;
    case kMediumShade: return 2;
    case kDarkShade: return 3;
    default: return 0;
    }
}

uint8_t mixChannel(uint8_t background, uint8_t foreground, int quarters)
{
    return static_cast<uint8_t>((background * (4 - quarters) + foreground * quarters + 2) / 4);
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

RgbColour cellColour(int index)
{
    if (index < 0 || index >= 128)
        return kTransparentColour;
    const ConsoleCell cell = normalCells[index];
    const int foreground = static_cast<int>(cellForeground(cell));
    const int background = static_cast<int>(cellBackground(cell));
    const int coveredQuarters = shadeQuarters(cellCharacter(cell));
    return {mixChannel(paletteRed(background), paletteRed(foreground), coveredQuarters),
            mixChannel(paletteGreen(background), paletteGreen(foreground), coveredQuarters),
            mixChannel(paletteBlue(background), paletteBlue(foreground), coveredQuarters)};
}

std::vector<uint8_t> encodeOverlayBmp(const OverlayCanvas& canvas)
{
    std::vector<uint8_t> out;
    out.reserve(kPixelOffset + kPixelBytes);
    // File header.
    out.push_back('B');
    out.push_back('M');
    put32(out, kPixelOffset + kPixelBytes);
    put32(out, 0);
    put32(out, kPixelOffset);
    // Information header: positive height, so the rows are stored bottom-up.
    put32(out, 40);
    put32(out, kPictureColumns);
    put32(out, kPictureRows);
    put16(out, 1);     // planes
    put16(out, 8);     // bits per pixel
    put32(out, 0);     // no compression
    put32(out, kPixelBytes);
    put32(out, 2835);  // 72 dots per inch, both ways
    put32(out, 2835);
    put32(out, 256);   // palette entries
    put32(out, 0);
    for (int index = 0; index < 256; ++index) {
        const RgbColour colour = cellColour(index);
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
    // 80 bytes a row need no padding to a multiple of four.
    for (int row = kPictureRows - 1; row >= 0; --row)
        out.insert(out.end(), canvas.pixels[row], canvas.pixels[row] + kPictureColumns);
    return out;
}
