#include "console/frame_encoder.h"

#include <cstring>

#include "cells/console_cell.h"
#include "cells/console_palette.h"
#include "console/cp437.h"

namespace {

struct Output {
    char* at;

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
    void moveTo(int row, int column)
    {
        text("\x1b[");
        number(static_cast<uint32_t>(row + 1));
        *at++ = ';';
        number(static_cast<uint32_t>(column + 1));
        *at++ = 'H';
    }
    // One colour parameter (no separators): base 30 for the foreground, 40 for the background.
    void colour(uint32_t colour, uint32_t base, bool trueColour)
    {
        if (trueColour) {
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

int digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// Moves the cursor over a short run of unchanged cells by writing them again, where that is
// shorter than a cursor jump and needs no colour change. Returns false when a jump is better.
bool rewriteGap(Output& o, const uint32_t* cells, int row, int cursorRow, int cursorColumn, int column,
                int foreground, int background)
{
    if (row != cursorRow || cursorColumn < 0 || column - cursorColumn > 4) return false;
    const int jumpBytes = 4 + digits(row + 1) + digits(column + 1);
    int gapBytes = 0;
    for (int c = cursorColumn; c < column; ++c) {
        const uint32_t cell = cells[row * kScreenColumns + c];
        const uint8_t character = static_cast<uint8_t>(cellCharacter(cell));
        const bool blank = character == ' ' || character == 0;
        if ((!blank && static_cast<int>(cellForeground(cell)) != foreground) ||
            static_cast<int>(cellBackground(cell)) != background)
            return false;
        uint8_t length = 0;
        cp437Utf8(static_cast<uint8_t>(cellCharacter(cell)), length);
        gapBytes += length;
    }
    if (gapBytes >= jumpBytes) return false;
    for (int c = cursorColumn; c < column; ++c) {
        uint8_t length = 0;
        const char* glyph = cp437Utf8(static_cast<uint8_t>(cellCharacter(cells[row * kScreenColumns + c])), length);
        o.bytes(glyph, length);
    }
    return true;
}

}  // namespace

uint32_t sgrColour(uint32_t colour)
{
    return (colour & 2) | (colour & 1) << 2 | (colour & 4) >> 2;
}

size_t encodeFrame(FrameEncoder& encoder, const uint32_t* cells, char* out)
{
    const int rows = encoder.visibleRows < kScreenRows ? encoder.visibleRows : kScreenRows;
    const int columns = encoder.visibleColumns < kScreenColumns ? encoder.visibleColumns : kScreenColumns;
    Output o{out};
    o.text("\x1b[?2026h");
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
            if (encoder.shownValid && encoder.shown[index] == cell) continue;
            encoder.shown[index] = cell;
            if (row != cursorRow || column != cursorColumn) {
                if (!rewriteGap(o, cells, row, cursorRow, cursorColumn, column, foreground, background))
                    o.moveTo(row, column);
            }
            const int bg = static_cast<int>(cellBackground(cell));
            // A blank shows no foreground: keep whichever is set.
            const uint8_t character = static_cast<uint8_t>(cellCharacter(cell));
            const bool blank = (character == ' ' || character == 0) && foreground >= 0;
            const int fg = blank ? foreground : static_cast<int>(cellForeground(cell));
            if (fg != foreground || bg != background) {
                o.text("\x1b[");
                if (fg != foreground) o.colour(static_cast<uint32_t>(fg), 30, encoder.trueColour);
                if (fg != foreground && bg != background) *o.at++ = ';';
                if (bg != background) o.colour(static_cast<uint32_t>(bg), 40, encoder.trueColour);
                *o.at++ = 'm';
                foreground = fg;
                background = bg;
            }
            uint8_t length = 0;
            const char* glyph = cp437Utf8(static_cast<uint8_t>(cellCharacter(cell)), length);
            o.bytes(glyph, length);
            cursorRow = row;
            // At the last column the cursor stays put (no autowrap): the next cell needs a move.
            cursorColumn = column + 1 < encoder.visibleColumns ? column + 1 : -1;
        }
    }
    // Cells outside a small terminal are not tracked; a larger terminal gets clearFirst.
    encoder.shownValid = true;
    if (o.at == bodyStart) return 0;
    o.text("\x1b[0m");
    o.moveTo(encoder.cursorRow, encoder.cursorColumn);
    o.text("\x1b[?2026l");
    return static_cast<size_t>(o.at - out);
}
