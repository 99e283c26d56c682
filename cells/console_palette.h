// The sixteen console colours as a terminal or a picture shows them: the standard text-mode
// palette, 0xRRGGBB, indexed by console colour (1 blue, 2 green, 4 red, 8 bright).
#pragma once

#include <cstdint>

constexpr uint32_t consolePalette[16] = {
    0x000000, 0x0000A8, 0x00A800, 0x00A8A8, 0xA80000, 0xA800A8, 0xA85400, 0xA8A8A8,
    0x545454, 0x5454FC, 0x54FC54, 0x54FCFC, 0xFC5454, 0xFC54FC, 0xFCFC54, 0xFCFCFC,
};

constexpr uint8_t paletteRed(int colour) { return static_cast<uint8_t>(consolePalette[colour] >> 16); }
constexpr uint8_t paletteGreen(int colour) { return static_cast<uint8_t>(consolePalette[colour] >> 8); }
constexpr uint8_t paletteBlue(int colour) { return static_cast<uint8_t>(consolePalette[colour]); }
