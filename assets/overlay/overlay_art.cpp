/*
 * Parses the text art line by line and paints its rows onto a canvas. Each line goes to the reader
 * for its kind, which returns an empty string on success or a message that stops the run and comes
 * back with the line number in front. Keys and the open block of rows live in an ArtReader made
 * afresh per call, so they do not carry over to the next file. The drawn-row marks live in the
 * canvas, so several files can share a picture but cannot draw the same row twice. The canvas must
 * be cleared before the first file is drawn.
 */
#include "assets/overlay/overlay_art.h"

#include <array>
#include <charconv>
#include <cstring>
#include <optional>

namespace {

// Lies outside the pixel values 0..127 and 255, so an undefined character differs from one defined
// as clear.
constexpr int kNoKey = -1;

struct ArtReader {
    std::array<int, 256> keyPixel;  // pixel value per character, or kNoKey
    int nextRow = 0;
    int lastRow = -1;  // nextRow > lastRow: no block of rows open
    ArtReader() { keyPixel.fill(kNoKey); }
};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads a whole decimal number in [low, high] from the front of text, skipping leading blanks.
std::optional<int> takeNumber(std::string_view& text, int low, int high)
{
    // Digits are consumed only on success, and what follows them stays in text: "3 7" gives 3 and
    // leaves " 7" for the next call. Callers must check the remainder themselves, since "3x" also
    // gives 3. A number too large for int is refused like one out of range.
    text = trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < low || value > high)
        return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

std::string readKey(std::string_view line, ArtReader& reader)
{
    if (line.size() < 6 || line[5] != ' ')
        return "expected 'key C LEVEL COLOUR' or 'key C clear'";
    const auto character = static_cast<unsigned char>(line[4]);
    if (character == '|' || character < ' ' || character > '~')
        return "a key must be a printable character other than '|'";
    if (reader.keyPixel[character] != kNoKey)
        return std::string("key '") + line[4] + "' is already defined";
    std::string_view rest = line.substr(6);
    // The search starts after the key character, so '#' itself can be a key. Without a note, find
    // gives npos and substr keeps the whole rest.
    rest = trimmed(rest.substr(0, rest.find('#')));  // a note may follow after '#'
    if (rest == "clear") {
        reader.keyPixel[character] = kTransparentPixel;
        return {};
    }
    const auto level = takeNumber(rest, 0, 15);
    const auto colour = takeNumber(rest, 0, 7);
    if (!level || !colour || !trimmed(rest).empty())
        return "expected a level 0..15 and a colour 0..7, or 'clear'";
    // Level 3 with colour 7 gives 31; the largest value, 15 * 8 + 7 = 127, stays clear of the
    // transparent 255.
    reader.keyPixel[character] = *level * 8 + *colour;
    return {};
}

std::string readRows(std::string_view line, ArtReader& reader)
{
    if (reader.nextRow <= reader.lastRow)
        return "the rows before are not all drawn yet";
    std::string_view rest = line.substr(4);
    const auto first = takeNumber(rest, 0, kPictureRows - 1);
    // The dash must directly follow the first number: "10 -12" is refused, while "10- 12" passes
    // because takeNumber skips blanks before its digits.
    if (!first || rest.empty() || rest.front() != '-')
        return "expected 'rows FIRST-LAST' with rows 0..255";
    rest.remove_prefix(1);
    // Using the first row as the lower bound refuses a backward range such as 12-10 but allows a
    // single row, 5-5.
    const auto last = takeNumber(rest, *first, kPictureRows - 1);
    if (!last || !trimmed(rest).empty())
        return "expected 'rows FIRST-LAST' with FIRST <= LAST <= 255";
    reader.nextRow = *first;
    reader.lastRow = *last;
    return {};
}

std::string readArtRow(std::string_view line, ArtReader& reader, OverlayCanvas& canvas)
{
    if (reader.nextRow > reader.lastRow)
        return "an art row outside a 'rows' block, or more rows than the block holds";
    if (line.size() != kPictureColumns + 2 || line.back() != '|')
        return "an art row holds exactly 80 characters between two bars";
    const int row = reader.nextRow;
    if (canvas.rowDrawn[row])
        return "picture row " + std::to_string(row) + " is already drawn";
    for (int column = 0; column < kPictureColumns; ++column) {
        // The unsigned cast keeps bytes above 127 from becoming negative array indices.
        const auto character = static_cast<unsigned char>(line[static_cast<size_t>(column) + 1]);
        const int pixel = reader.keyPixel[character];
        if (pixel == kNoKey)
            return std::string("character '") + line[static_cast<size_t>(column) + 1] +
                   "' in column " + std::to_string(column) + " has no key";
        canvas.pixels[row][column] = static_cast<uint8_t>(pixel);
    }
    // Marked only after the last column, so a row that fails halfway leaves pixels behind but does
    // not count as drawn.
    canvas.rowDrawn[row] = true;
    ++reader.nextRow;
    return {};
}

std::string readLine(std::string_view line, ArtReader& reader, OverlayCanvas& canvas)
{
    // With CRLF line ends the '\r' would otherwise hide the closing bar from readArtRow.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.starts_with('#') || trimmed(line).empty())
        return {};
    if (line.starts_with("key "))
        return readKey(line, reader);
    if (line.starts_with("rows "))
        return readRows(line, reader);
    if (line.starts_with('|'))
        return readArtRow(line, reader, canvas);
    return "expected a comment, 'key', 'rows' or an art row";
}

}  // namespace

void clearCanvas(OverlayCanvas& canvas)
{
    std::memset(canvas.pixels, kTransparentPixel, sizeof canvas.pixels);
    std::memset(canvas.rowDrawn, 0, sizeof canvas.rowDrawn);
}

std::string drawOverlayArt(std::string_view text, OverlayCanvas& canvas)
{
    ArtReader reader;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline takes all the remaining text; a final newline does not
        // produce an extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string error = readLine(line, reader, canvas);
        if (!error.empty())
            return "line " + std::to_string(lineNumber) + ": " + error;
    }
    // Only an open block is an error here. Picture rows that no block names keep what the canvas
    // held.
    if (reader.nextRow <= reader.lastRow)
        return "line " + std::to_string(lineNumber) + ": the file ends before picture row " +
               std::to_string(reader.nextRow) + " is drawn";
    return {};
}
