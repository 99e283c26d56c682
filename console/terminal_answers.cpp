/*
 * Builds the escape sequences that query the terminal and scans the bytes that come back.
 * readAnswers finds where each sequence ends and hands its contents to csiAnswer or oscAnswer,
 * which set the matching fields of one TerminalAnswers; a sequence neither recognises changes
 * nothing. Answers may arrive in pieces, provided the caller keeps the bytes beyond the returned
 * count and passes them again.
 */
#include "console/terminal_answers.h"

#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Up to four numbers separated by ';' from p; returns where they end.
size_t readNumbers(const char* p, size_t length, int* numbers, int& count)
{
    count = 0;
    size_t i = 0;
    // -1 marks a number left out: "6;;10" gives 6, -1, 10, and empty text gives a single -1.
    int value = -1;
    for (; i < length && (isDigit(p[i]) || p[i] == ';'); ++i) {
        if (p[i] == ';') {
            if (count < 4) numbers[count++] = value;
            value = -1;
        } else if (value < 100000) {
            // Digits stop counting once value reaches 100000, so it stays at or below 999999 and
            // cannot overflow; the remaining digits are still consumed.
            value = (value < 0 ? 0 : value * 10) + (p[i] - '0');
        }
    }
    if (count < 4) numbers[count++] = value;
    return i;
}

int hexDigit(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A CSI answer at p (after ESC [): DECRPM, cell size, keyboard flags, the fence.
void csiAnswer(const char* p, size_t length, TerminalAnswers& answers)
{
    const bool question = length > 0 && p[0] == '?';
    int numbers[4];
    int count = 0;
    // end counts from p, so the skipped '?' is added back: for "?2026;2$y" it is 7 and rest is
    // "$y".
    const size_t end = (question ? 1 : 0) + readNumbers(p + (question ? 1 : 0), length - (question ? 1 : 0), numbers, count);
    const char* rest = p + end;
    const size_t restLength = length - end;
    if (question && restLength == 1 && rest[0] == 'u') answers.keyboard = true;
    if (question && restLength == 1 && rest[0] == 'c') answers.fence = true;
    if (question && restLength == 2 && rest[0] == '$' && rest[1] == 'y' && count == 2 && numbers[0] == 2026)
        answers.synchronized = numbers[1];
    // Height comes before width: "6;20;10t" means 20 high and 10 wide. A size of 0 or one left out
    // (-1) is refused.
    if (!question && restLength == 1 && rest[0] == 't' && count == 3 && numbers[0] == 6 && numbers[1] > 0 &&
        numbers[2] > 0) {
        answers.cellHeight = numbers[1];
        answers.cellWidth = numbers[2];
    }
}

// An OSC answer (after ESC ]): 4;255;rgb:... for the palette's last entry; 11;rgb:RRRR/GGGG/BBBB
// with 1 to 4 hex digits a colour for the background.
void oscAnswer(const char* p, size_t length, TerminalAnswers& answers)
{
    static const char kLastEntry[] = "4;255;rgb:";
    if (length > sizeof kLastEntry - 1 && std::memcmp(p, kLastEntry, sizeof kLastEntry - 1) == 0) {
        answers.palette256 = true;
        return;
    }
    static const char kBackground[] = "11;rgb:";
    const size_t prefix = sizeof kBackground - 1;
    if (length <= prefix || std::memcmp(p, kBackground, prefix) != 0) return;
    int sum = 0;
    size_t i = prefix;
    for (int channel = 0; channel < 3; ++channel) {
        // n digits reach at most 16^n - 1, so "f" and "ffff" both scale to 255, and "8000" to
        // 32768 * 255 / 65535 = 127.
        int value = 0;
        int digits = 0;
        for (; i < length && hexDigit(p[i]) >= 0; ++i, ++digits) value = value * 16 + hexDigit(p[i]);
        if (digits < 1 || digits > 4) return;
        // Scaled to 0..255 whatever the number of digits.
        sum += value * 255 / ((1 << (4 * digits)) - 1);
        if (channel < 2) {
            if (i >= length || p[i] != '/') return;
            ++i;
        }
    }
    if (i != length) return;
    // Stored only after all three colours parsed, so a malformed answer leaves the field alone.
    // ffff/8000/0000 gives (255 + 127 + 0) / 3 = 127.
    answers.backgroundLightness = sum / 3;
}

}  // namespace

std::string questionBytes(const TerminalQuestions& questions)
{
    std::string bytes;
    if (questions.keyboard) bytes += "\x1b[?u";
    if (questions.synchronized) bytes += "\x1b[?2026$p";
    if (questions.cellSize) bytes += "\x1b[16t";
    if (questions.palette256) bytes += "\x1b]4;255;?\x1b\\";
    if (questions.background) bytes += "\x1b]11;?\x1b\\";
    return bytes + "\x1b[c";
}

size_t readAnswers(const char* bytes, size_t length, TerminalAnswers& answers)
{
    size_t i = 0;
    while (i < length) {
        if (bytes[i] != '\x1b' || i + 1 >= length) {
            if (bytes[i] != '\x1b') {
                ++i;
                continue;
            }
            return i;
        }
        const char kind = bytes[i + 1];
        if (kind == '[') {
            size_t j = i + 2;
            while (j < length && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
            if (j == length) return i;
            // The length includes the final byte, because csiAnswer tells the answers apart by it.
            csiAnswer(bytes + i + 2, j + 1 - (i + 2), answers);
            i = j + 1;
        } else if (kind == ']') {
            // Ends with ST (ESC \) or BEL.
            size_t j = i + 2;
            // An ESC that is the last byte so far does not end the text: j runs on to length and
            // the whole sequence waits for more bytes.
            while (j < length && bytes[j] != '\x07' && !(bytes[j] == '\x1b' && j + 1 < length && bytes[j + 1] == '\\'))
                ++j;
            if (j == length || (bytes[j] == '\x1b' && j + 1 == length)) return i;
            oscAnswer(bytes + i + 2, j - (i + 2), answers);
            i = bytes[j] == '\x07' ? j + 1 : j + 2;
        } else {
            i += 2;
        }
    }
    return i;
}

bool wrapInSynchronizedUpdate(const TerminalAnswers& answers)
{
    // The initial -1 counts as yes, like 1, 2 and 3; 4 counts as no because the mode can never be
    // switched on.
    return answers.synchronized != 0 && answers.synchronized != 4;
}
