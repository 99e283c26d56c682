// The colour choice (environment and terminfo answers in, mode out), the 256-colour entries of
// the console palette, and the terminfo answers read for a TERM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cells/console_palette.h"
#include "console/colour_mode.h"
#include "console/terminfo.h"

namespace {

// One row of the choice table: four environment variables, where null means unset, then the
// terminfo answers and the mode they must lead to.
struct ChoiceCase {
    const char* name;
    const char* noColor;
    const char* colorTerm;
    const char* term;
    const char* tmux;
    int colours;  // -2: TERM has no terminfo entry
    bool directColour;
    ColourMode expected;
};

// The cases pin down the order of the rules. A non-empty NO_COLOR wins. A screen TERM without tmux
// is denied true colour whatever COLORTERM or its entry says. Otherwise COLORTERM or a
// direct-colour entry gives true colour, then 256 or more colours give the palette, and what is
// left falls back to 16 colours.
TEST(ColourChoice, FirstRuleThatApplies)
{
    using M = ColourMode;
    // A non-empty TMUX value. It separates tmux running under a screen entry from GNU screen
    // itself.
    const char* tmux = "/tmp/tmux-0/default,1234,0";
    const ChoiceCase cases[] = {
        {"NO_COLOR over everything", "1", "truecolor", "xterm-direct", nullptr, 16777216, true, M::Plain},
        {"empty NO_COLOR counts as unset", "", "truecolor", "xterm-256color", nullptr, 256, false, M::TrueColour},
        {"COLORTERM truecolor", nullptr, "truecolor", "xterm", nullptr, 8, false, M::TrueColour},
        {"COLORTERM 24bit", nullptr, "24bit", "xterm", nullptr, 8, false, M::TrueColour},
        {"COLORTERM with an unknown TERM", nullptr, "truecolor", "xterm-ghostty", nullptr, -2, false, M::TrueColour},
        {"terminfo RGB without COLORTERM", nullptr, nullptr, "xterm-direct", nullptr, 16777216, true, M::TrueColour},
        {"other COLORTERM values do not count", nullptr, "yes", "xterm", nullptr, 8, false, M::Sgr16},
        {"256 colours without COLORTERM", nullptr, nullptr, "xterm-256color", nullptr, 256, false, M::Palette256},
        {"more than 256", nullptr, nullptr, "foot", nullptr, 16777216, false, M::Palette256},
        {"GNU screen with an inherited COLORTERM", nullptr, "truecolor", "screen.xterm-256color", nullptr, 256,
         false, M::Palette256},
        {"GNU screen whose entry says RGB", nullptr, nullptr, "screen-direct", nullptr, 16777216, true,
         M::Palette256},
        {"GNU screen with 8 colours", nullptr, "truecolor", "screen", nullptr, 8, false, M::Sgr16},
        {"empty TMUX is no tmux", nullptr, "truecolor", "screen-256color", "", 256, false, M::Palette256},
        {"tmux on a screen entry", nullptr, "truecolor", "screen-256color", tmux, 256, false, M::TrueColour},
        {"tmux without COLORTERM", nullptr, nullptr, "tmux-256color", tmux, 256, false, M::Palette256},
        {"tmux with Tc", nullptr, nullptr, "tmux-direct", tmux, 256, true, M::TrueColour},
        {"8 colours", nullptr, nullptr, "xterm", nullptr, 8, false, M::Sgr16},
        {"no TERM", nullptr, nullptr, nullptr, nullptr, -2, false, M::Sgr16},
        {"unknown TERM", nullptr, nullptr, "xterm-ghostty", nullptr, -2, false, M::Sgr16},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFacts facts;
        facts.noColor = c.noColor;
        facts.colorTerm = c.colorTerm;
        facts.term = c.term;
        facts.tmux = c.tmux;
        facts.terminfoFound = c.colours != -2;
        // The -2 marker is for the table alone. A missing entry reaches the code as terminfoFound
        // false with -1 colours, the same facts readTerminalFacts gives for an unknown TERM.
        facts.colours = c.colours == -2 ? -1 : c.colours;
        facts.directColour = c.directColour;
        // The same for all rows, so differences in the result come from the colour facts.
        facts.cursorAddressing = true;
        EXPECT_EQ(chooseColourMode(facts), c.expected);
    }
}

TEST(ColourChoice, FramesOnlyWhereTheCursorCanBePlaced)
{
    // One object is changed step by step, so the order of the lines matters: each check builds on
    // the fields set before it. A null reason means frames may be drawn.
    TerminalFacts facts;
    facts.term = "dumb";
    EXPECT_STREQ(framesRefusedReason(facts), "is a dumb terminal");
    facts.term = "glasstty";
    facts.terminfoFound = true;
    EXPECT_STREQ(framesRefusedReason(facts), "has no cursor addressing");
    facts.cursorAddressing = true;
    EXPECT_EQ(framesRefusedReason(facts), nullptr);
    facts.terminfoFound = false;  // unknown entries are taken to be capable
    facts.cursorAddressing = false;
    EXPECT_EQ(framesRefusedReason(facts), nullptr);
}

TEST(Palette256, NearestEntriesOfTheConsolePalette)
{
    // Worked out by hand from the colour cube (0, 95, 135, 175, 215, 255) and the grey ramp
    // (8 + 10 n): the greys 0x545454 and 0xA8A8A8 land on the ramp, the rest in the cube.
    const uint8_t expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (uint32_t colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        // The ramp starts at entry 232. Console colour 7 becomes 248, which is 8 + 10 * 16 = 168,
        // exactly 0xA8. Colour 8 becomes 240, which is 88 against 0x54 = 84.
        const uint8_t entry = nearest256Entry(colour);
        EXPECT_EQ(entry, expected[colour]);
        const uint32_t shown = standard256Rgb(entry);
        for (int shift : {16, 8, 0}) {
            // Converted to int before subtracting, since an unsigned difference would wrap when
            // the shown channel is the darker one.
            const int difference = static_cast<int>((shown >> shift) & 0xFF) -
                                   static_cast<int>((consolePalette[colour] >> shift) & 0xFF);
            // A channel of 0x54 is 84, and the nearest step of the cube is 95, which is 11 away.
            EXPECT_LE(std::abs(difference), 11) << "channel at bit " << shift;
        }
    }
    EXPECT_EQ(standard256Rgb(16), 0x000000u);
    // Cube entries are 16 + 36 r + 6 g + b. 130 - 16 = 114 splits into r = 3, g = 1, b = 0, giving
    // 175, 95, 0.
    EXPECT_EQ(standard256Rgb(130), 0xAF5F00u);
    EXPECT_EQ(standard256Rgb(231), 0xFFFFFFu);
    EXPECT_EQ(standard256Rgb(232), 0x080808u);
    EXPECT_EQ(standard256Rgb(255), 0xEEEEEEu);
}

// Terminfo entries compiled for the test with tic, so the system's database plays no part.
class TerminfoFacts : public ::testing::Test {
protected:
    // Stays empty until SetUp has created the directory, which tells TearDown whether there is
    // something to undo.
    std::filesystem::path folder;
    std::string savedTerminfo, savedTerm;
    // Keep an unset variable apart from one set to an empty string, so that it can be unset again
    // afterwards.
    bool hadTerminfo = false, hadTerm = false;

    void SetUp() override
    {
        // Comes before anything is created or changed. TearDown runs after a skip as well, and
        // then finds no folder.
        if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tic to compile entries";
        // A writable array, because mkdtemp replaces the six X characters in place with a unique
        // suffix.
        char name[] = "/tmp/vantrel-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // The stream is a temporary that is closed at the end of this statement, so the source is
        // completely on disk before tic reads it.
        std::ofstream(folder / "entries.src") <<
            "vt-direct|direct colour,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#0x1000000, RGB,\n"
            "vt-tc|Tc flag,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#256, Tc,\n"
            "vt-rgbstring|RGB as a string,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#256, RGB=8/8/8,\n"
            "vt-256|256 colours,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#256,\n"
            "vt-glass|no cursor addressing,\n\tcolors#8,\n";
        // Without -x tic would not keep RGB and Tc, which are user-defined capabilities. -o puts
        // the compiled entries into the test's own folder.
        const std::string command = "tic -x -o '" + folder.string() + "' '" + (folder / "entries.src").string() +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The values are copied into strings because the pointers from getenv may not survive a
        // later setenv.
        if (const char* v = std::getenv("TERMINFO")) savedTerminfo = v, hadTerminfo = true;
        if (const char* v = std::getenv("TERM")) savedTerm = v, hadTerm = true;
        // TERMINFO makes the library look in this folder first. It is set after the old value has
        // been saved.
        setenv("TERMINFO", folder.c_str(), 1);
    }

    void TearDown() override
    {
        // An empty folder means that SetUp stopped early. Going on would unset variables that had
        // not been saved.
        if (folder.empty()) return;
        hadTerminfo ? setenv("TERMINFO", savedTerminfo.c_str(), 1) : unsetenv("TERMINFO");
        hadTerm ? setenv("TERM", savedTerm.c_str(), 1) : unsetenv("TERM");
        std::filesystem::remove_all(folder);
    }
};

// What readTerminalFacts must report for one TERM. Without an entry, colours is -1 and both flags
// are false.
struct EntryCase {
    const char* term;
    bool found;
    int colours;
    bool directColour;
    bool cursorAddressing;
};

TEST_F(TerminfoFacts, CapabilitiesAsTerminfoTellsThem)
{
    // Direct colour is recognised in three forms: RGB as a flag, Tc as a flag and RGB as a string.
    // The vt-256 entry has the same cursor string and colour count as vt-tc, so the missing flag
    // alone makes its answer false.
    const EntryCase cases[] = {
        {"vt-direct", true, 0x1000000, true, true}, {"vt-tc", true, 256, true, true},
        {"vt-rgbstring", true, 256, true, true},    {"vt-256", true, 256, false, true},
        {"vt-glass", true, 8, false, false},        {"vt-not-there", false, -1, false, false},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.term);
        // Set before the call, since the facts are read from the environment. TearDown puts the
        // saved value back after the loop.
        setenv("TERM", c.term, 1);
        const TerminalFacts facts = readTerminalFacts();
        EXPECT_STREQ(facts.term, c.term);
        EXPECT_EQ(facts.terminfoFound, c.found);
        EXPECT_EQ(facts.colours, c.colours);
        EXPECT_EQ(facts.directColour, c.directColour);
        EXPECT_EQ(facts.cursorAddressing, c.cursorAddressing);
    }
}

}  // namespace
