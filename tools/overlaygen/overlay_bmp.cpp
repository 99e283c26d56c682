#include "overlay_bmp.h"

namespace {

// The sixteen console colours as the terminal shows them.
constexpr RgbColour kConsolePalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xA8}, {0x00, 0xA8, 0x00}, {0x00, 0xA8, 0xA8},
    {0xA8, 0x00, 0x00}, {0xA8, 0x00, 0xA8}, {0xA8, 0x54, 0x00}, {0xA8, 0xA8, 0xA8},
    {0x54, 0x54, 0x54}, {0x54, 0x54, 0xFC}, {0x54, 0xFC, 0x54}, {0x54, 0xFC, 0xFC},
    {0xFC, 0x54, 0x54}, {0xFC, 0x54, 0xFC}, {0xFC, 0xFC, 0x54}, {0xFC, 0xFC, 0xFC},
};

// Console colour per ramp step and cell colour: black, dark, bright, near white, white.
constexpr int kColourRamp[5][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 9, 10, 11, 12, 13, 14, 15},
    {7, 11, 15, 15, 14, 15, 15, 15},
    {15, 15, 15, 15, 15, 15, 15, 15},
};

// A dim slate that no cell shows, so transparent pixels stand apart in a viewer.
constexpr RgbColour kTransparentColour = {0x20, 0x28, 0x30};

constexpr uint32_t kPixelOffset = 14 + 40 + 256 * 4;
constexpr uint32_t kPixelBytes = kPictureRows * kPictureColumns;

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
    const int level = index / 8;
    const int colour = index % 8;
    const int group = level / 4;
    const int coveredQuarters = level % 4;  // blank, light, medium, dark shade
    const RgbColour background = kConsolePalette[kColourRamp[group][colour]];
    const RgbColour foreground = kConsolePalette[kColourRamp[group + 1][colour]];
    return {mixChannel(background.red, foreground.red, coveredQuarters),
            mixChannel(background.green, foreground.green, coveredQuarters),
            mixChannel(background.blue, foreground.blue, coveredQuarters)};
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
