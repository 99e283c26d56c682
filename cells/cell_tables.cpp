#include "cells/cell_tables.h"

#include "cells/overlay_picture.h"

uint8_t DitherMatrix[8][8];
CellTable normalCells;
CellTable flashCells;

namespace {

// Console colour of each ramp step (rows) for each colour index (columns): black, the dark form,
// the bright form, a near-white step, white.
constexpr uint8_t kColourRamp[5][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 9, 10, 11, 12, 13, 14, 15},
    {7, 11, 15, 15, 14, 15, 15, 15},
    {15, 15, 15, 15, 15, 15, 15, 15},
};

// The standard Bayer matrix: the lowest bits of the position carry the largest weight.
void buildDitherMatrix()
{
    constexpr uint8_t kBayer2[4] = {0, 2, 3, 1};
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int r0 = r & 1, r1 = (r >> 1) & 1, r2 = (r >> 2) & 1;
            const int c0 = c & 1, c1 = (c >> 1) & 1, c2 = (c >> 2) & 1;
            DitherMatrix[r][c] = static_cast<uint8_t>(kBayer2[2 * r2 + c2] + 4 * kBayer2[2 * r1 + c1] +
                                                      16 * kBayer2[2 * r0 + c0]);
        }
    }
}

// Four groups of four levels: each group fades from its ramp colour (blank) through the three
// shade blocks towards the next ramp colour, which is the background of the next group.
void buildNormalCells()
{
    constexpr ConsoleCell kStepCharacter[4] = {kBlankCharacter, kLightShade, kMediumShade, kDarkShade};
    for (int level = 0; level < 16; ++level) {
        const int group = level / 4;
        const int step = level % 4;
        for (int colour = 0; colour < 8; ++colour) {
            normalCells[level * 8 + colour] =
                makeCell(kStepCharacter[step], kColourRamp[group + 1][colour], kColourRamp[group][colour]);
        }
    }
}

void buildFlashCells()
{
    for (int k = 0; k < 128; ++k)
        flashCells[k] = normalCells[127 - k];
}

}  // namespace

void fillCellTables()
{
    buildDitherMatrix();
    buildNormalCells();
    buildFlashCells();
}

void buildCellTables()
{
    fillCellTables();
    loadOverlayPicture();
}
