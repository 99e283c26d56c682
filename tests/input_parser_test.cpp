// The terminal input parser: byte strings from terminals in, InputState bytes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

#include "console/input_parser.h"

namespace {

// Feeds byte strings to the terminal input parser at made-up times and checks the InputState it
// leaves. feedInput takes bytes into a pending buffer; takeInputEvents turns them into key and
// mouse bytes and returns true once Escape is read. Both objects live in the fixture, so held keys
// and unread bytes carry over between polls until startOver. Times are plain numbers passed in, so
// nothing here has to sleep.
class InputParserTest : public ::testing::Test {
protected:
    InputParser parser;
    InputState state{};

    void feed(const std::string& bytes, int64_t nowMs)
    {
        // Input that does not fit the pending buffer is taken in part and fails here. A failed
        // ASSERT leaves just this helper; the calling test runs on.
        ASSERT_EQ(feedInput(parser, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nowMs),
                  bytes.size());
    }
    bool poll(int64_t nowMs) { return takeInputEvents(parser, state, nowMs); }
    bool feedAndPoll(const std::string& bytes, int64_t nowMs)
    {
        feed(bytes, nowMs);
        return poll(nowMs);
    }
    void startOver()
    {
        // resetInput clears the output bytes alone. Unread bytes sit in the parser and would leak
        // into the next case if it were kept.
        parser = InputParser{};
        resetInput(state);
    }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(&state); }
    bool allZero() const
    {
        for (int i = 0; i < 16; ++i)
            if (bytes()[i] != 0) return false;
        return true;
    }
};

struct KittyKey {
    const char* name;
    int code;
    // Offset into InputState read as raw bytes, so the test pins the memory layout too: "0" must
    // land in byte 10.
    int byte;
};

TEST_F(InputParserTest, KittyPressRepeatReleaseOfEachKey)
{
    const KittyKey keys[] = {{"s", 's', 0}, {"0", '0', 10}, {"=", '=', 8}, {"-", '-', 9},
                             {"z", 'z', 1}, {"a", 'a', 2}, {"x", 'x', 3}, {"c", 'c', 11}};
    for (const KittyKey& key : keys) {
        SCOPED_TRACE(key.name);
        resetInput(state);
        const std::string code = std::to_string(key.code);
        EXPECT_FALSE(feedAndPoll("\x1b[" + code + "u", 0));
        EXPECT_EQ(bytes()[key.byte], 1);
        // No release report yet: the key stays held however long it takes.
        EXPECT_FALSE(poll(10000));
        EXPECT_EQ(bytes()[key.byte], 1);
        // After the semicolon come the modifiers plus one, then the event type: 1:2 is a repeat
        // without modifiers, 1:3 a release.
        EXPECT_FALSE(feedAndPoll("\x1b[" + code + ";1:2u", 10010));
        EXPECT_EQ(bytes()[key.byte], 1);
        EXPECT_FALSE(feedAndPoll("\x1b[" + code + ";1:3u", 10020));
        EXPECT_TRUE(allZero());
    }
}

TEST_F(InputParserTest, KittyEscapePressAndReleaseBothEnd)
{
    EXPECT_TRUE(feedAndPoll("\x1b[27u", 0));
    EXPECT_TRUE(feedAndPoll("\x1b[27;1:3u", 0));
}

TEST_F(InputParserTest, KittyReleaseUnderShiftStillLetsGo)
{
    feedAndPoll("\x1b[115u", 0);
    EXPECT_EQ(state.keyForward, 1);
    // 2:3 is Shift (1 + 1) and a release. Shift turns a press into "S", which does nothing, but
    // the release must still match: with release reports no timeout would free the key.
    feedAndPoll("\x1b[115;2:3u", 10);
    EXPECT_EQ(state.keyForward, 0);
}

TEST_F(InputParserTest, TapOfZeroBetweenPollsGrabsNothingWithReleaseReports)
{
    feedAndPoll("\x1b[48u\x1b[48;1:3u", 0);
    EXPECT_EQ(state.keyGrab, 0);
}

TEST_F(InputParserTest, UpperCaseSChangesNothing)
{
    // Four forms of "S": the plain byte, Shift (1 + 1 = 2), Caps Lock (1 + 64 = 65) and code 83
    // itself.
    const char* inputs[] = {"S", "\x1b[115;2u", "\x1b[115;65u", "\x1b[83u"};
    for (const char* input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        resetInput(state);
        EXPECT_FALSE(feedAndPoll(input, 0));
        EXPECT_TRUE(allZero());
    }
    // Shift and Caps Lock together give the lower case again.
    feedAndPoll("\x1b[115;66u", 0);
    EXPECT_EQ(state.keyForward, 1);
}

TEST_F(InputParserTest, CtrlCIsAnOrdinaryKeyThatChangesNothing)
{
    // The same key in both encodings: byte 3, and code 99 with Ctrl (1 + 4 = 5).
    const char* inputs[] = {"\x03", "\x1b[99;5u"};
    for (const char* input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        resetInput(state);
        EXPECT_FALSE(feedAndPoll(input, 0));
        EXPECT_TRUE(allZero());
    }
}

struct SuspendCase {
    const char* input;
    bool suspends;
};

TEST_F(InputParserTest, CtrlZAsksForASuspendAndTheKeysAfterItWait)
{
    // The byte, the keyboard protocol's press (also with Caps Lock), not its repeat or release,
    // not with Alt, and not a plain "z".
    const SuspendCase cases[] = {{"s\x1a" "z", true},         {"s\x1b[122;5uz", true},  {"s\x1b[122;69uz", true},
                                 {"s\x1b[122;5:2uz", false}, {"s\x1b[122;5:3uz", false}, {"s\x1b[122;7uz", false},
                                 {"sz", false}};
    // Modifier 5 is Ctrl (1 + 4), 69 adds Caps Lock (64), 7 adds Alt (2). The leading "s" shows
    // that keys before the request count, the trailing "z" whether reading stopped there.
    for (const SuspendCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        startOver();
        EXPECT_FALSE(feedAndPoll(c.input, 0));
        EXPECT_EQ(parser.suspendAsked, c.suspends);
        EXPECT_EQ(state.keyForward, 1);
        EXPECT_EQ(state.keyBack, c.suspends ? 0 : 1);
        if (!c.suspends) continue;
        // The caller suspends; then the rest comes, and keys held before let go.
        parser.suspendAsked = false;
        // This drops the held "s" but must leave the unread "z": the next poll gets no new bytes
        // and still has to find it.
        releaseAllKeys(parser, state);
        EXPECT_EQ(state.keyForward, 0);
        EXPECT_FALSE(poll(1));
        EXPECT_EQ(state.keyBack, 1);
        EXPECT_EQ(state.keyForward, 0);
    }
}

TEST_F(InputParserTest, PlainKeyIsHeldUntilAQuietTime)
{
    feedAndPoll("s", 0);
    EXPECT_EQ(state.keyForward, 1);
    // Before auto-repeat sets in the key still counts as held.
    poll(kFirstHoldMs - 1);
    EXPECT_EQ(state.keyForward, 1);
    // A plain byte has no release report, so age decides: held below kFirstHoldMs, let go when the
    // age equals it.
    poll(kFirstHoldMs);
    EXPECT_EQ(state.keyForward, 0);
}

TEST_F(InputParserTest, PlainAutoRepeatKeepsTheKeyHeld)
{
    int64_t t = 0;
    feedAndPoll("s", t);
    for (t = 500; t <= 1500; t += 33) {
        feedAndPoll("s", t);
        ASSERT_EQ(state.keyForward, 1);
        poll(t + 16);
        ASSERT_EQ(state.keyForward, 1);
    }
    // The loop variable ends one step too far: the last byte came at 1490 and t stops at 1523.
    // Once repeats have come, kRepeatHoldMs applies, counted from that last byte.
    const int64_t last = t - 33;
    poll(last + kRepeatHoldMs - 1);
    EXPECT_EQ(state.keyForward, 1);
    poll(last + kRepeatHoldMs);
    EXPECT_EQ(state.keyForward, 0);
}

TEST_F(InputParserTest, PlainTapOfZeroGrabsOnce)
{
    feedAndPoll("0", 0);
    EXPECT_EQ(state.keyGrab, 1);
    poll(1);
    EXPECT_EQ(state.keyGrab, 0);
    // Held: auto-repeat bytes arrive between polls (also during a long grab).
    feedAndPoll("0", 100);
    // Three bytes in one batch make one grab and queue no others. A plain "0" lasts a single poll,
    // not a hold time, so the poll 1 ms later clears it.
    feedAndPoll("000", 2100);
    EXPECT_EQ(state.keyGrab, 1);
    poll(2101);
    EXPECT_EQ(state.keyGrab, 0);
}

struct MouseCase {
    const char* report;
    // Reports count columns and rows from 1, the state from 0: 11;26 gives 10 and 25.
    uint8_t x, y, left, right;
};

TEST_F(InputParserTest, SgrMouseReports)
{
    // In order: each builds on the button state the ones before left.
    const MouseCase cases[] = {
        {"\x1b[<35;11;26M", 10, 25, 0, 0},   // motion, no button
        {"\x1b[<0;1;1M", 0, 0, 1, 0},        // left down
        {"\x1b[<32;5;6M", 4, 5, 1, 0},       // dragged with left
        {"\x1b[<2;5;6M", 4, 5, 0, 0},        // right down too: both give 0
        {"\x1b[<34;7;8M", 6, 7, 0, 0},       // dragged with both
        {"\x1b[<0;7;8m", 6, 7, 0, 1},        // left up: right alone
        {"\x1b[<64;7;8M", 6, 7, 0, 0},       // wheel
        {"\x1b[<2;7;8m", 6, 7, 0, 0},        // right up
        {"\x1b[<1;80;50M", 79, 49, 0, 0},    // middle down
        {"\x1b[<1;80;50m", 79, 49, 0, 0},
        {"\x1b[<2;300;2M", 43, 1, 0, 1},     // column 299: low 8 bits
        {"\x1b[<35;1;1M", 0, 0, 0, 0},       // motion with nothing held
    };
    // No startOver here, as the table depends on its order. In the button code 32 marks motion and
    // 3 no button, so the final 35 clears the right button though its release never came. Columns
    // keep one byte: 300 - 1 = 299, and 299 - 256 = 43.
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.report));
        EXPECT_FALSE(feedAndPoll(c.report, 0));
        EXPECT_EQ(state.mouseX, c.x);
        EXPECT_EQ(state.mouseY, c.y);
        EXPECT_EQ(state.leftButton, c.left);
        EXPECT_EQ(state.rightButton, c.right);
    }
}

TEST_F(InputParserTest, LoneEscapeOnceNothingFollows)
{
    EXPECT_FALSE(feedAndPoll("\x1b", 0));
    // A lone escape byte may be the start of a sequence, so it is held back until its age reaches
    // kEscapeWaitMs.
    EXPECT_FALSE(poll(kEscapeWaitMs - 1));
    EXPECT_TRUE(poll(kEscapeWaitMs));
}

TEST_F(InputParserTest, EscapeBeforeAnotherKeyIsEscape)
{
    // Terminals commonly send Alt+s as these two bytes. Here they mean Escape, without the wait,
    // and the "s" is not applied.
    EXPECT_TRUE(feedAndPoll("\x1bs", 0));
    EXPECT_EQ(state.keyForward, 0);
}

TEST_F(InputParserTest, EscapeInTheMiddleOfABatchEndsIt)
{
    // Events before the Escape are applied, those after it are not. In the third batch a release
    // report alone is enough to end it.
    const char* batches[] = {"s\x1b[27uz", "s\x1b\x1bz", "s\x1b[27;1:3u\x1b[122u"};
    for (const char* batch : batches) {
        SCOPED_TRACE(testing::PrintToString(batch));
        startOver();
        EXPECT_TRUE(feedAndPoll(batch, 0));
        EXPECT_EQ(state.keyForward, 1);
        EXPECT_EQ(state.keyBack, 0);
    }
}

TEST_F(InputParserTest, AtMost32EventsAPollTheRestNext)
{
    std::string batch;
    // 40 motions and a key: the first poll stops after 32 events at column 32 (mouseX 31), the
    // second takes the other 8 and the "s". All 432 bytes must fit the pending buffer, or feed
    // fails.
    for (int column = 1; column <= 40; ++column) batch += "\x1b[<35;" + std::to_string(column) + ";1M";
    batch += "s";
    feedAndPoll(batch, 0);
    EXPECT_EQ(state.mouseX, 31);
    EXPECT_EQ(state.keyForward, 0);
    poll(1);
    EXPECT_EQ(state.mouseX, 39);
    EXPECT_EQ(state.keyForward, 1);
}

TEST_F(InputParserTest, SequenceSplitAcrossReads)
{
    // Cuts after the escape byte, after the bracket, inside a number and just before the final
    // letter.
    const char* firstParts[] = {"\x1b", "\x1b[", "\x1b[11", "\x1b[115;1", "\x1b[<0;10", "\x1b[<0;10;20"};
    for (const char* first : firstParts) {
        SCOPED_TRACE(testing::PrintToString(first));
        startOver();
        const std::string whole = std::string(first)[2] == '<' ? "\x1b[<0;10;20M" : "\x1b[115;1u";
        EXPECT_FALSE(feedAndPoll(first, 0));
        EXPECT_TRUE(allZero());  // digits of a sequence are no keys ("0" would grab)
        EXPECT_FALSE(feedAndPoll(whole.substr(std::string(first).size()), 20));
        if (whole[2] == '<') {
            EXPECT_EQ(state.leftButton, 1);
            EXPECT_EQ(state.mouseX, 9);
            EXPECT_EQ(state.mouseY, 19);
        } else {
            EXPECT_EQ(state.keyForward, 1);
        }
    }
}

struct SkippedCase {
    const char* name;
    std::vector<std::string> reads;  // each fed and polled 10 ms after the one before
    int forwardAtEnd;                // the "s" that follows, when there is one
};

TEST_F(InputParserTest, OtherSequencesAreSkipped)
{
    // A digit that leaks out of the sequence as a key would set keyGrab, which is checked after
    // each piece.
    const std::string zeros(5000, '0');
    const SkippedCase cases[] = {
        {"arrow, function key, SS3 key, late protocol answer, device attributes",
         {"\x1b[A\x1b[15~\x1bOP\x1b[?1u\x1b[?62;22c"}, 0},
        // Longer than the pending buffer: its digits would be stills, its 'u' nothing.
        {"an endless sequence in one paste", {"\x1b[" + zeros + "u"}, 0},
        {"an endless sequence, then a key", {"\x1b[" + zeros + "us"}, 1},
        {"an endless sequence over many reads", {"\x1b[", zeros.substr(0, 3000), zeros.substr(3000), "u", "s"}, 1},
        {"an endless sequence broken off by Ctrl+C", {"\x1b[" + zeros + "\x03s"}, 1},
    };
    for (const SkippedCase& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        int64_t now = 0;
        for (const std::string& read : c.reads) {
            // The demo feeds what fits, polls, and feeds the rest.
            for (size_t fed = 0; fed < read.size();) {
                const size_t taken =
                    feedInput(parser, reinterpret_cast<const uint8_t*>(read.data()) + fed, read.size() - fed, now);
                // With a full buffer that takes nothing, this loop would never end. Moving the
                // time on lets the poll give the sequence up, so the test fails with a message
                // instead of hanging.
                if (taken == 0 && fed > 0 && parser.pendingLength == kPendingInputBytes) {
                    ADD_FAILURE() << "the buffer stays full at byte " << fed;
                    now += kSequenceWaitMs;  // as the demo would: the sequence is given up
                }
                fed += taken;
                EXPECT_FALSE(poll(now));
                EXPECT_EQ(state.keyGrab, 0) << "at byte " << fed;
            }
            now += 10;
        }
        EXPECT_EQ(state.keyForward, c.forwardAtEnd);
        // The plain "s" has no release report, so quiet time must free it.
        EXPECT_FALSE(poll(now + 1000));  // past every hold and wait
        EXPECT_TRUE(allZero());
        EXPECT_EQ(parser.pendingLength, 0u);
    }
}

TEST_F(InputParserTest, KeyTraceLines)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    NoWaitOutput trace;
    openNoWaitOutput(trace, fds[1]);
    parser.trace = &trace;
    feedAndPoll("s\x03", 0);
    feedAndPoll("\x1b[99;5u\x1b[115;1:3u\x1b[57441;2u", 10);
    closeNoWaitOutput(trace);
    // With the write end closed, the read below returns 0 instead of waiting if nothing was
    // traced.
    close(fds[1]);
    char buffer[512] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    // One line for each of the five events: b is 1 for a press, 0 for a release; c is 8 with Ctrl,
    // 16 with Shift; v is the upper-case letter (115 gives 83). Byte 3 and the 99;5 report give
    // the same line.
    EXPECT_STREQ(buffer,
                 "[b1 c0 115=115 r1 v83 v0]\n"
                 "[b1 c8 3=3 r1 v67 v0]\n"
                 "[b1 c8 3=3 r1 v67 v0]\n"
                 "[b0 c0 115=115 r1 v83 v0]\n"
                 "[b1 c16 0=0 r1 v0 v0]\n");  // Left Shift has no character
}

}  // namespace
