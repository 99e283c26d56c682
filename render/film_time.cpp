/*
 * Turns typed film times into demo clock ticks. parseFilmTime picks the form from a final 's' or a
 * colon, the two readers check the digits and gather the number in 64 bits, and one range check at
 * the end covers all three forms. Numbers that are too large are held at values which still fail
 * that check, so long input cannot overflow. clock is written only on success.
 */
#include "render/film_time.h"

#include <cstring>
#include <limits>

#include "timeline/clock_units.h"

namespace {

// As int64 the product below is 6442450941, which makes kMaxMilliseconds 257698038. That already
// converts to 2147483650 ticks, past kMaxClock, so longer times can be refused unconverted.
constexpr int64_t kMaxClock = std::numeric_limits<int32_t>::max();
// Keeps every intermediate product far below the int64 limit.
constexpr int64_t kMaxMilliseconds = kMaxClock * 3 / 25 + 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits from text[from, to) into value; false when there are none or one is not a digit.
bool readWhole(const char* text, size_t from, size_t to, int64_t& value)
{
    if (from >= to) return false;
    value = 0;
    for (size_t i = from; i < to; ++i) {
        if (!isDigit(text[i])) return false;
        if (value <= kMaxClock) value = value * 10 + (text[i] - '0');  // stops growing once out of range
    }
    return true;
}

// Reads "S" or "S.FFF..." from text[from, to) as whole milliseconds, truncated.
bool readSeconds(const char* text, size_t from, size_t to, int64_t& milliseconds)
{
    const char* dot = static_cast<const char*>(std::memchr(text + from, '.', to - from));
    size_t wholeEnd = dot ? size_t(dot - text) : to;
    int64_t seconds = 0;
    if (!readWhole(text, from, wholeEnd, seconds)) return false;
    int64_t fraction = 0;
    if (dot) {
        // "5." is refused here, ".5" by readWhole: a dot needs digits on both sides.
        if (wholeEnd + 1 >= to) return false;
        int scale = 100;
        for (size_t i = wholeEnd + 1; i < to; ++i) {
            if (!isDigit(text[i])) return false;
            fraction += (text[i] - '0') * scale;
            // Reaches 0 after three digits, so ".3456" adds 300, 40, 5 and 0.
            scale /= 10;
        }
    }
    milliseconds = seconds > kMaxMilliseconds ? kMaxMilliseconds + 1 : seconds * 1000 + fraction;
    return true;
}

}  // namespace

bool parseFilmTime(const char* text, int32_t& clock, std::string& problem)
{
    const size_t length = std::strlen(text);
    const std::string quoted = std::string("'") + text + "'";
    problem = quoted + " is not a time (CLOCK ticks, SECONDS followed by s, or MINUTES:SECONDS)";
    int64_t value = 0;
    if (length > 0 && text[0] == '-') {
        problem = quoted + " must not be negative";
        return false;
    }
    // "1:05s" takes this branch and fails on the colon, so the two song forms cannot be mixed.
    if (length > 0 && text[length - 1] == 's') {
        if (!readSeconds(text, 0, length - 1, value)) return false;
        value = value > kMaxMilliseconds ? kMaxClock + 1 : ticksFromSongMilliseconds(value);
    } else if (const char* colon = std::strchr(text, ':')) {
        const size_t at = size_t(colon - text);
        int64_t minutes = 0, milliseconds = 0;
        if (!readWhole(text, 0, at, minutes) || !readSeconds(text, at + 1, length, milliseconds)) return false;
        if (milliseconds >= 60000) {
            problem = quoted + ": the seconds must be below 60";
            return false;
        }
        // Above 4294 minutes the product is skipped. "1:05.25" gives 65250 ms and 543750 ticks.
        value = minutes > kMaxMilliseconds / 60000 ? kMaxClock + 1
                                                   : ticksFromSongMilliseconds(minutes * 60000 + milliseconds);
    } else {
        const size_t from = length > 0 && text[0] == '+' ? 1 : 0;
        if (!readWhole(text, from, length, value)) return false;
    }
    if (value > kMaxClock) {
        problem = quoted + " is out of range (the clock runs to " + std::to_string(kMaxClock) + ")";
        return false;
    }
    clock = static_cast<int32_t>(value);
    return true;
}
