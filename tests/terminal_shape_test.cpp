// The demo on pseudo-terminals of other shapes and answers: the wide picture (every cell two
// columns) and the narrow one, the mouse mapped back to picture cells, synchronized updates as the
// terminal answers for them, xterm's 256 colours, the plain shades on a light background.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/colour_mode.h"
#include "tests/demo_pty.h"
#include "tests/picture_area.h"

namespace {


// The characters of picture row r, one a cell.
std::string pictureRow(const VtScreen& s, const Area& area, int cellWidth, int r)
{
    std::string out;
    // Stepping by cellWidth reads the first column of each cell only, so 160 columns at 2 a cell
    // and 80 columns at 1 both give 80 characters, and one search text serves the wide and the
    // narrow picture.
    for (int c = area.left; c < area.left + area.columns; c += cellWidth) out += VtScreen::utf8(s.at(area.top + r, c).ch);
    return out;
}

// One terminal as the demo finds it, and what it must make of it. The fields above area are fed
// into the launch, those from area on are expected.
struct ShapeCase {
    const char* name;
    int rows, columns;
    int pixelHeight, pixelWidth;  // TIOCGWINSZ's, 0: not told
    int cellHeight, cellWidth;    // the answer to CSI 16 t, 0: none
    const char* picture;          // VANTREL_PICTURE, null: unset
    // In terminal cells from 0, in the order top, left, rows, columns. A centred picture halves
    // the spare room: 50 rows and 160 columns in 60 by 200 start at (60 - 50) / 2 = 5 and (200 -
    // 160) / 2 = 20.
    Area area;
    int columnsPerCell;
    const char* request;          // the size asked of the terminal at the start, null: none
};

// GoogleTest finds this by the argument's namespace and prints the name instead of the bytes of
// the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class TerminalShape : public ::testing::TestWithParam<ShapeCase> {};

// The free camera's status line shows yaw = (mouse column + 40) * 0.1047 and pitch from the row:
// a mouse report over picture cell (25, 10) gives "(0.000 5.236)" wherever the picture stands.
TEST_P(TerminalShape, PictureLandsThereAndTheMouseMapsBackToItsCells)
{
    const ShapeCase& c = GetParam();
    DemoSetup launch;
    launch.rows = c.rows;
    launch.columns = c.columns;
    launch.pixelHeight = c.pixelHeight;
    launch.pixelWidth = c.pixelWidth;
    launch.cellHeight = c.cellHeight;
    launch.cellWidth = c.cellWidth;
    // Without an entry here the demo has to choose the width itself, from the room and the shape
    // of the cells.
    if (c.picture) launch.environment.push_back({"VANTREL_PICTURE", c.picture});
    launch.args = {"-manual", "-volume", "0"};
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // An assertion, since the mouse columns and rows below are worked out from this area.
    ASSERT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, c.area, c.columnsPerCell); })) << run.screen.allText();
    // A terminal with room for the wide picture is not asked to shrink.
    const size_t request = run.raw.find("\x1b[8;50;");
    // Only the part shared by both possible requests is searched for, so either one counts as
    // asking.
    if (c.request == nullptr) {
        // The message is built only if the check fails, and then request is a real position that
        // substr accepts.
        EXPECT_EQ(request, std::string::npos) << run.raw.substr(request, 12);
    } else {
        // Compares the whole request, as the columns after the shared start tell a wish for 160
        // from one for 80.
        EXPECT_EQ(run.raw.compare(request, std::strlen(c.request), c.request), 0) << run.raw.substr(request, 12);
    }
    // In Wide200x60Centred this is 20 + 10 * 2 + 1 = 41, and the row is 5 + 25 + 1 = 31.
    const int column = c.area.left + 10 * c.columnsPerCell + 1;  // 1-based, the cell's first column
    const int row = c.area.top + 25 + 1;
    // Reports each terminal column of the cell, 41 and 42 in that example, which must both map
    // back to picture column 10. Button code 35 is motion (32) with no button held (3).
    for (int extra = 0; extra < c.columnsPerCell; ++extra)
        run.send("\x1b[<35;" + std::to_string(column + extra) + ";" + std::to_string(row) + "M");
    // Row 49 is the last of the picture's 50. The brackets of the neighbouring groups are part of
    // the search text, so the two numbers must be a whole group and not the tail of a longer one.
    EXPECT_TRUE(run.waitFor([&] {
        return pictureRow(run.screen, c.area, c.columnsPerCell, 49).find(") (0.000 5.236) (") != std::string::npos;
    })) << pictureRow(run.screen, c.area, c.columnsPerCell, 49);
    // The escape key ends the demo. The checks after the exit want the alternate screen left again
    // and no line scrolled away by the drawing.
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.screen.altScreen);
    EXPECT_EQ(run.screen.scrolls, 0);
}

// Cells about twice as tall as wide, 1140 / 60 = 19 by 1800 / 200 = 9 pixels, get the wide
// picture. Square ones, 500 / 50 = 10 by 1600 / 160 = 10, get the narrow one even where 160
// columns fit, and so do square cells told by the CSI 16 t answer. VANTREL_PICTURE overrides both
// ways. A size is requested in the narrow cases only: 160 columns where room was lacking, 80 where
// the narrow picture leaves columns unused.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalShape,
    ::testing::Values(
        ShapeCase{"Wide160x50", 50, 160, 0, 0, 0, 0, nullptr, {0, 0, 50, 160}, 2, nullptr},
        ShapeCase{"Wide200x60Centred", 60, 200, 1140, 1800, 0, 0, nullptr, {5, 20, 50, 160}, 2, nullptr},
        ShapeCase{"Narrow80x50", 50, 80, 0, 0, 0, 0, nullptr, {0, 0, 50, 80}, 1, "\x1b[8;50;160t"},
        ShapeCase{"SquarePixelsStayNarrow", 50, 160, 500, 1600, 0, 0, nullptr, {0, 40, 50, 80}, 1, "\x1b[8;50;80t"},
        ShapeCase{"SquareCellsAnsweredStayNarrow", 60, 200, 0, 0, 10, 10, nullptr, {5, 60, 50, 80}, 1, "\x1b[8;50;80t"},
        ShapeCase{"ForcedNarrow", 50, 160, 0, 0, 0, 0, "narrow", {0, 40, 50, 80}, 1, "\x1b[8;50;80t"},
        ShapeCase{"ForcedWideInSquareCells", 60, 200, 0, 0, 10, 10, "wide", {5, 20, 50, 160}, 2, nullptr}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// One run goes from wide to narrow and back, so an earlier choice must not stick.
TEST(TerminalShapeResize, TheRoomDecidesAgainOnEveryResize)
{
    DemoSetup launch;
    launch.rows = 50;
    launch.columns = 160;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {0, 0, 50, 160}, 2); })) << run.screen.allText();
    run.resize(60, 100);
    // 100 columns are too few for 160, so the narrow picture is centred at (100 - 80) / 2 = 10.
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {5, 10, 50, 80}, 1); })) << run.screen.allText();
    run.resize(60, 200);
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {5, 20, 50, 160}, 2); })) << run.screen.allText();
    // A font change to square cells, told by the pixel size.
    run.resize(60, 200, 600, 2000);
    // Rows and columns are those of the step before; only the pixels differ, 600 / 60 = 10 by 2000
    // / 200 = 10, so a resize that keeps the cell counts must still be acted on.
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {5, 60, 50, 80}, 1); })) << run.screen.allText();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.status, 0);
}

TEST(TerminalShapeResize, AForcedWidePictureCutOffIsToldWithItsSize)
{
    DemoSetup launch;
    launch.rows = 50;
    launch.columns = 120;
    launch.environment = {{"VANTREL_PICTURE", "wide"}};
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // The forced picture keeps two columns a cell and is cut at the right edge: 120 / 2 = 60 of
    // its 80 cells show.
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {0, 0, 50, 120}, 2); })) << run.screen.allText();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    std::string text;
    // The rows are joined without a separator because the expected text is longer than the 120
    // columns and wraps. The message gives sizes as columns x rows, the reverse of the order in
    // Area.
    for (int r = 0; r < run.screen.rows(); ++r) text += run.screen.rowText(r);
    EXPECT_NE(text.find("vantrel: the terminal had 120x50 cells, so the 160x50 picture was cut off; give it 160 "
                        "columns and 50 rows (xterm -geometry 160x50, kitty"),
              std::string::npos)
        << text;
}

struct SyncCase {
    const char* name;
    // As in the mode report: 0 not recognized, 1 set, 2 reset, 4 permanently reset.
    int answer;    // to DECRQM 2026, -1: none
    bool wrapped;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class SynchronizedOutput : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SynchronizedOutput, FramesAreWrappedUnlessTheTerminalSaysItDoesNotKnowTheMode)
{
    const SyncCase& c = GetParam();
    DemoSetup launch;
    launch.synchronizedAnswer = c.answer;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // Waits for enough output to hold several frames; otherwise a count of zero updates would
    // prove nothing.
    ASSERT_TRUE(run.waitFor([&] { return run.raw.size() > 60000; })) << run.screen.allText();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.raw.find("\x1b[?2026$p"), std::string::npos) << "asked";
    if (c.wrapped) {
        EXPECT_GT(run.screen.synchronizedUpdates, 3);
    } else {
        EXPECT_EQ(run.screen.synchronizedUpdates, 0);
    }
    // Holds in each case: no update may be left open at the exit.
    EXPECT_EQ(run.screen.privateModes.count(2026), 0u);
}

// Silence counts as support, so only the answers 0 and 4 turn the wrapping off.
INSTANTIATE_TEST_SUITE_P(Answers, SynchronizedOutput,
                         ::testing::Values(SyncCase{"Set", 1, true}, SyncCase{"Reset", 2, true},
                                           SyncCase{"NotAnswered", -1, true}, SyncCase{"UnknownMode", 0, false},
                                           SyncCase{"PermanentlyReset", 4, false}),
                         [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

struct XtermCase {
    const char* name;
    const char* term;
    // Whether the terminal replies when asked, not whether the demo asks.
    bool answers;     // the colour of palette entry 255
    bool palette256;
};

void PrintTo(const XtermCase& c, std::ostream* os) { *os << c.name; }

class XtermColours : public ::testing::TestWithParam<XtermCase> {};

// TERM=xterm's entry has 8 colours; Debian's xterm has 256 and tells the colour of entry 255.
TEST_P(XtermColours, ThePaletteTheTerminalTellsOf)
{
    const XtermCase& c = GetParam();
    DemoSetup launch;
    launch.term = c.term;
    launch.palette256 = c.answers;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // The 16 colours as the screen should record them: plain indices, or the nearest of the 256
    // entries marked with kPalette256, so that a plain colour is not taken for a palette entry of
    // the same number.
    std::set<int64_t> colours;
    for (uint32_t colour = 0; colour < 16; ++colour)
        colours.insert(c.palette256 ? kPalette256 | nearest256Entry(colour) : int64_t(colour));
    EXPECT_TRUE(run.waitFor([&] { return allColoursAmong(run.screen, colours); })) << run.screen.allText();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.status, 0);
}

// The last case would answer, yet must stay at plain colours, because its TERM is not xterm.
INSTANTIATE_TEST_SUITE_P(Answers, XtermColours,
                         ::testing::Values(XtermCase{"XtermTells", "xterm", true, true},
                                           XtermCase{"XtermSilent", "xterm", false, false},
                                           XtermCase{"OnlyXtermIsAsked", "ansi", true, false}),
                         [](const ::testing::TestParamInfo<XtermCase>& info) { return std::string(info.param.name); });

TEST(PlainShades, OnALightBackgroundBrightIsShownBright)
{
    // Both runs differ in the background answer alone; its first digit after "rgb:" picks the
    // expectation.
    for (const char* background : {"rgb:ffff/ffff/ffff", "rgb:0000/0000/0000"}) {
        SCOPED_TRACE(background);
        DemoSetup launch;
        launch.environment = {{"NO_COLOR", "1"}};
        launch.backgroundAnswer = background;
        PtyDemo run(launch);
        if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(run.started());
        // The opening frames are mostly dark: blanks on a dark background, full blocks on a light one.
        const bool light = background[4] == 'f';
        ASSERT_TRUE(run.waitFor([&] { return run.raw.size() > 30000; })) << run.screen.allText();
        // The count covers 50 * 80 = 4000 positions, so the light case wants more than a tenth of
        // them filled.
        int blocks = 0;
        for (int r = 0; r < 50; ++r)
            for (int col = 0; col < 80; ++col) blocks += run.screen.at(r, col).ch == U'█';
        if (light) {
            EXPECT_GT(blocks, 400) << run.screen.allText();
        } else {
            EXPECT_EQ(blocks, 0) << run.screen.allText();
        }
        run.send("\x1b");
        ASSERT_TRUE(run.waitExit());
    }
}

}  // namespace
