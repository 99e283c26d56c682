// The demo's command line.
#include <gtest/gtest.h>

#include <vector>

#include "driver/command_line.h"

namespace {

struct VolumeCase {
    const char* text;
    int32_t volume;
};

TEST(CommandLine, VolumeConvertsLikeAtoiWithoutOverflow)
{
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so the
    // minus sign would be applied to a wider literal. Values past either end are expected to stop
    // at that end.
    const VolumeCase cases[] = {
        {"128", 128},       {"  \t64", 64},          {"+7", 7},         {"-3", -3},
        {"12abc", 12},      {"abc", 0},              {"", 0},           {"- 5", 0},
        {"2147483647", 2147483647},                  {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},            {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},     {"-99999999999999999999999", -2147483647 - 1},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(volumeFromText(c.text), c.volume);
    }
}

struct LineCase {
    std::vector<const char*> words;
    bool accepted;
    int32_t volume;
    bool manual, showFps;
};

TEST(CommandLine, Words)
{
    // 256 is the volume that stays when no value was read, as with a trailing "-volume", which is
    // still accepted. Words take effect as they are read: in {"-showFps", "x", "-manual"} the
    // unknown "x" ends the reading, so showFps is already set and manual is not.
    const LineCase cases[] = {
        {{}, true, 256, false, false},
        {{"-manual", "-showFps"}, true, 256, true, true},
        {{"-volume"}, true, 256, false, false},
        {{"-volume", "10", "-volume"}, true, 10, false, false},
        {{"-volume", "10", "-volume", "20"}, true, 20, false, false},
        {{"-volume", "loud"}, true, 0, false, false},
        {{"-volume", "-manual"}, true, 0, false, false},  // the value is consumed, whatever it says
        {{"-Manual"}, false, 256, false, false},
        {{"-showFps", "x", "-manual"}, false, 256, false, true},
        {{"-manual", "-manual"}, true, 256, true, false},
    };
    for (const LineCase& c : cases) {
        // Word 0 is the program's name. No null pointer follows the last word, so the reader must
        // stop at argc.
        std::vector<const char*> argv{"vantrel"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(testing::PrintToString(c.words));
        DemoOptions options;
        EXPECT_EQ(readCommandLine(static_cast<int>(argv.size()), argv.data(), options), c.accepted);
        EXPECT_EQ(options.volume, c.volume);
        EXPECT_EQ(options.manual, c.manual);
        EXPECT_EQ(options.showFps, c.showFps);
    }
}

}  // namespace
