// The frame encoder: what a terminal ends up showing, and how few bytes it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cells/cell_tables.h"
#include "console/frame_encoder.h"
#include "tests/vt_screen.h"

namespace {

// Checks the byte stream that turns a grid of console cells into terminal output. A test fills the
// shared cell array, encodes it, and either inspects the bytes or feeds them to a simulated screen
// and reads back glyphs, colours, cursor and scroll count. An encoder remembers what it last sent,
// so the first call yields a full frame and later calls only the differences. Frames must
// therefore reach a screen in the order they were encoded.
char out[kMaxFrameBytes];
// Row-major with a stride of 80: row r, column c is at r * 80 + c. Contents outlive a test, so
// each test fills the array before its first encode.
uint32_t cells[kScreenCells];

std::string encode(FrameEncoder& encoder)
{
    // The returned length bounds the string, so an unchanged frame becomes an empty one.
    return std::string(out, encodeFrame(encoder, cells, out));
}

void fillPattern()
{
    // Characters repeat every 3 cells, foregrounds every 16 and backgrounds every 256. Cell 17,
    // for example, is a dark shade with foreground 1 on background 1.
    for (int i = 0; i < kScreenCells; ++i) {
        const ConsoleCell character = i % 3 == 0 ? kLightShade : i % 3 == 1 ? kMediumShade : kDarkShade;
        cells[i] = makeCell(character, static_cast<ConsoleCell>(i % 16), static_cast<ConsoleCell>((i / 16) % 16));
    }
}

TEST(FrameEncoder, FullFrameThenOnlyChangedCells)
{
    for (bool trueColour : {false, true}) {
        SCOPED_TRACE(trueColour);
        // A new encoder per mode, since one that had already sent this pattern would have nothing
        // left to send.
        FrameEncoder encoder;
        encoder.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Sgr16;
        VtScreen screen(50, 80);
        fillPattern();
        const std::string first = encode(encoder);
        screen.feed(first);
        // Lengths count UTF-8 bytes: nine shade glyphs of three bytes each make 27.
        EXPECT_EQ(screen.rowText(0).substr(0, 27), "░▒▓░▒▓░▒▓");
        EXPECT_EQ(screen.scrolls, 0);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
        EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
        // Nothing changed: nothing is sent.
        EXPECT_EQ(encode(encoder), "");
        cells[41 * 80 + 7] = makeCell('7', 15, 1);
        const std::string second = encode(encoder);
        EXPECT_LT(second.size(), 80u);
        // Terminal positions count from 1, so row 41, column 7 is addressed as 42;8.
        EXPECT_NE(second.find("\x1b[42;8H"), std::string::npos);
        screen.feed(second);
        EXPECT_EQ(screen.at(41, 7).ch, U'7');
        EXPECT_EQ(screen.at(41, 6).ch, U'▒');  // untouched neighbour
        // The text cursor is left where messages print.
        EXPECT_EQ(screen.row, 0);
        EXPECT_EQ(screen.column, 0);
    }
}

struct ColourCase {
    // Colours by console number, 0 to 15; the fields below hold what the simulated screen should
    // report for them.
    uint32_t fg, bg;
    // The 24-bit values carry 0x1000000, which keeps black (0x1000000) apart from colour index 0.
    int64_t sgrFg, sgrBg, rgbFg, rgbBg;
};

// Between columns 5 and 8 lie two unchanged cells, 6 bytes to write again against 7 for the jump
// ESC[11;9H. Between 8 and 40 lie 31 cells, 93 bytes, so there a jump is cheaper.
TEST(FrameEncoder, ShortRunsOfUnchangedCellsAreWrittenAgainInsteadOfAJump)
{
    FrameEncoder encoder;
    VtScreen screen(50, 80);
    for (uint32_t& cell : cells) cell = makeCell(kLightShade, 7, 0);
    screen.feed(encode(encoder));
    cells[10 * 80 + 5] = makeCell(kDarkShade, 7, 0);
    cells[10 * 80 + 8] = makeCell(kDarkShade, 7, 0);
    cells[10 * 80 + 40] = makeCell(kDarkShade, 7, 0);
    const std::string bytes = encode(encoder);
    EXPECT_NE(bytes.find("\x1b[11;6H"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[11;9H"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[11;41H"), std::string::npos);
    screen.feed(bytes);
    // Byte offsets again: columns 5 to 8 at three bytes a glyph.
    EXPECT_EQ(screen.rowText(10).substr(5 * 3, 4 * 3), "▓░░▓");
    EXPECT_EQ(screen.at(10, 40).ch, U'▓');
    EXPECT_EQ(screen.at(10, 9).ch, U'░');
}

TEST(FrameEncoder, ColoursIn16AndIn24Bits)
{
    // Console blue is SGR blue (34), console red SGR red (31); the bright half uses 90.. and 100...
    const ColourCase cases[] = {
        {1, 4, 4, 1, 0x1000000 | 0x0000A8, 0x1000000 | 0xA80000},
        {6, 3, 3, 6, 0x1000000 | 0xA85400, 0x1000000 | 0x00A8A8},
        {12, 9, 9, 12, 0x1000000 | 0xFC5454, 0x1000000 | 0x5454FC},
        {15, 0, 15, 0, 0x1000000 | 0xFCFCFC, 0x1000000 | 0x000000},
        {8, 14, 8, 11, 0x1000000 | 0x545454, 0x1000000 | 0xFCFC54},
    };
    // Console and SGR numbers swap the red and blue bits and keep the bright bit: 6 (110) becomes
    // 3 (011), and 12 (1100) becomes 9 (1001).
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fg << " on " << c.bg);
        for (bool trueColour : {false, true}) {
            FrameEncoder encoder;
            encoder.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Sgr16;
            VtScreen screen(50, 80);
            for (uint32_t& cell : cells) cell = makeCell(kDarkShade, c.fg, c.bg);
            // With one colour pair throughout, the second 'm' in the bytes has to belong to the
            // closing reset, three bytes after its ESC.
            const std::string bytes = encode(encoder);
            screen.feed(bytes);
            EXPECT_EQ(screen.at(10, 10).fg, trueColour ? c.rgbFg : c.sgrFg);
            EXPECT_EQ(screen.at(10, 10).bg, trueColour ? c.rgbBg : c.sgrBg);
            // One colour code for the whole frame.
            EXPECT_EQ(bytes.find("m", bytes.find("m") + 1), bytes.rfind("\x1b[0m") + 3);
        }
    }
}

TEST(FrameEncoder, ClipsToASmallerTerminal)
{
    FrameEncoder encoder;
    encoder.visibleRows = 24;
    encoder.visibleColumns = 60;
    VtScreen screen(24, 60);
    fillPattern();
    cells[0] = makeCell('A', 7, 0);
    screen.feed(encode(encoder));
    EXPECT_EQ(screen.scrolls, 0);
    EXPECT_EQ(screen.at(0, 0).ch, U'A');
    // The bottom right corner of the terminal. The index still uses the 80-column stride: 23 * 80
    // + 59 = 1899, divisible by 3, so a light shade.
    EXPECT_EQ(screen.at(23, 59).ch, (23 * 80 + 59) % 3 == 0 ? U'░' : (23 * 80 + 59) % 3 == 1 ? U'▒' : U'▓');
    // Cells outside the terminal change nothing on it.
    cells[30 * 80 + 70] = makeCell('B', 7, 0);
    EXPECT_EQ(encode(encoder), "");
}

// Sent raw, 27 would open an escape sequence and 13 would return the cursor to column 0. Each must
// arrive as a printable glyph, and 0 as a space.
TEST(FrameEncoder, ControlCharactersShowAsCodePageGlyphs)
{
    FrameEncoder encoder;
    VtScreen screen(50, 80);
    for (uint32_t& cell : cells) cell = makeCell(0, 7, 0);
    cells[1] = makeCell(1, 7, 0);
    cells[2] = makeCell(27, 7, 0);
    cells[3] = makeCell(13, 7, 0);
    screen.feed(encode(encoder));
    EXPECT_EQ(screen.rowText(0).substr(0, 1 + 3 + 3 + 3), " ☺←♪");
    EXPECT_EQ(screen.row, 0);
    EXPECT_EQ(screen.scrolls, 0);
}

struct PlaceCase {
    // Terminal size, then the expected zero-based position of the picture's top left corner.
    int rows, columns, top, left;
};

TEST(FrameEncoder, CentredInALargerTerminalWithTheCursorOnThePicture)
{
    // Odd margins round down at the top and left; a smaller size is not centred.
    const PlaceCase cases[] = {{50, 80, 0, 0}, {51, 81, 0, 0}, {60, 100, 5, 10}, {61, 83, 5, 1}, {24, 120, 0, 20}};
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        FrameEncoder encoder;
        // For 61 rows by 83 columns the margins are (61 - 50) / 2 = 5 and (83 - 80) / 2 = 1. With
        // 24 rows the top stays 0 instead of going negative.
        placeFrame(encoder, c.rows, c.columns);
        EXPECT_EQ(encoder.top, c.top);
        EXPECT_EQ(encoder.left, c.left);
        encoder.cursorColumn = 6;
        VtScreen screen(c.rows, c.columns);
        fillPattern();
        cells[0] = makeCell('A', 7, 0);
        cells[79] = makeCell('Z', 7, 0);
        screen.feed(encode(encoder));
        EXPECT_EQ(screen.at(c.top, c.left).ch, U'A');
        if (c.left + 80 <= c.columns) {
            EXPECT_EQ(screen.at(c.top, c.left + 79).ch, U'Z');
        }
        if (c.left > 0) {
            // A foreground of -1 means no colour was set there, so the margin was not painted.
            EXPECT_EQ(screen.at(c.top, c.left - 1).fg, -1);
        }
        EXPECT_EQ(screen.row, c.top);
        EXPECT_EQ(screen.column, c.left + 6);
        EXPECT_EQ(screen.scrolls, 0);
    }
}

TEST(FrameEncoder, Palette256AndPlain)
{
    FrameEncoder encoder;
    encoder.colourMode = ColourMode::Palette256;
    VtScreen screen(50, 80);
    for (uint32_t& cell : cells) cell = makeCell(kDarkShade, 6, 9);
    screen.feed(encode(encoder));
    // Index 130 is 16 + 36 * 3 + 6 * 1 + 0 in the 6 x 6 x 6 colour cube, near the 24-bit brown
    // 0xA85400.
    EXPECT_EQ(screen.at(20, 20).fg, kPalette256 | 130);
    EXPECT_EQ(screen.at(20, 20).bg, kPalette256 | 63);

    // Plain: no colour codes, and a change of colour alone sends nothing.
    FrameEncoder plain;
    plain.colourMode = ColourMode::Plain;
    // Encodes the dark shades left from the palette check above. The next fill keeps that
    // character and alters only colours, which is why it must send nothing.
    const std::string first = encode(plain);
    // Every SGR sequence is the reset at the end.
    for (size_t at = first.find('m'); at != std::string::npos; at = first.find('m', at + 1))
        EXPECT_EQ(first.compare(at - 3, 4, "\x1b[0m"), 0) << at;
    for (uint32_t& cell : cells) cell = makeCell(kDarkShade, 2, 4);
    EXPECT_EQ(encode(plain), "");
    cells[5] = makeCell(kLightShade, 2, 4);
    VtScreen plainScreen(50, 80);
    // The second encode holds just the changed cell, so the screen needs the first frame before
    // it.
    plainScreen.feed(first + encode(plain));
    EXPECT_EQ(plainScreen.at(0, 5).ch, U'░');
    EXPECT_EQ(plainScreen.at(0, 5).fg, -1);
}

TEST(FrameEncoder, AWidePictureDrawsEveryCellTwiceCentredAndClipped)
{
    // 160 x 50 fills the terminal; 200 x 60 centres it; 150 x 50 clips it to whole cells.
    const PlaceCase cases[] = {{50, 160, 0, 0}, {60, 200, 5, 20}, {50, 151, 0, 0}};
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        FrameEncoder encoder;
        // Set before placeFrame, whose margins depend on it: 200 columns leave (200 - 160) / 2 =
        // 20 on the left, not 60.
        encoder.cellWidth = 2;
        placeFrame(encoder, c.rows, c.columns);
        EXPECT_EQ(encoder.top, c.top);
        EXPECT_EQ(encoder.left, c.left);
        encoder.cursorColumn = 6;
        VtScreen screen(c.rows, c.columns);
        fillPattern();
        screen.feed(encode(encoder));
        // Whole cells only: 151 columns show 75 cells in 150 columns, and the last column stays
        // unpainted.
        const int shownCells = std::min(80, (c.columns - c.left) / 2);
        for (int r = 0; r < 50; ++r)
            for (int column = 0; column < shownCells; ++column) {
                const uint32_t cell = cells[r * 80 + column];
                for (int copy = 0; copy < 2; ++copy) {
                    const VtCell& shown = screen.at(c.top + r, c.left + 2 * column + copy);
                    const ConsoleCell character = cellCharacter(cell);
                    ASSERT_EQ(shown.ch, character == kLightShade ? U'░' : character == kMediumShade ? U'▒' : U'▓')
                        << r << "," << column << " copy " << copy;
                    // The low three bits are remapped to SGR order; the bright bit, 8, is added
                    // back unchanged.
                    ASSERT_EQ(shown.fg, int64_t(sgrColour(cellForeground(cell) & 7) + (cellForeground(cell) & 8)));
                }
            }
        if (shownCells * 2 < c.columns - c.left) {
            EXPECT_EQ(screen.at(0, c.columns - 1).fg, -1);  // no half cell
        }
        EXPECT_EQ(screen.row, c.top);
        EXPECT_EQ(screen.column, c.left + 6);  // messages: terminal columns from the picture's edge
        EXPECT_EQ(screen.scrolls, 0);
        // A changed cell: both its columns, a jump to the first.
        cells[41 * 80 + 7] = makeCell('7', 15, 1);
        const std::string second = encode(encoder);
        // Cell 7 starts at zero-based column left + 14, hence left + 15 in the one-based jump; row
        // 41 likewise becomes top + 42.
        EXPECT_NE(second.find("\x1b[" + std::to_string(c.top + 42) + ";" + std::to_string(c.left + 15) + "H"),
                  std::string::npos);
        screen.feed(second);
        EXPECT_EQ(screen.at(c.top + 41, c.left + 14).ch, U'7');
        EXPECT_EQ(screen.at(c.top + 41, c.left + 15).ch, U'7');
        EXPECT_NE(screen.at(c.top + 41, c.left + 16).ch, U'7');
    }
}

TEST(FrameEncoder, WithoutSynchronizedUpdateTheSameBytesUnwrapped)
{
    fillPattern();
    // Two encoders, because each keeps its own record of what was sent; sharing one would leave
    // the second call empty.
    FrameEncoder wrapped;
    FrameEncoder bare;
    bare.synchronizedUpdate = false;
    // Frame 0 compares a full picture, frame 1 a single changed cell.
    for (int frame = 0; frame < 2; ++frame) {
        if (frame == 1) cells[100] = makeCell('x', 3, 5);
        const std::string withWrap = encode(wrapped);
        const std::string without = encode(bare);
        EXPECT_EQ(without.find("2026"), std::string::npos);
        EXPECT_EQ("\x1b[?2026h" + without + "\x1b[?2026l", withWrap);
    }
    EXPECT_EQ(encode(bare), "");
}

// Without colour codes the glyph's ink is the terminal's own dark text colour, so coverage is
// reversed: blanks become full blocks, light and dark shades trade places, and medium shades and
// letters stay.
TEST(FrameEncoder, PlainOnALightBackgroundTurnsTheShadesRound)
{
    FrameEncoder encoder;
    encoder.colourMode = ColourMode::Plain;
    encoder.lightBackground = true;
    const ConsoleCell characters[] = {' ', 0, kLightShade, kMediumShade, kDarkShade, 'A'};
    // Paired by index with the characters above; both space and 0 count as blank.
    const char32_t shown[] = {U'█', U'█', U'▓', U'▒', U'░', U'A'};
    for (int i = 0; i < kScreenCells; ++i) cells[i] = makeCell(characters[i % 6], 7, 0);
    VtScreen screen(50, 80);
    screen.feed(encode(encoder));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(screen.at(0, i).ch, shown[i % 6]) << i;
    // Colours in a light terminal are left alone.
    FrameEncoder coloured;
    // Same cells and flag, but in a colour mode, so the light shade in column 2 keeps its glyph.
    coloured.lightBackground = true;
    VtScreen colouredScreen(50, 80);
    colouredScreen.feed(encode(coloured));
    EXPECT_EQ(colouredScreen.at(0, 2).ch, U'░');
}

}  // namespace
