#include "render/asciicast.h"

#include <cstdio>
#include <cstring>

#include "cells/cell_tables.h"

namespace {

// What the demo sends when it takes the terminal, less what only a live session needs (the title
// stack, the resize request, mouse and keyboard reports), and its two start-up messages.
constexpr char kSetUp[] =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b]2;Vantrel\x1b\\\x1b[0m\x1b[2J\x1b[Hinit.. use alt+enter? ";
// The messages leave the text cursor here; every frame puts it back.
constexpr int kMessageColumn = 22;
constexpr char kHandBack[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

size_t eventLine(int64_t ms, const char* text, size_t length, char* line)
{
    int prefix = std::snprintf(line, 64, "[%lld.%03lld, \"o\", \"", static_cast<long long>(ms / 1000),
                               static_cast<long long>(ms % 1000));
    size_t at = static_cast<size_t>(prefix);
    at += jsonEscape(text, length, line + at);
    std::memcpy(line + at, "\"]\n", 3);
    return at + 3;
}

std::string eventString(int64_t ms, const char* text, size_t length)
{
    std::string line(length * 6 + 64, '\0');
    line.resize(eventLine(ms, text, length, line.data()));
    return line;
}

}  // namespace

size_t jsonEscape(const char* text, size_t length, char* out)
{
    char* at = out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            std::memcpy(at, "\\u00", 4);
            at[4] = kHex[c >> 4];
            at[5] = kHex[c & 15];
            at += 6;
        } else {
            *at++ = static_cast<char>(c);
        }
    }
    return static_cast<size_t>(at - out);
}

void AsciicastWriter::begin(bool trueColour, int64_t originMs)
{
    encoder = FrameEncoder{};
    encoder.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Sgr16;
    encoder.cursorColumn = kMessageColumn;
    originMillisecond = originMs;
}

std::string AsciicastWriter::header() const
{
    return "{\"version\": 2, \"width\": " + std::to_string(kScreenColumns) + ", \"height\": " +
           std::to_string(kScreenRows) + ", \"title\": \"Vantrel\", \"env\": {\"TERM\": \"xterm-256color\"}}\n" +
           eventString(0, kSetUp, sizeof kSetUp - 1);
}

size_t AsciicastWriter::frame(const uint32_t* cells, int64_t ms, char* line)
{
    static char bytes[kMaxFrameBytes];
    const size_t length = encodeFrame(encoder, cells, bytes);
    return length == 0 ? 0 : eventLine(ms - originMillisecond, bytes, length, line);
}

void AsciicastWriter::seen(const uint32_t* cells)
{
    static char bytes[kMaxFrameBytes];
    encodeFrame(encoder, cells, bytes);
}

std::string AsciicastWriter::end(int64_t ms)
{
    // As the demo ends: a blank screen in light grey on black, then the terminal handed back.
    static uint32_t blank[kScreenCells];
    for (uint32_t& cell : blank) cell = makeCell(kBlankCharacter, 7, 0);
    static char bytes[kMaxFrameBytes + sizeof kHandBack];
    size_t length = encodeFrame(encoder, blank, bytes);
    std::memcpy(bytes + length, kHandBack, sizeof kHandBack - 1);
    return eventString(ms - originMillisecond, bytes, length + sizeof kHandBack - 1);
}
