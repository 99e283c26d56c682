// One console character cell: the code-page-437 character in bits 0..15, the foreground colour
// (0..15) in bits 16..19, the background colour in bits 20..23. Frames of cells are plain words,
// so that the cell mapping can turn a frame of ShadeValues into cells in place.
#pragma once

#include <cstdint>

using ConsoleCell = uint32_t;

constexpr ConsoleCell makeCell(ConsoleCell character, ConsoleCell foreground, ConsoleCell background)
{
    return character | foreground << 16 | background << 20;
}

constexpr uint32_t cellCharacter(ConsoleCell cell) { return cell & 0xFFFF; }
constexpr uint32_t cellForeground(ConsoleCell cell) { return (cell >> 16) & 15; }
constexpr uint32_t cellBackground(ConsoleCell cell) { return (cell >> 20) & 15; }

// The attribute byte of a cell: background in the high nibble, foreground in the low nibble.
constexpr uint32_t cellAttribute(ConsoleCell cell) { return (cell >> 16) & 0xFF; }

// A character with the colours of an attribute byte.
constexpr ConsoleCell cellWithAttribute(ConsoleCell character, uint32_t attribute) { return character | attribute << 16; }
