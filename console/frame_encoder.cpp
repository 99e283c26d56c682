#include "console/frame_encoder.h"

#include <algorithm>
#include <cstring>

#include "cells/console_cell.h"
#include "cells/console_palette.h"
#include "console/cp437.h"

namespace {

struct Output {
    char* at;
    int top = 0;
    int left = 0;
    int cellWidth = 1;

    void text(const char* s)
    {
        const size_t n = std::strlen(s);
        std::memcpy(at, s, n);
        at += n;
    }
    void bytes(const char* s, size_t n)
    {
        std::memcpy(at, s, n);
        at += n;
    }
    void number(uint32_t value)
    {
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) *at++ = digits[--count];
    }
    // To the frame's cell at row, column.
    void moveTo(int row, int column) { moveToTerminal(top + row, left + column * cellWidth); }
    // To the terminal's cell at row, column.
    void moveToTerminal(int row, int column)
    {
        text("\x1b[");
        number(static_cast<uint32_t>(row + 1));
        *at++ = ';';
        number(static_cast<uint32_t>(column + 1));
        *at++ = 'H';
    }
    // One colour parameter (no separators): base 30 for the foreground, 40 for the background.
    void colour(uint32_t colour, uint32_t base, ColourMode mode)
    {
        if (mode == ColourMode::Palette256) {
            number(base + 8);
            text(";5;");
            number(nearest256Entry(colour));
        } else if (mode == ColourMode::TrueColour) {
            const uint32_t rgb = consolePalette[colour];
            number(base + 8);
            text(";2;");
            number(rgb >> 16);
            *at++ = ';';
            number((rgb >> 8) & 0xFF);
            *at++ = ';';
            number(rgb & 0xFF);
        } else {
            number((colour & 8 ? base + 60 : base) + sgrColour(colour & 7));
        }
    }
};

int digits(int value)
{
    int count = 1;
    for (; value >= 10; value /= 10) ++count;
    return count;
}

// The character a cell shows: as it is, or on a light background without colours, its shade
// turned round (blank and full block, light and dark shade).
uint8_t shownCharacter(uint32_t cell, bool turnShades)
{
    const uint8_t character = static_cast<uint8_t>(cellCharacter(cell));
    if (!turnShades) return character;
    switch (character) {
    case 0:
    case ' ': return 219;
    case 176: return 178;
    case 178: return 176;
    case 219: return ' ';
    default: return character;
    }
}

void glyph(Output& o, uint8_t character)
{
    uint8_t length = 0;
    const char* bytes = cp437Utf8(character, length);
    for (int copy = 0; copy < o.cellWidth; ++copy) o.bytes(bytes, length);
}

// Moves the cursor over a short run of unchanged cells by writing them again, where that is
// shorter than a cursor jump and needs no colour change. Returns false when a jump is better.
bool rewriteGap(Output& o, const uint32_t* cells, int row, int cursorRow, int cursorColumn, int column,
                int foreground, int background, bool plain, bool turnShades)
{
    if (row != cursorRow || cursorColumn < 0 || column - cursorColumn > 4) return false;
    const int jumpBytes = 4 + digits(o.top + row + 1) + digits(o.left + column * o.cellWidth + 1);
    int gapBytes = 0;
    for (int c = cursorColumn; c < column; ++c) {
        const uint32_t cell = cells[row * kScreenColumns + c];
        const uint8_t character = static_cast<uint8_t>(cellCharacter(cell));
        const bool blank = character == ' ' || character == 0;
        if (!plain && ((!blank && static_cast<int>(cellForeground(cell)) != foreground) ||
                       static_cast<int>(cellBackground(cell)) != background))
            return false;
        uint8_t length = 0;
        cp437Utf8(shownCharacter(cell, turnShades), length);
        gapBytes += length * o.cellWidth;
    }
    if (gapBytes >= jumpBytes) return false;
    for (int c = cursorColumn; c < column; ++c) glyph(o, shownCharacter(cells[row * kScreenColumns + c], turnShades));
    return true;
}

}  // namespace

void placeFrame(FrameEncoder& encoder, int rows, int columns)
{
    encoder.visibleRows = rows;
    encoder.visibleColumns = columns;
    const int width = kScreenColumns * encoder.cellWidth;
    encoder.top = rows > kScreenRows ? (rows - kScreenRows) / 2 : 0;
    encoder.left = columns > width ? (columns - width) / 2 : 0;
}

uint32_t sgrColour(uint32_t colour)
{
    return (colour & 2) | (colour & 1) << 2 | (colour & 4) >> 2;
}

size_t encodeFrame(FrameEncoder& encoder, const uint32_t* cells, char* out)
{
    const int rows = std::clamp(encoder.visibleRows - encoder.top, 0, kScreenRows);
    const int columns = std::clamp((encoder.visibleColumns - encoder.left) / encoder.cellWidth, 0, kScreenColumns);
    // Without colours only the characters count.
    const bool plain = encoder.colourMode == ColourMode::Plain;
    const bool turnShades = plain && encoder.lightBackground;
    const uint32_t shownMask = plain ? 0xFFFFu : 0xFFFFFFFFu;
    Output o{out, encoder.top, encoder.left, encoder.cellWidth};
    if (encoder.synchronizedUpdate) o.text("\x1b[?2026h");
    const char* const bodyStart = o.at;
    if (encoder.clearFirst) {
        o.text("\x1b[0m\x1b[2J");
        encoder.clearFirst = false;
        encoder.shownValid = false;
    }
    int cursorRow = -1;
    int cursorColumn = -1;
    int foreground = -1;
    int background = -1;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * kScreenColumns + column;
            const uint32_t cell = cells[index];
            if (encoder.shownValid && encoder.shown[index] == (cell & shownMask)) continue;
            encoder.shown[index] = cell & shownMask;
            if (row != cursorRow || column != cursorColumn) {
                if (!rewriteGap(o, cells, row, cursorRow, cursorColumn, column, foreground, background, plain,
                                turnShades))
                    o.moveTo(row, column);
            }
            const int bg = static_cast<int>(cellBackground(cell));
            // A blank shows no foreground: keep whichever is set.
            const uint8_t character = static_cast<uint8_t>(cellCharacter(cell));
            const bool blank = (character == ' ' || character == 0) && foreground >= 0;
            const int fg = blank ? foreground : static_cast<int>(cellForeground(cell));
            if (!plain && (fg != foreground || bg != background)) {
                o.text("\x1b[");
                if (fg != foreground) o.colour(static_cast<uint32_t>(fg), 30, encoder.colourMode);
                if (fg != foreground && bg != background) *o.at++ = ';';
                if (bg != background) o.colour(static_cast<uint32_t>(bg), 40, encoder.colourMode);
                *o.at++ = 'm';
                foreground = fg;
                background = bg;
            }
            glyph(o, shownCharacter(cell, turnShades));
            cursorRow = row;
            // At the last column the cursor stays put (no autowrap): the next cell needs a move.
            cursorColumn = encoder.left + (column + 1) * encoder.cellWidth < encoder.visibleColumns ? column + 1 : -1;
        }
    }
    // Cells outside a small terminal are not tracked; a change of size or place gets clearFirst.
    encoder.shownValid = true;
    if (o.at == bodyStart) return 0;
    o.text("\x1b[0m");
    o.moveToTerminal(encoder.top + encoder.cursorRow, encoder.left + encoder.cursorColumn);
    if (encoder.synchronizedUpdate) o.text("\x1b[?2026l");
    return static_cast<size_t>(o.at - out);
}
