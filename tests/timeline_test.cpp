/*
 * Plays one scene through the film and compares what the scripts leave in it: the state line,
 * flash and wobble, the order of the active slots, and one object's child. The tests give playTo a
 * script time T, which is the clock plus kScriptTimeOffset, and read the result through the
 * fixture. The tables are played on in a single scene without a new set-up, so their times must
 * rise. The later tests take long steps, to show which windows the catch-up still visits and what
 * a single direct update misses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compound/csg_group.h"
#include "tests/film_fixture.h"

namespace {

using Timeline = FilmTest;

TEST_F(Timeline, SetUpCallStateLine)
{
    char line[kSceneStateCapacity];
    const int length = formatSceneState(scene, -500, line, sizeof line);
    // T is the clock plus 16. The angle 0.1 shows nine significant digits, enough to read a single
    // back exactly. Four lights are listed although lightCount is 2.
    EXPECT_EQ(std::string(line),
              "{\"clock\":-500,\"T\":-484,\"flash\":0,\"wobble\":0,\"camera\":[0,-15,-15],"
              "\"angles\":[0,0.100000001,0],\"fov\":40,\"lightCount\":2,"
              "\"lights\":[[-50,-25,0,4,0],[0,-20,0,9,3],[500,-700,600,262144,0],[500,-700,600,262144,0]],"
              "\"active\":[]}");
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(line));
}

// A line that does not fit gives -1 and an empty string, not a shortened line.
TEST_F(Timeline, StateLineThatDoesNotFitIsRefused)
{
    char line[kSceneStateCapacity];
    const int length = formatSceneState(scene, -500, line, sizeof line);
    ASSERT_GT(length, 0);

    char small[64];
    // Filled with x so that the zero found in small[0] must come from the call.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(formatSceneState(scene, -500, small, sizeof small), -1);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(formatSceneState(scene, -500, line, static_cast<size_t>(length)), -1);  // no room for the zero
    // The returned length leaves out the closing zero, so length + 1 is the smallest capacity that
    // works.
    EXPECT_EQ(formatSceneState(scene, -500, line, static_cast<size_t>(length) + 1), length);
}

// The state expected at script time T. A wobble falling from 32 over 4000 ticks loses one every
// 4000 / 32 = 125: it is 31 at 24124 and 30 at 24125.
struct BeatCase {
    int32_t T;
    int flash;
    int wobble;
};

// Ramps step one tick early of the exact value (the factors are singles a little above 1/4000
// and 1/8000); the sines peak at 7.
const BeatCase kBeats[] = {
    {23999, 0, 0},  {24000, 1, 32}, {24001, 1, 31}, {24124, 1, 31}, {24125, 1, 30}, {27874, 1, 1},
    {27875, 1, 0},  {27999, 1, 0},  {28000, 0, 0},  {56000, 1, 32}, {104000, 1, 32}, {147999, 1, 0},
    {216000, 0, 32}, {216001, 1, 31}, {216002, 0, 31}, {223749, 1, 1}, {223750, 0, 0}, {224000, 0, 0},
    {275000, 1, 16}, {278749, 1, 1}, {278750, 1, 0}, {318999, 0, 0}, {319000, 1, 0}, {319999, 1, 0},
    {320000, 0, 0}, {339000, 1, 16}, {432000, 1, 0}, {447999, 1, 0}, {448000, 0, 0}, {598999, 1, 0},
    {656000, 0, 0}, {657000, 0, 7}, {657999, 0, 0}, {658000, 0, 0}, {689500, 0, 7}, {690999, 0, 0},
    {691000, 0, 0}, {831765, 0, 0},
};

TEST_F(Timeline, BeatWindowsSetFlashAndWobble)
{
    const std::string setUp = stateLine();
    EXPECT_TRUE(lineHas(setUp, "\"flash\":0,\"wobble\":0,"));
    for (const BeatCase& beat : kBeats) {
        playTo(beat.T);
        // The comma after each number ends it, so an expected 1 does not match 16.
        const std::string expected =
            "\"flash\":" + std::to_string(beat.flash) + ",\"wobble\":" + std::to_string(beat.wobble) + ",";
        EXPECT_TRUE(lineHas(stateLine(), expected)) << "T = " << beat.T;
    }
}

// The slots in list order; {12, 13} and {13, 12} are different results.
struct ActiveCase {
    int32_t T;
    std::vector<int> slots;
};

// A hide moves the last entry into the gap, so the order records which script ran first.
const ActiveCase kActive[] = {
    {0, {0, 1, 2}},
    {127999, {0, 1, 2}},
    {128000, {4, 5, 6, 7, 8, 9, 10, 11}},
    {130000, {4, 5, 6, 7, 8, 9, 10, 11}},
    {255999, {4, 5, 6, 7, 8, 9, 10, 11}},
    {256000, {12, 13}},
    {288000, {16, 17, 18, 19, 20}},
    {303999, {16, 17, 18, 19, 20}},
    {304000, {16, 17, 18, 19, 20, 21}},
    {320000, {13, 12}},
    {352000, {16, 17, 18, 19, 20}},
    {448000, {13, 12}},
    {480000, {16, 17, 18, 19, 20}},
    {512000, {22, 23, 24, 27}},
    {576000, {13, 12}},
    {608000, {22, 23, 24, 27}},
    {640000, {11, 10, 9, 8, 4, 5, 6, 7}},
    {752999, {11, 10, 9, 8, 4, 5, 6, 7}},
    {753000, {28, 29, 30, 31}},
    {755000, {28, 29, 30, 31}},
    {831765, {28, 29, 30, 31}},
};

TEST_F(Timeline, ShowAndHideWindowsBuildTheActiveList)
{
    for (const ActiveCase& expected : kActive) {
        playTo(expected.T);
        EXPECT_EQ(activeSlots(), expected.slots) << "T = " << expected.T;
    }
    // The list closes the state line, so the brackets also show that nothing follows it.
    EXPECT_TRUE(lineHas(stateLine(), "\"active\":[28,29,30,31]}"));
}

TEST_F(Timeline, CatchUpStillRunsAHideWindowThatAStallJumpsOver)
{
    playTo(127000);
    EXPECT_EQ(activeSlots(), (std::vector<int>{0, 1, 2}));
    playTo(131000);  // the opening's hide window [128000, 130000) falls inside the step
    EXPECT_EQ(activeSlots(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(Timeline, WithoutCatchUpAJumpedHideWindowLeavesTheOldScene)
{
    playTo(127000);
    // A single update straight to T = 131000, which takes a clock and so has the offset removed.
    // The new slots are shown, but 0, 1 and 2 stay because no update fell inside the hide window.
    updateTimeline(scene, 131000 - kScriptTimeOffset);
    EXPECT_EQ(activeSlots(), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(Timeline, CatchUpShowsTheFinaleAfterAStall)
{
    playTo(752000);
    // The step passes 753000, where the finale's slots replace the earlier ones; the extra frames
    // come at 753000, 754000 and 755000.
    playTo(756000);
    EXPECT_EQ(activeSlots(), (std::vector<int>{28, 29, 30, 31}));
}

TEST_F(Timeline, CatchUpStepsLieEveryThousandTicksAfterThePreviousFrame)
{
    // From T = 3000 to 12000 the extra frames fall at 4000, 5000, 6000 and 7000 inside the first
    // post's snap window [4000, 8000); the last of them (p = 0.75) leaves colour 2.
    playTo(3000);
    // At 7000 the window's progress is (7000 - 4000) / 4000 = 0.75. One jump to 12000 would land
    // past its end and leave the post unsnapped.
    playTo(12000);
    // The cast is unchecked, so slot 1 has to hold a CsgGroup.
    const CsgGroup& gate = static_cast<CsgGroup&>(slot(1));
    EXPECT_EQ(gate.children[0]->position.y, 11.875f);
    EXPECT_EQ(gate.children[0]->colour, 2);
}

}  // namespace
