/*
 * Checks the last steps of a console frame: mapCells turns shaded values into console cells in
 * place, applyOverlays paints picture blocks over them, and drawFrameRate writes a readout into
 * the top left. The tests fill a whole frame with one value, run a step and compare cells with
 * normalCells or makeCell, so the cell tables have to be built first. The overlay tests also share
 * the global OverlayPicture, and the readout tests pass an FpsRing from frame to frame to carry
 * the timing history.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cells/cell_mapping.h"
#include "cells/overlay_picture.h"

namespace {

// A value no cell table holds, to see which cells a step left alone.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// Packs a value as mapCells reads it: the colour, 0 to 7, in the low three bits and the intensity
// above them. An intensity step of 64 is one level, so 960 is level 15, the highest.
constexpr uint32_t shade(uint32_t intensity, uint32_t colour) { return intensity * 8 + colour; }

class CellMapping : public ::testing::Test {
protected:
    // Runs once per suite, including the derived Overlays suite. The frame, in contrast, is new
    // for each test because the framework constructs a new fixture object.
    static void SetUpTestSuite() { buildCellTables(); }
    // Exactly one frame long, so that the sanitizer sees any write past its last cell.
    std::vector<uint32_t> frame = std::vector<uint32_t>(kScreenCells, kUntouched);

    void fill(uint32_t value) { std::fill(frame.begin(), frame.end(), value); }
};

TEST_F(CellMapping, DarkestAndBrightestValuesGiveTheSameCellEverywhere)
{
    fill(0);
    mapCells(frame.data(), 0);
    for (int i = 0; i < kScreenCells; ++i)
        ASSERT_EQ(frame[i], makeCell(32, 0, 0)) << "cell " << i;

    // 960 is 15 * 64 with no remainder, so the dither has nothing to spread and the whole frame
    // gets one cell.
    fill(shade(960, 3));
    mapCells(frame.data(), 0);
    for (int i = 0; i < kScreenCells; ++i)
        ASSERT_EQ(frame[i], makeCell(178, 0xF, 0xF)) << "cell " << i;
}

TEST_F(CellMapping, FlashMapsDarknessToTheBrightestCellOfTheOppositeColour)
{
    // A second argument of 1 selects the reversed table. Colour 2 at intensity 0 gives cell 125,
    // which is level 15 with colour 5.
    for (uint32_t colour = 0; colour < 8; ++colour) {
        fill(shade(0, colour));
        mapCells(frame.data(), 1);
        for (int i = 0; i < kScreenCells; ++i)
            ASSERT_EQ(frame[i], normalCells[127 - colour]) << "colour " << colour << " cell " << i;
    }
}

TEST_F(CellMapping, ValuesBeyondFullIntensityStayInsideTheTable)
{
    // 5000 / 64 is 78, far above level 15. The level has to be capped while the colour stays 2,
    // giving index 122.
    fill(shade(5000, 2));
    mapCells(frame.data(), 0);
    for (int i = 0; i < kScreenCells; ++i)
        ASSERT_EQ(frame[i], normalCells[15 * 8 + 2]) << "cell " << i;
}

// An intensity of 64 k + m lifts exactly m of the 64 cells of every whole 8 x 8 tile to level k + 1.
TEST_F(CellMapping, DitherSpreadsIntensityOverEachTile)
{
    struct Case {
        uint32_t intensity, colour, lowerLevel, raisedCells;
    };
    // The intensities split into level and remainder: 32 is 0 * 64 + 32, 453 is 7 * 64 + 5, 959 is
    // 14 * 64 + 63, the last step before full brightness, and 128 is exactly level 2, so no cell
    // is lifted.
    constexpr Case kCases[] = {{32, 1, 0, 32}, {64 * 7 + 5, 6, 7, 5}, {64 * 14 + 63, 0, 14, 63}, {128, 4, 2, 0}};
    for (const Case& c : kCases) {
        fill(shade(c.intensity, c.colour));
        mapCells(frame.data(), 0);
        // A partial tile at the bottom is skipped, since the exact count holds only for whole
        // tiles. The column loop has no such limit and relies on kScreenColumns being a multiple
        // of 8.
        for (int tileRow = 0; tileRow + 8 <= kScreenRows; tileRow += 8) {
            for (int tileColumn = 0; tileColumn < kScreenColumns; tileColumn += 8) {
                uint32_t raised = 0;
                for (int r = 0; r < 8; ++r) {
                    for (int col = 0; col < 8; ++col) {
                        const uint32_t cell = frame[(tileRow + r) * kScreenColumns + tileColumn + col];
                        if (cell == normalCells[(c.lowerLevel + 1) * 8 + c.colour])
                            ++raised;
                        else
                            ASSERT_EQ(cell, normalCells[c.lowerLevel * 8 + c.colour]);
                    }
                }
                EXPECT_EQ(raised, c.raisedCells) << "intensity " << c.intensity << " tile at row " << tileRow
                                                 << " column " << tileColumn;
            }
        }
    }
}

class Overlays : public CellMapping {
protected:
    // The picture is global, so it is reset before each test. Zero is an opaque black here, not
    // transparency: a test that wants see-through pixels must write values from 128 up.
    void SetUp() override { std::memset(OverlayPicture, 0, sizeof OverlayPicture); }
};

TEST_F(Overlays, EachWindowShowsItsRowsAtItsScreenRows)
{
    // Every picture row paints its own cell, so the rows on screen tell which block is shown.
    for (int row = 0; row < kOverlayRows; ++row)
        for (int x = 0; x < kOverlayColumns; ++x)
            OverlayPicture[row][x] = static_cast<uint32_t>(row % 128);

    struct Case {
        int32_t clock;
        int pictureRow;  // -1: no picture
        int rowCount, screenRow;
    };
    // The clocks sit at the edges of the windows, which include their first tick and exclude their
    // end: 47999 still shows a block and 48000 shows none. At 764000 the block also moves up from
    // screen row 17 to 15. A negative clock shows nothing.
    constexpr Case kCases[] = {
        {15999, -1, 0, 0},    {16000, 0, 16, 17},   {23999, 0, 16, 17},   {24000, 16, 16, 17},
        {47999, 32, 16, 17},  {48000, -1, 0, 0},    {704000, 80, 32, 9},  {720000, 128, 32, 9},
        {735999, 128, 32, 9}, {736000, -1, 0, 0},   {763000, 224, 16, 17}, {764000, 240, 16, 15},
        {767999, 240, 16, 15}, {768000, -1, 0, 0},  {-500, -1, 0, 0},
    };
    for (const Case& c : kCases) {
        // Refilled for each case, so that a block from the previous clock cannot pass for one
        // painted now.
        fill(kUntouched);
        applyOverlays(frame.data(), c.clock);
        for (int y = 0; y < kScreenRows; ++y) {
            const bool covered = c.pictureRow >= 0 && y >= c.screenRow && y < c.screenRow + c.rowCount;
            // At clock 24000, screen row 20 shows picture row 16 + 20 - 17 = 19. Rows outside the
            // block must keep the fill value.
            const uint32_t expected =
                covered ? normalCells[(c.pictureRow + y - c.screenRow) % 128] : kUntouched;
            for (int x = 0; x < kScreenColumns; ++x)
                ASSERT_EQ(frame[y * kScreenColumns + x], expected) << "clock " << c.clock << " row " << y << " column " << x;
        }
    }
}

TEST_F(Overlays, HighValuesAreTransparentAndZeroPaintsBlack)
{
    // Even columns run from 128 at x = 0 to 255 at x = 78, covering both ends of the transparent
    // range. Odd columns hold 0, the lowest painting value.
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < kOverlayColumns; ++x)
            OverlayPicture[row][x] = x % 2 == 0 ? 128 + static_cast<uint32_t>(x) * 127 / 78 : 0;
    fill(shade(700, 5));
    // Mapped with the flash on, to show that the overlay's black comes from the normal table even
    // over a flash frame.
    mapCells(frame.data(), 1);
    const std::vector<uint32_t> mapped = frame;

    applyOverlays(frame.data(), 16000);
    for (int y = 17; y < 33; ++y) {
        for (int x = 0; x < kScreenColumns; ++x) {
            const int i = y * kScreenColumns + x;
            ASSERT_EQ(frame[i], x % 2 == 0 ? mapped[i] : makeCell(32, 0, 0)) << "row " << y << " column " << x;
        }
    }
}

// Feeds the ring 31 frames at clock start, then draws frame 31 at start + diff.
void runReadout(uint32_t* frame, int32_t start, int32_t diff)
{
    FpsRing ring;
    // The frame counter starts at 1000 rather than 0, so the readout must cope with a ring whose
    // first entry has an arbitrary number. The frame drawn afterwards lies 31 frames after the
    // first one.
    for (uint32_t n = 0; n < 31; ++n)
        drawFrameRate(frame, ring, start, n + 1000, true);
    drawFrameRate(frame, ring, start + diff, 1031, true);
}

TEST_F(CellMapping, FrameRateReadout)
{
    const ConsoleCell background = normalCells[4 * 8 + 1];  // attribute 0x19
    const ConsoleCell underDigits = normalCells[8 * 8 + 2];  // attribute 0xAF, the picture at cell 4
    constexpr uint32_t kBarAttribute = 0x4F;

    struct Case {
        int32_t diff;
        const char* digits;
        int barCells;
    };
    // The rate is 320000 / diff and the bar has rate / 64 cells, both rounded down: 1001 gives 319
    // and 4 cells, 1000 gives 320 and 5, and 31 gives 10322 and 161.
    constexpr Case kCases[] = {
        {5000, "0064", 1},    // the one-cell bar lies wholly under the digits
        {8611, "0037", 0},    // 30 frames a second
        {1001, "0319", 4},    // the bar stops just short of cell 4
        {1000, "0320", 5},    // the bar reaches cell 4: digits in white on red
        {31, "0322", 161},    // 10322: only the last four digits show
        {1, "0000", kScreenCells},  // 320000: the bar ends at the last cell
    };
    for (const Case& c : kCases) {
        fill(background);
        frame[4] = underDigits;
        runReadout(frame.data(), 123456, c.diff);

        // The four digits take over the attribute of cell 4 after the bar is drawn. With more than
        // 4 bar cells that is the bar's own colour, otherwise the picture's 0xAF.
        const uint32_t digitAttribute = c.barCells > 4 ? kBarAttribute : 0xAF;
        const std::string shown = {static_cast<char>(cellCharacter(frame[0])), static_cast<char>(cellCharacter(frame[1])),
                                   static_cast<char>(cellCharacter(frame[2])), static_cast<char>(cellCharacter(frame[3]))};
        EXPECT_EQ(shown, c.digits) << "diff " << c.diff;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(cellAttribute(frame[i]), digitAttribute) << "diff " << c.diff << " cell " << i;
        // Starts behind the digits, which cover the first four cells of the bar.
        for (int i = 4; i < kScreenCells; ++i) {
            const ConsoleCell expected =
                i < c.barCells ? makeCell(32, 0xF, 0x4) : (i == 4 ? underDigits : background);
            ASSERT_EQ(frame[i], expected) << "diff " << c.diff << " cell " << i;
        }
    }
}

TEST_F(CellMapping, FrameRateReadoutLeavesThePictureAloneWhenTheClockStands)
{
    // No elapsed time and a clock that ran backwards: neither gives a usable divisor, so nothing
    // may be drawn, not even a zero.
    for (int32_t diff : {0, -8}) {
        fill(normalCells[9]);
        runReadout(frame.data(), 5000, diff);
        for (int i = 0; i < kScreenCells; ++i)
            ASSERT_EQ(frame[i], normalCells[9]) << "diff " << diff << " cell " << i;
    }
}

TEST_F(CellMapping, FrameRateReadoutWaitsForAFullRing)
{
    fill(normalCells[9]);
    FpsRing ring;
    // Frames 0 to 30 have no frame 31 places before them to measure against. Frame 31 is the first
    // that does.
    for (uint32_t n = 0; n < 31; ++n) {
        drawFrameRate(frame.data(), ring, static_cast<int32_t>(n) * 278, n, true);
        for (int i = 0; i < kScreenCells; ++i)
            ASSERT_EQ(frame[i], normalCells[9]) << "frame " << n << " cell " << i;
    }
    drawFrameRate(frame.data(), ring, 31 * 278, 31, true);
    EXPECT_EQ(cellCharacter(frame[3]), static_cast<uint32_t>('7'));  // 320000 / 8618 = 37
}

TEST_F(CellMapping, FrameRateIsRecordedWhileHidden)
{
    fill(normalCells[9]);
    FpsRing ring;
    // Frame 40 will measure against frame 9, recorded here while hidden: 40000 - 9000 = 31000.
    for (uint32_t n = 0; n < 40; ++n)
        drawFrameRate(frame.data(), ring, static_cast<int32_t>(n) * 1000, n, false);
    for (int i = 0; i < kScreenCells; ++i)
        ASSERT_EQ(frame[i], normalCells[9]) << "cell " << i;

    // The first frame shown already has 31 frames of history: 320000 / 31000 = 10.
    drawFrameRate(frame.data(), ring, 40000, 40, true);
    EXPECT_EQ(cellCharacter(frame[2]), static_cast<uint32_t>('1'));
    EXPECT_EQ(cellCharacter(frame[3]), static_cast<uint32_t>('0'));
}

}  // namespace
