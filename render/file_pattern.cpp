/*
 * Checks numbered file name patterns, builds names from them and finds the number back in a name.
 * The three public functions walk the pattern alike and share one reader for the number field.
 * Only the check acts on that reader's result, so a pattern must pass it before the other two use
 * it.
 */
#include "render/file_pattern.h"

namespace {

// One number field at pattern[at] ('%' already seen at at - 1): its zero flag, width and length.
struct NumberField {
    bool zeroPadded = false;
    int width = 0;
    size_t length = 0;  // characters after the '%', through the 'd'
};

// For "%05d" with at on the 0, this gives zeroPadded, width 5 and length 3.
bool readNumberField(const std::string& pattern, size_t at, NumberField& field)
{
    size_t i = at;
    if (i < pattern.size() && pattern[i] == '0') {
        field.zeroPadded = true;
        ++i;
    }
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
        field.width = field.width * 10 + (pattern[i] - '0');
        // Testing inside the loop stops a long run of digits before width can overflow.
        if (field.width > 32) return false;
        ++i;
    }
    if (i >= pattern.size() || pattern[i] != 'd') return false;
    field.length = i + 1 - at;
    return true;
}

}  // namespace

bool checkFilePattern(const std::string& pattern, std::string& error)
{
    int fields = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        NumberField field;
        if (!readNumberField(pattern, i + 1, field)) {
            error = "'" + pattern + "': only %d, %Nd, %0Nd (N up to 32) and %% may follow a %";
            return false;
        }
        if (++fields > 1) {
            error = "'" + pattern + "' holds more than one number field";
            return false;
        }
        // Lands on the 'd'; the loop's own step then moves past it.
        i += field.length;
    }
    if (pattern.empty()) {
        error = "the pattern is empty";
        return false;
    }
    return true;
}

std::string formatFilePattern(const std::string& pattern, int64_t index)
{
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        NumberField field;
        readNumberField(pattern, i + 1, field);
        std::string digits = std::to_string(index < 0 ? -index : index);
        std::string sign = index < 0 ? "-" : "";
        // The sign counts towards the width: -7 gives "-0007" for %05d and "   -7" for %5d. A
        // number longer than the width is written whole.
        size_t used = sign.size() + digits.size();
        size_t pad = size_t(field.width) > used ? size_t(field.width) - used : 0;
        if (field.zeroPadded)
            name += sign + std::string(pad, '0') + digits;
        else
            name += std::string(pad, ' ') + sign + digits;
        i += field.length;
    }
    return name;
}

int64_t filePatternIndex(const std::string& pattern, const std::string& name)
{
    // The pattern as text before and after its number field.
    std::string prefix, suffix;
    bool hasField = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Chosen anew for each character, so text after the field goes to the suffix.
        std::string& part = hasField ? suffix : prefix;
        if (pattern[i] != '%') {
            part += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            part += '%';
            ++i;
        } else {
            NumberField field;
            readNumberField(pattern, i + 1, field);
            hasField = true;
            i += field.length;
        }
    }
    if (!hasField) return name == prefix ? 0 : -1;
    // Requiring a longer name leaves at least one character for the number, keeps prefix and
    // suffix from overlapping and keeps the subtractions below from wrapping.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int64_t index = 0;
    int digits = 0;
    for (char c : middle) {
        // Leading spaces may be the padding of a field such as %5d.
        if (c == ' ' && digits == 0) continue;
        if (c < '0' || c > '9' || ++digits > 18) return -1;
        index = index * 10 + (c - '0');
    }
    // Formatting the index again rejects wrong padding: for %05d, "7" reads as 7 but would be
    // written "00007", so the result is -1.
    return digits > 0 && formatFilePattern(pattern, index) == name ? index : -1;
}
