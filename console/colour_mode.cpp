/*
 * Colour choice is a chain of tests on the given TerminalFacts, where the first match wins and
 * nothing is stored. The nearest entries come from a brute-force search over the 256-colour set,
 * run at compile time into a 16-entry table. At run time a lookup is therefore a single array
 * read.
 */
#include "console/colour_mode.h"

#include <cstring>

#include "cells/console_palette.h"

namespace {

bool isSetAndNonEmpty(const char* value) { return value != nullptr && value[0] != '\0'; }

bool equals(const char* value, const char* text) { return value != nullptr && std::strcmp(value, text) == 0; }

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

constexpr uint32_t rgb(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
}

constexpr uint32_t standardEntry(int entry)
{
    if (entry < 16) return consolePalette[entry];
    if (entry < 232) {
        // The offset is 36 * red + 6 * green + blue in cube steps: entry 208 gives n = 192, steps
        // 5, 2, 0, so 0xFF8700.
        const int n = entry - 16;
        return rgb(kCubeLevels[n / 36], kCubeLevels[n / 6 % 6], kCubeLevels[n % 6]);
    }
    const int grey = 8 + 10 * (entry - 232);
    return rgb(grey, grey, grey);
}

constexpr int squaredDistance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Channels are widened to int so that the difference can go negative; the sum is at most 3
        // * 255 * 255 = 195075.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

constexpr uint8_t nearestEntry(uint32_t target)
{
    int best = 16;
    for (int entry = 17; entry < 256; ++entry)
        if (squaredDistance(standardEntry(entry), target) < squaredDistance(standardEntry(best), target)) best = entry;
    return static_cast<uint8_t>(best);
}

struct NearestTable {
    uint8_t entry[16];
};

constexpr NearestTable buildNearestTable()
{
    NearestTable table{};
    for (int colour = 0; colour < 16; ++colour) table.entry[colour] = nearestEntry(consolePalette[colour]);
    return table;
}

constexpr NearestTable kNearest = buildNearestTable();

}  // namespace

bool isGnuScreen(const TerminalFacts& facts)
{
    return facts.term != nullptr && std::strncmp(facts.term, "screen", 6) == 0 && !isSetAndNonEmpty(facts.tmux);
}

ColourMode chooseColourMode(const TerminalFacts& facts)
{
    if (isSetAndNonEmpty(facts.noColor)) return ColourMode::Plain;
    const bool saysTrueColour = equals(facts.colorTerm, "truecolor") || equals(facts.colorTerm, "24bit") ||
                                (facts.terminfoFound && facts.directColour);
    // GNU screen falls through to the colour count, so COLORTERM=truecolor with 256 terminfo
    // colours still gives Palette256 there.
    if (saysTrueColour && !isGnuScreen(facts)) return ColourMode::TrueColour;
    if (facts.terminfoFound && facts.colours >= 256) return ColourMode::Palette256;
    return ColourMode::Sgr16;
}

const char* framesRefusedReason(const TerminalFacts& facts)
{
    if (equals(facts.term, "dumb")) return "is a dumb terminal";
    // cursorAddressing is also false when no terminfo entry was found, so terminfoFound has to be
    // tested with it.
    if (facts.terminfoFound && !facts.cursorAddressing) return "has no cursor addressing";
    return nullptr;
}

uint32_t standard256Rgb(int entry) { return standardEntry(entry & 0xFF); }

// The mask keeps the index inside the table: 16 wraps to 0.
uint8_t nearest256Entry(uint32_t colour) { return kNearest.entry[colour & 15]; }
