// The demo on pseudo-terminals of other kinds and sizes: where the picture sits, the line after a
// clipped one, the colours each terminal is told, no frames on a dumb terminal, Ctrl+Z.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "console/colour_mode.h"
#include "tests/demo_pty.h"
#include "tests/picture_area.h"
#include "tests/scratch_folder.h"

namespace {

// Terminfo entries of our own, so the system's database plays no part.
class TerminfoFolder {
public:
    ScratchFolder folder{"vantrel-fit-"};
    // Stays false when there is no folder, no tic or a failed compilation; the tests then skip
    // instead of failing.
    bool ready = false;

    TerminfoFolder()
    {
        if (folder.path.empty() || std::system("command -v tic >/dev/null 2>&1") != 0) return;
        const std::filesystem::path& path = folder.path;
        // %i makes the zero-based row and column count from 1, as the CSI H sequence expects. The
        // vt-glass entry leaves this capability out on purpose.
        const char* const cup = "cup=\\E[%i%p1%d;%p2%dH, ";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before tic reads it.
        std::ofstream(path / "entries.src") << "vt-16|16 colours,\n\t" << cup << "colors#8,\n"
                                            << "vt-256|256 colours,\n\t" << cup << "colors#256,\n"
                                            << "screen-256|like GNU screen,\n\t" << cup << "colors#256,\n"
                                            << "vt-glass|no cursor addressing,\n\tcolors#8,\n";
        const std::string command =
            "tic -x -o '" + path.string() + "' '" + (path / "entries.src").string() + "' >/dev/null 2>&1";
        ready = std::system(command.c_str()) == 0;
    }
};

const TerminfoFolder& terminfo()
{
    // Built on first use and then shared, so tic runs once for the whole program.
    static TerminfoFolder folder;
    return folder;
}

// The demo as these tests start it: on a terminal of our own entries, by a job-control shell.
DemoSetup fitSetup()
{
    DemoSetup setup;
    setup.term = "vt-16";
    setup.terminfo = terminfo().folder.path.string();
    setup.jobControl = true;
    return setup;
}


// True when the terminal is as the demo found it: main screen, visible cursor, the local and input
// flags from before the start, and mouse mode 1003 off. The flags are read from the
// pseudo-terminal at the time of the call, so call it after an exit or a stop.
bool handedBack(const PtyDemo& run)
{
    const termios now = run.settingsNow();
    return !run.screen.altScreen && run.screen.cursorVisible && now.c_lflag == run.before.c_lflag &&
           now.c_iflag == run.before.c_iflag && run.screen.privateModes.count(1003) == 0;
}

// A fragment short enough to serve as proof that the message is absent; the test of a small
// terminal compares the full wording.
const char* const kCutOffLine = "the 80x50 picture was cut off";

class TerminalFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!terminfo().ready) GTEST_SKIP() << "no tic to compile terminfo entries";
    }
};

TEST_F(TerminalFit, CentredInALargerTerminalAndAgainAfterAResize)
{
    DemoSetup launch = fitSetup();
    launch.rows = 60;
    launch.columns = 100;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // The area is top, left, rows, columns. Half of what is left over goes before the picture: (60
    // - 50) / 2 = 5 and (100 - 80) / 2 = 10.
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {5, 10, 50, 80}); })) << run.screen.allText();
    run.resize(57, 91);
    // Odd remainders round down: 7 / 2 = 3 rows above and 11 / 2 = 5 columns to the left.
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {3, 5, 50, 80}); })) << run.screen.allText();
    // Wider than the picture in one direction only: centred that way, clipped the other.
    run.resize(40, 120);
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {0, 20, 40, 80}); })) << run.screen.allText();
    run.resize(50, 80);
    EXPECT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {0, 0, 50, 80}); })) << run.screen.allText();
    // Writing into the last cell of a full-size terminal could push the screen up by a line; no
    // scroll may have happened at any of the sizes.
    EXPECT_EQ(run.screen.scrolls, 0);
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(handedBack(run));
    // The last frame fitted: nothing to tell.
    EXPECT_EQ(run.screen.allText().find(kCutOffLine), std::string::npos) << run.screen.allText();
}

TEST_F(TerminalFit, ASmallerTerminalIsToldAfterTheHandBack)
{
    DemoSetup launch = fitSetup();
    launch.rows = 24;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, {0, 0, 24, 80}); })) << run.screen.allText();
    // While the picture is up the message must not appear, as it would be drawn into the frames.
    EXPECT_EQ(run.screen.allText().find(kCutOffLine), std::string::npos);
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_TRUE(handedBack(run));
    std::string text;  // the rows joined: the line runs over more than one
    // No separator between the rows, because the terminal wraps the message in mid-text and a
    // separator would break the search.
    for (int r = 0; r < run.screen.rows(); ++r) text += run.screen.rowText(r);
    const size_t told = text.find("vantrel: the terminal had 80x24 cells, so the 80x50 picture was cut off; give it "
                                  "80 columns and 50 rows, or 160 x 50 for its true shape (xterm -geometry 160x50, "
                                  "kitty -o initial_window_width=160c -o initial_window_height=50c, a smaller font; "
                                  "under tmux the terminal around it)");
    EXPECT_NE(told, std::string::npos) << text;
    EXPECT_GT(text.find("releasing objects:CTRL C"), told);
    EXPECT_EQ(run.screen.scrolls, 0);
}

struct RefusedCase {
    const char* term;
    const char* line;
};

TEST_F(TerminalFit, NoFramesWithoutCursorAddressingAndOneLineSaysWhy)
{
    const RefusedCase cases[] = {
        {"dumb", "vantrel: TERM=dumb is a dumb terminal, so no frames are shown; the demo plays on without a picture\n"},
        {"vt-glass", "vantrel: TERM=vt-glass has no cursor addressing, so no frames are shown; the demo plays on "
                     "without a picture\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.term);
        DemoSetup launch = fitSetup();
        launch.term = c.term;
        // On a pipe of its own the message can be compared as a whole, without the demo's other
        // output around it.
        launch.stderrToPipe = true;
        PtyDemo run(launch);
        if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(run.started());
        // Keys are still read: raw mode, and Escape ends the demo.
        ASSERT_TRUE(run.waitFor([&] { return (run.settingsNow().c_lflag & ICANON) == 0; }));
        // Leaves time for frames to show up if the demo were to send them after all.
        run.pump(300);
        run.send("\x1b");
        ASSERT_TRUE(run.waitExit());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.pipedStderr, c.line);
        // Not one escape byte may reach such a terminal, not even to hide the cursor or to switch
        // screens.
        EXPECT_EQ(run.raw.find('\x1b'), std::string::npos) << testing::PrintToString(run.raw);
        EXPECT_NE(run.screen.allText().find("init.. use alt+enter? releasing objects:CTRL C"), std::string::npos);
    }
}

// The parameters of every SGR sequence (CSI ... m) in bytes.
std::vector<std::string> sgrParameters(const std::string& bytes)
{
    std::vector<std::string> all;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        // Skips the introducer, then the loop runs over parameter and intermediate bytes up to the
        // final one. "\x1b[0m" yields "0" and "\x1b[5;10H" nothing. A sequence cut off at the end
        // of the bytes is left out.
        size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
        if (end < bytes.size() && bytes[end] == 'm') all.push_back(bytes.substr(at + 2, end - at - 2));
    }
    return all;
}

// The entries carry the kPalette256 mark, which states how the colour was selected and not just
// its number.
std::set<int64_t> palette256Values()
{
    std::set<int64_t> values;
    for (uint32_t colour = 0; colour < 16; ++colour) values.insert(kPalette256 | nearest256Entry(colour));
    return values;
}

std::set<int64_t> trueColourValues()
{
    std::set<int64_t> values;
    // The bit above the 24 colour bits marks a true colour, so that black does not turn into plain
    // 0, which is an SGR colour.
    for (uint32_t colour = 0; colour < 16; ++colour) values.insert(0x1000000 | standard256Rgb(static_cast<int>(colour)));
    return values;
}

std::set<int64_t> sgrValues()
{
    std::set<int64_t> values;
    for (int64_t colour = 0; colour < 16; ++colour) values.insert(colour);
    return values;
}

// One terminal with its environment and arguments, and what the demo should make of them.
struct ColourCase {
    const char* name;
    std::string term;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> args;
    std::set<int64_t> colours;  // empty: no colours at all
    bool mouseReports;
};

// GoogleTest finds this by argument-dependent lookup and then prints the case's name instead of
// its raw content.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class TerminalColours : public ::testing::TestWithParam<ColourCase> {
protected:
    void SetUp() override
    {
        if (!terminfo().ready) GTEST_SKIP() << "no tic to compile terminfo entries";
    }
};

TEST_P(TerminalColours, AsTheTerminalTellsThem)
{
    const ColourCase& c = GetParam();
    DemoSetup launch = fitSetup();
    launch.term = c.term;
    launch.environment = c.environment;
    launch.args = c.args;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    if (c.colours.empty()) {
        // Shade characters and enough frames, but never a colour.
        ASSERT_TRUE(run.waitFor([&] { return run.raw.size() > 60000; })) << run.screen.allText();
        EXPECT_NE(run.screen.allText().find("▒"), std::string::npos);
        for (int r = 0; r < run.screen.rows(); ++r)
            for (int col = 0; col < run.screen.columns(); ++col)
                ASSERT_TRUE(run.screen.at(r, col).fg == -1 && run.screen.at(r, col).bg == -1) << r << "," << col;
        // The only SGR sequence allowed without colours is the reset.
        for (const std::string& parameters : sgrParameters(run.raw)) EXPECT_EQ(parameters, "0");
    } else {
        // Polled, because the screen takes some time to fill with the demo's colours.
        EXPECT_TRUE(run.waitFor([&] { return allColoursAmong(run.screen, c.colours); })) << run.screen.allText();
    }
    // Mode 1003 reports all mouse movement. It is checked before the Escape, because the hand-back
    // turns it off.
    EXPECT_EQ(run.screen.privateModes.count(1003), c.mouseReports ? 1u : 0u);
    // A lone Escape ends the demo at once.
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit(3000));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(handedBack(run));
}

const char* const kTmux = "/tmp/tmux-0/default,4242,0";

// Without COLORTERM the entry's own number of colours decides: colors#8 leads to SGR colours,
// colors#256 to palette entries. COLORTERM raises that to true colour, NO_COLOR overrules it, and
// TMUX lifts the limit that a screen entry brings. The last argument names each instance;
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalColours,
    ::testing::Values(
        ColourCase{"Sgr16", "vt-16", {}, {}, sgrValues(), true},
        ColourCase{"Palette256WithoutColorterm", "vt-256", {}, {}, palette256Values(), true},
        ColourCase{"TrueColourFromColorterm", "vt-256", {{"COLORTERM", "truecolor"}}, {}, trueColourValues(), true},
        ColourCase{"NoColorOverColorterm", "vt-256", {{"COLORTERM", "truecolor"}, {"NO_COLOR", "1"}}, {}, {}, true},
        // GNU screen: no 24-bit colours, and mouse reports only for the free camera (screen holds
        // a lone Escape back while they are on).
        ColourCase{"GnuScreen", "screen-256", {{"COLORTERM", "truecolor"}}, {}, palette256Values(), false},
        ColourCase{"GnuScreenFreeCamera", "screen-256", {}, {"-manual"}, palette256Values(), true},
        ColourCase{"TmuxOnAScreenEntry", "screen-256", {{"COLORTERM", "truecolor"}, {"TMUX", kTmux}}, {},
                   trueColourValues(), true}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// The parameter says whether the terminal speaks the kitty keyboard protocol.
class TerminalSuspend : public ::testing::TestWithParam<bool> {};

// Ctrl+Z: the byte, or the keyboard protocol's report of it.
TEST_P(TerminalSuspend, CtrlZHandsBackStopsAndResumesWithAFullPicture)
{
    if (!terminfo().ready) GTEST_SKIP() << "no tic to compile terminfo entries";
    const bool kitty = GetParam();
    DemoSetup launch = fitSetup();
    launch.kitty = kitty;
    PtyDemo run(launch);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    const Area whole{0, 0, 50, 80};
    ASSERT_TRUE(run.waitFor([&] { return pictureExactlyIn(run.screen, whole); })) << run.screen.allText();
    // Ctrl+C first: an ordinary key.
    run.send(kitty ? "\x1b[99;5u\x1b[99;5:3u" : "\x03");
    run.pump(200);
    // T is the state of a stopped process: Ctrl+C must neither stop the demo nor end it.
    EXPECT_NE(run.demoState(), 'T');
    // In the protocol's form 122 is the code of z and 5 is 1 plus the 4 for Ctrl; the 99 above is
    // c, and its :3 marks the release. The plain byte for Ctrl+Z is 0x1A, or 26.
    run.send(kitty ? "\x1b[122;5u" : "\x1a");
    ASSERT_TRUE(run.waitFor([&] { return run.demoState() == 'T'; }, 3000)) << run.demoState();
    // Collects what the demo wrote just before it stopped, so that the screen model is up to date
    // for the checks.
    run.pump(100);
    // The shell takes over while the demo is stopped, so the terminal must be handed back before
    // the stop and not only at the exit.
    EXPECT_TRUE(handedBack(run));
    EXPECT_TRUE(run.screen.kittyFlags.empty());
    run.signal(SIGCONT);
    // The alternate screen was left at the stop, so the demo has to enter it again and draw the
    // whole picture, not just the cells that changed.
    EXPECT_TRUE(run.waitFor([&] { return run.screen.altScreen && pictureExactlyIn(run.screen, whole); }))
        << run.screen.allText();
    // One entry exactly: the flags pushed before the stop were popped, and the resume pushed them
    // once. Without the protocol nothing is pushed.
    EXPECT_EQ(run.screen.kittyFlags, kitty ? std::vector<int>{11} : std::vector<int>{});
    // With the protocol on, Escape arrives as a report of its own, with 27 as the code.
    run.send(kitty ? "\x1b[27u" : "\x1b");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(handedBack(run));
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalSuspend, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "KittyKeyboard" : "PlainByte");
                         });

}  // namespace
