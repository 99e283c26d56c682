// The start-up answers of a terminal as they are read, and the picture's width they lead to.
#include <gtest/gtest.h>

#include <string>

#include "console/picture_shape.h"
#include "console/terminal_answers.h"

namespace {

TerminalAnswers read(const std::string& bytes)
{
    TerminalAnswers answers;
    // readAnswers returns how many bytes it is done with. Input made of whole answers must be used
    // up completely, including those it ignores. EXPECT is used because ASSERT cannot return from
    // a function that has a result.
    EXPECT_EQ(readAnswers(bytes.data(), bytes.size(), answers), bytes.size()) << bytes;
    return answers;
}

TEST(TerminalAnswers, EachAnswerIsRead)
{
    // kitty: everything; Debian's xterm: DECRPM 0 for a mode it does not know, palette entry 255.
    const TerminalAnswers kitty =
        read("\x1b[?0u\x1b[?2026;2$y\x1b[6;19;9t\x1b]11;rgb:ffff/fefe/f0f0\x1b\\\x1b[?62;22c");
    EXPECT_TRUE(kitty.keyboard);
    EXPECT_TRUE(kitty.fence);
    EXPECT_EQ(kitty.synchronized, 2);
    // The report gives the height first: 6;19;9 means 19 high and 9 wide.
    EXPECT_EQ(kitty.cellHeight, 19);
    EXPECT_EQ(kitty.cellWidth, 9);
    // Each channel counts by its leading byte, so ffff, fefe and f0f0 are 255, 254 and 240. The
    // mean is 749 / 3 = 249 in whole numbers.
    EXPECT_EQ(kitty.backgroundLightness, (255 + 254 + 240) / 3);
    EXPECT_TRUE(wrapInSynchronizedUpdate(kitty));

    // A colour may come with two or four digits a channel and end in BEL or in ESC and a
    // backslash; this input mixes both forms.
    const TerminalAnswers xterm = read("\x1b[?2026;0$y\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b]11;rgb:00/00/00\x07\x1b[?64;1;2c");
    EXPECT_FALSE(xterm.keyboard);
    EXPECT_EQ(xterm.synchronized, 0);
    EXPECT_TRUE(xterm.palette256);
    EXPECT_EQ(xterm.backgroundLightness, 0);
    EXPECT_EQ(xterm.cellHeight, 0);
    EXPECT_FALSE(wrapInSynchronizedUpdate(xterm));

    // Only the fence: every question keeps its "no answer", and frames are wrapped as always.
    const TerminalAnswers quiet = read("\x1b[?1;2c");
    EXPECT_TRUE(quiet.fence);
    // -1 means that no answer came, which differs from the terminal's own 0 for an unknown mode:
    // -1 still wraps frames, 0 does not.
    EXPECT_EQ(quiet.synchronized, -1);
    EXPECT_FALSE(quiet.palette256);
    EXPECT_EQ(quiet.backgroundLightness, -1);
    EXPECT_TRUE(wrapInSynchronizedUpdate(quiet));
    // A mode report of 4 says the mode is permanently off, so wrapping would achieve nothing; with
    // 1 it is currently on.
    EXPECT_FALSE(wrapInSynchronizedUpdate(read("\x1b[?2026;4$y")));
    EXPECT_TRUE(wrapInSynchronizedUpdate(read("\x1b[?2026;1$y")));

    // Answers to other questions, other modes, other entries, a malformed colour: ignored.
    const TerminalAnswers other = read("\x1b[?1049;1$y\x1b[8;50;80t\x1b]4;15;rgb:ff/ff/ff\x07\x1b]11;rgb:zz/00/00\x1b\\");
    EXPECT_EQ(other.synchronized, -1);
    EXPECT_EQ(other.cellHeight, 0);
    EXPECT_FALSE(other.palette256);
    EXPECT_EQ(other.backgroundLightness, -1);
}

TEST(TerminalAnswers, AnAnswerSplitAcrossReadsWaitsForItsEnd)
{
    const std::string bytes = "\x1b[?2026;1$y\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?62c";
    // Tries each inner cut, including those between the ESC and the backslash that end the colour.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TerminalAnswers answers;
        std::string held = bytes.substr(0, cut);
        // Only the bytes that are done with are dropped; an unfinished answer stays in held and is
        // completed below. A cut at 11 falls just behind the first answer, so nothing is held
        // over. The same answers object serves both calls and keeps what the first one found.
        held.erase(0, readAnswers(held.data(), held.size(), answers));
        held += bytes.substr(cut);
        EXPECT_EQ(readAnswers(held.data(), held.size(), answers), held.size());
        EXPECT_EQ(answers.synchronized, 1);
        EXPECT_EQ(answers.backgroundLightness, 255);
        EXPECT_TRUE(answers.fence);
    }
}

TEST(TerminalAnswers, QuestionsEndWithTheFence)
{
    TerminalQuestions all{true, true, true, true, true};
    // The device attributes request stands last and is sent even when nothing else is asked.
    // Terminals reply in order, so its answer shows that no earlier question is still to be
    // answered.
    EXPECT_EQ(questionBytes(all), "\x1b[?u\x1b[?2026$p\x1b[16t\x1b]4;255;?\x1b\\\x1b]11;?\x1b\\\x1b[c");
    EXPECT_EQ(questionBytes(TerminalQuestions{}), "\x1b[c");
}

struct WidthCase {
    PictureWidth choice;
    int rows, columns, cellWidth, cellHeight;
    int expected;
};

TEST(PictureShape, TwoColumnsACellWhereThereIsRoomAndCellsAreTall)
{
    // Automatic picks 2 only with at least 50 rows, at least 160 columns (80 picture cells of two
    // each) and tall cells. The turning point lies above 11 / 8 = 1.375 and at or below 12 / 8 =
    // 1.5. A cell size of 0 stands for unknown.
    const WidthCase cases[] = {
        {PictureWidth::Automatic, 50, 160, 0, 0, 2},    // shape unknown: a usual cell
        {PictureWidth::Automatic, 50, 160, 9, 19, 2},
        {PictureWidth::Automatic, 60, 200, 8, 12, 2},   // 1.5 times as tall
        {PictureWidth::Automatic, 50, 160, 8, 11, 1},   // 1.375: nearer square
        {PictureWidth::Automatic, 50, 160, 10, 10, 1},  // square cells
        {PictureWidth::Automatic, 49, 160, 9, 19, 1},   // no room
        {PictureWidth::Automatic, 50, 159, 9, 19, 1},
        {PictureWidth::Automatic, 50, 80, 0, 0, 1},
        {PictureWidth::Narrow, 60, 200, 9, 19, 1},
        {PictureWidth::Wide, 50, 80, 10, 10, 2},        // forced: clipped
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " cells " << c.cellWidth << "x" << c.cellHeight);
        EXPECT_EQ(columnsPerPictureCell(c.choice, c.rows, c.columns, c.cellWidth, c.cellHeight), c.expected);
    }
    // Starts as false so that the first call has to set it.
    bool understood = false;
    EXPECT_EQ(readPictureWidth(nullptr, understood), PictureWidth::Automatic);
    EXPECT_TRUE(understood);
    EXPECT_EQ(readPictureWidth("", understood), PictureWidth::Automatic);
    EXPECT_EQ(readPictureWidth("wide", understood), PictureWidth::Wide);
    EXPECT_EQ(readPictureWidth("narrow", understood), PictureWidth::Narrow);
    EXPECT_TRUE(understood);
    // Names are matched with their case. An unknown one falls back to Automatic, and only
    // understood tells it from a real choice of Automatic.
    EXPECT_EQ(readPictureWidth("Wide", understood), PictureWidth::Automatic);
    EXPECT_FALSE(understood);
}

}  // namespace
