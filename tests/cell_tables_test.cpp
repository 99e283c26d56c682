/*
 * Checks the lookup tables that buildCellTables fills: the dither thresholds, the 128 console
 * cells for 16 levels of 8 colours, and the reversed set for flashes. Both cell tables are indexed
 * by level * 8 + colour. The expected values are written out as constants or computed from the
 * index, so a change in how the tables are built shows up here before it reaches a frame.
 */
#include <gtest/gtest.h>

#include "cells/cell_tables.h"

namespace {

class CellTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildCellTables(); }
};

TEST_F(CellTables, DitherMatrixIsTheStandardBayerMatrix)
{
    // Each value from 0 to 63 occurs once. That is what lets an intensity remainder of m lift
    // exactly m cells of an 8 x 8 tile.
    constexpr uint8_t kExpected[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
    };
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(DitherMatrix[r][c], kExpected[r][c]) << "row " << r << " column " << c;
}

TEST_F(CellTables, NormalCellsStepThroughTheColourRamp)
{
    // Attribute bytes per group of four levels; the same for all four levels of a group.
    constexpr uint32_t kAttributes[4][8] = {
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07},
        {0x08, 0x19, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E, 0x7F},
        {0x87, 0x9B, 0xAF, 0xBF, 0xCE, 0xDF, 0xEF, 0xFF},
        {0x7F, 0xBF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF},
    };
    // A blank and the three shade blocks of code page 437, from light to dark. Level 6 of colour 1
    // is in group 1 with remainder 2, so it combines attribute 0x19 with character 177.
    constexpr uint32_t kCharacters[4] = {32, 176, 177, 178};
    for (int level = 0; level < 16; ++level) {
        for (int colour = 0; colour < 8; ++colour) {
            const ConsoleCell cell = normalCells[level * 8 + colour];
            EXPECT_EQ(cellCharacter(cell), kCharacters[level % 4]) << "level " << level << " colour " << colour;
            EXPECT_EQ(cellAttribute(cell), kAttributes[level / 4][colour]) << "level " << level << " colour " << colour;
            // A cell uses just the low 24 bits, so whole cells can be compared for equality.
            EXPECT_EQ(cell >> 24, 0u);
        }
    }
}

TEST_F(CellTables, CornerCellsAndTheFirstBlueStep)
{
    EXPECT_EQ(normalCells[0], makeCell(32, 0, 0));
    EXPECT_EQ(normalCells[127], makeCell(178, 0xF, 0xF));
    // The arguments after the character are foreground, then background, giving attribute 0x19.
    // With a blank just the background shows, so this level is plain dark blue.
    EXPECT_EQ(normalCells[4 * 8 + 1], makeCell(32, 0x9, 0x1));
}

TEST_F(CellTables, FlashCellsAreTheNormalCellsReversed)
{
    EXPECT_EQ(flashCells[0], normalCells[127]);
    EXPECT_EQ(flashCells[127], normalCells[0]);
    // Level and colour are both mirrored, which equals reading the table backwards: (15 - level) *
    // 8 + (7 - colour) is 127 - (level * 8 + colour).
    for (int level = 0; level < 16; ++level)
        for (int colour = 0; colour < 8; ++colour)
            EXPECT_EQ(flashCells[level * 8 + colour], normalCells[(15 - level) * 8 + (7 - colour)]);
}

}  // namespace
