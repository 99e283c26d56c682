/*
 * Turns the argument words into DemoOptions, using a number reader that saturates instead of
 * overflowing.
 */
#include "driver/command_line.h"

#include <cstring>
#include <limits>

int32_t volumeFromText(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Gathered as a negative number, which reaches one further than a positive one.
    constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 - (*p - '0');
        if (value < kLowest) value = kLowest - 1;  // saturated; more digits change nothing
    }
    // "-2147483648" fits exactly, while "2147483648" exceeds the positive limit by one and becomes
    // 2147483647 below.
    if (negative) return value < kLowest ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(value);
    if (value < -int64_t{std::numeric_limits<int32_t>::max()}) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(-value);
}

bool readCommandLine(int argc, const char* const* argv, DemoOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-volume") == 0) {
            if (i + 1 >= argc) return true;
            // The next word is consumed whatever it is: "-volume -manual" sets the volume to 0 and
            // does not turn manual on.
            options.volume = volumeFromText(argv[++i]);
        } else if (std::strcmp(word, "-manual") == 0) {
            options.manual = true;
        } else if (std::strcmp(word, "-showFps") == 0) {
            options.showFps = true;
        } else {
            // Options read before the unknown word keep their new values.
            return false;
        }
    }
    return true;
}
