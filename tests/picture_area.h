// Where the demo's picture stands on an emulated screen, and in which colours.
#pragma once

#include <cstdint>
#include <set>

#include "tests/vt_screen.h"

struct Area {
    int top, left, rows, columns;
    bool holds(int r, int c) const { return r >= top && r < top + rows && c >= left && c < left + columns; }
};

// Every cell of the area drawn by a frame (frames set colours) and nothing outside it; in a wide
// picture (cellWidth 2) each pair of columns shows one cell twice.
inline bool pictureExactlyIn(const VtScreen& s, const Area& area, int cellWidth = 1)
{
    for (int r = 0; r < s.rows(); ++r)
        for (int c = 0; c < s.columns(); ++c) {
            const VtCell& cell = s.at(r, c);
            const bool drawn = cell.fg != -1 || cell.bg != -1;
            if (drawn != area.holds(r, c)) return false;
            if (!area.holds(r, c) && cell.ch != U' ') return false;
            if (drawn && cellWidth == 2 && (c - area.left) % 2 == 1) {
                const VtCell& first = s.at(r, c - 1);
                if (first.ch != cell.ch || first.fg != cell.fg || first.bg != cell.bg) return false;
            }
        }
    return true;
}

// Every cell of the screen coloured with one of colours.
inline bool allColoursAmong(const VtScreen& s, const std::set<int64_t>& colours)
{
    for (int r = 0; r < s.rows(); ++r)
        for (int c = 0; c < s.columns(); ++c)
            if (colours.count(s.at(r, c).fg) == 0 || colours.count(s.at(r, c).bg) == 0) return false;
    return true;
}
