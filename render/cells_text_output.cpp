// --cells-text FILE: the console cells of each frame of the plan as plain text, for a look with
// less or a diff: a line "clock N", then the 50 rows of 80 characters (UTF-8, colours dropped).
#include <cstdio>

#include "cells/console_cell.h"
#include "cells/screen.h"
#include "console/cp437.h"
#include "render/output.h"

namespace {

struct CellsTextOutput final : Output {
    using Output::Output;
    FrameNeed need() const override { return FrameNeed::Cells; }
    bool takeFrame(const FilmFrame& frame, const OutputRun&, std::string& error) override
    {
        static char text[32 + kScreenCells * 3 + kScreenRows];
        size_t at = size_t(std::snprintf(text, 32, "clock %d\n", frame.clock));
        for (int row = 0; row < kScreenRows; ++row) {
            for (int column = 0; column < kScreenColumns; ++column) {
                uint8_t length = 0;
                const char* glyph = cp437Utf8(uint8_t(cellCharacter(frame.cells[row * kScreenColumns + column])), length);
                for (uint8_t i = 0; i < length; ++i) text[at++] = glyph[i];
            }
            text[at++] = '\n';
        }
        if (file_.write(text, at)) return true;
        error = file_.errorText();
        return false;
    }
};

}  // namespace

std::unique_ptr<Output> makeCellsTextOutput(const OutputRequest& request, const RenderOptions&)
{
    return std::make_unique<CellsTextOutput>(request);
}
