/*
 * Turns a frame of shade values into console cells within one buffer, so mapCells must run exactly
 * once per frame and before the other two, which write finished cells over its result. The cell
 * tables must be built beforehand. The readout goes on last because it takes its colours from what
 * is already on screen, and only its ring carries state from frame to frame.
 */
#include "cells/cell_mapping.h"

#include <algorithm>

#include "cells/overlay_picture.h"
#include "cells/overlay_windows.h"
#include "raytrace/shade_value.h"

namespace {

constexpr uint32_t kMaxLevel = 15;
constexpr ConsoleCell kBarCell = makeCell(kBlankCharacter, 15, 4);  // bright white on red
constexpr int kReadoutDigits = 4;

}  // namespace

void mapCells(uint32_t* frame, int32_t flash)
{
    const ConsoleCell* table = flash != 0 ? flashCells : normalCells;
    for (int i = 0; i < kScreenCells; ++i) {
        const ShadeValue shade = frame[i];
        const uint32_t intensity = shadeIntensity(shade);
        const uint32_t colour = shadeColour(shade);
        // Plain i % 8 gives the column because the 80 columns are a multiple of 8.
        const uint32_t threshold = DitherMatrix[(i / kScreenColumns) % 8][i % 8];
        // The cap keeps a value brighter than the renderer ever writes inside the table.
        const uint32_t level = std::min((threshold + intensity) / 64, kMaxLevel);
        // Intensity 100 reaches level 2 where the threshold is 28 or more and level 1 elsewhere,
        // so neighbouring cells average out to the shade between.
        frame[i] = table[level * 8 + colour];
    }
}

void applyOverlays(uint32_t* frame, int32_t clock)
{
    for (const OverlayWindow& window : kOverlayWindows) {
        if (clock < window.from || clock >= window.to)
            continue;
        for (int row = 0; row < window.rowCount; ++row) {
            const uint32_t* pictureRow = OverlayPicture[window.pictureRow + row];
            uint32_t* screenRow = frame + (window.screenRow + row) * kScreenColumns;
            for (int x = 0; x < kScreenColumns; ++x) {
                const uint32_t p = pictureRow[x];
                if (p < kOverlayTransparent)
                    screenRow[x] = normalCells[p];
            }
        }
    }
}

void drawFrameRate(uint32_t* frame, FpsRing& ring, int32_t clock, uint32_t frameCounter, bool showFps)
{
    // Recorded even while hidden, so the readout has its history when switched on.
    ring.clocks[frameCounter % 32] = clock;
    if (ring.filled < 32)
        ++ring.filled;
    if (!showFps || ring.filled < 32)
        return;

    // Formed in 64 bits so that no pair of clocks can overflow; a real run's clocks never would.
    const int64_t diff = static_cast<int64_t>(clock) - ring.clocks[(frameCounter + 1) % 32];
    if (diff <= 0)
        return;
    const int64_t value = 320000 / diff;
    // A difference of 1 would give 5000 cells, past the frame's 4000.
    const int64_t bar = std::min<int64_t>(value / 64, kScreenCells);
    for (int64_t i = 0; i < bar; ++i)
        frame[i] = kBarCell;

    // Read after the bar is drawn: from value 320 on the bar covers cell 4, and the digits turn
    // white on red.
    const uint32_t attribute = cellAttribute(frame[kReadoutDigits]);
    int64_t rest = value;
    for (int digit = kReadoutDigits - 1; digit >= 0; --digit) {
        frame[digit] = cellWithAttribute(static_cast<ConsoleCell>('0' + rest % 10), attribute);
        rest /= 10;
    }
}
