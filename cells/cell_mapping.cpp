#include "cells/cell_mapping.h"

#include <algorithm>

#include "cells/overlay_picture.h"

namespace {

struct OverlayWindow {
    int32_t from;  // first clock of the window
    int32_t to;    // first clock after it
    int pictureRow;
    int rowCount;
    int screenRow;
};

constexpr OverlayWindow kOverlayWindows[] = {
    {16000, 24000, 0, 16, 17},
    {24000, 32000, 16, 16, 17},
    {32000, 48000, 32, 16, 17},
    {704000, 720000, 80, 32, 9},
    {720000, 736000, 128, 32, 9},
    {763000, 764000, 224, 16, 17},
    {764000, 768000, 240, 16, 15},
};

constexpr uint32_t kMaxLevel = 15;
constexpr ConsoleCell kBarCell = makeCell(kBlankCharacter, 15, 4);  // bright white on red
constexpr int kReadoutDigits = 4;

}  // namespace

void mapCells(uint32_t* frame, int32_t flash)
{
    const ConsoleCell* table = flash != 0 ? flashCells : normalCells;
    for (int i = 0; i < kScreenCells; ++i) {
        const uint32_t value = frame[i];
        const uint32_t intensity = value >> 3;
        const uint32_t colour = value & 7;
        const uint32_t threshold = DitherMatrix[(i / kScreenColumns) % 8][i % 8];
        // The cap keeps a value brighter than the renderer ever writes inside the table.
        const uint32_t level = std::min((threshold + intensity) / 64, kMaxLevel);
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
    const int64_t bar = std::min<int64_t>(value / 64, kScreenCells);
    for (int64_t i = 0; i < bar; ++i)
        frame[i] = kBarCell;

    const uint32_t attribute = cellAttribute(frame[kReadoutDigits]);
    int64_t rest = value;
    for (int digit = kReadoutDigits - 1; digit >= 0; --digit) {
        frame[digit] = static_cast<ConsoleCell>('0' + rest % 10) | attribute << 16;
        rest /= 10;
    }
}
