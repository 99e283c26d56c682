/*
 * Turns score text into cells on an ItModule's grid. Strings are split into words, and the step,
 * line and chord methods pair words with rows and pass them to one token parser, which fills in
 * note, instrument, volume and effect; pads, echoes and cuts write cells directly. All of them
 * share the module's grid, which the constructor sizes first, and a later write replaces what an
 * earlier one left in the same fields. Methods that read or blank existing cells, such as the
 * echo, therefore depend on being called after the parts they act on.
 */
#include "assets/soundtrack/modgen/notation.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// A bar sign separates words just as a space or newline does, so "1 . | 5 ." gives four words and
// bars take up no row. The views point into the given text, which must outlive them.
std::vector<std::string_view> splitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '|')) ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '|') ++end;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Semitones above C, in either case; -1 doubles as the test for "not a note letter".
int semitoneOfLetter(char letter)
{
    switch (letter) {
    case 'c':
    case 'C':
        return 0;
    case 'd':
    case 'D':
        return 2;
    case 'e':
    case 'E':
        return 4;
    case 'f':
    case 'F':
        return 5;
    case 'g':
    case 'G':
        return 7;
    case 'a':
    case 'A':
        return 9;
    case 'b':
    case 'B':
        return 11;
    default:
        return -1;
    }
}

// Gives 0 for a character that is no hex digit, so place() checks the digits before calling this.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Tone number n of a chord (1, 3, 5, 7 and an octave up 8, 10, 12, 14) as semitones.
int chordTone(const Chord& chord, int degree)
{
    // Degrees from 8 up fold onto 1 to 7 plus twelve semitones: 10 becomes the third an octave
    // higher, so 15 for a minor chord. The chord must have at least three tones, which callers
    // ensure by rejecting an empty one.
    int octave = 0;
    if (degree >= 8) {
        octave = 12;
        degree -= 7;
    }
    switch (degree) {
    case 1:
        return octave;
    case 3:
        return octave + chord.tones[1];
    case 5:
        return octave + chord.tones[2];
    case 7:
        // A chord without a fourth tone answers 7 with the octave, so one step pattern fits triads
        // and sevenths alike: 12 for "Am", 10 for "Am7".
        return octave + (chord.tones.size() > 3 ? chord.tones[3] : 12);
    default:
        return octave;
    }
}

} // namespace

int noteNumber(std::string_view name)
{
    if (name.empty()) return -1;
    int semitone = semitoneOfLetter(name[0]);
    if (semitone < 0) return -1;
    size_t at = 1;
    if (at < name.size() && name[at] == '#') {
        ++semitone;
        ++at;
    } else if (at < name.size() && name[at] == 'b' && at + 1 < name.size()) {
        // A 'b' counts as a flat only when something follows it: "bb3" is B flat, (3 + 1) * 12 +
        // 10 = 58.
        --semitone;
        ++at;
    }
    if (at >= name.size() || name[at] < '0' || name[at] > '9') return -1;
    // Exactly one octave digit must end the name, so "c10" and "c4x" are unknown.
    if (at + 1 != name.size()) return -1;
    int octave = name[at] - '0';
    // Scientific octave 4 (middle C) is the tracker's octave 5.
    return (octave + 1) * 12 + semitone;
}

Chord parseChord(std::string_view symbol)
{
    Chord chord;
    if (symbol.empty() || semitoneOfLetter(symbol[0]) < 0) return chord;
    chord.root = semitoneOfLetter(symbol[0]);
    size_t at = 1;
    if (at < symbol.size() && symbol[at] == '#') {
        ++chord.root;
        ++at;
    } else if (at < symbol.size() && symbol[at] == 'b') {
        --chord.root;
        ++at;
    }
    // Wraps the root into 0..11 after the accidental: "Cb" goes from -1 to 11, "B#" from 12 to 0.
    chord.root = (chord.root + 12) % 12;
    std::string_view kind = symbol.substr(at);
    if (kind == "m")
        chord.tones = {0, 3, 7};
    else if (kind == "m7")
        chord.tones = {0, 3, 7, 10};
    else if (kind == "maj7")
        chord.tones = {0, 4, 7, 11};
    else if (kind == "7")
        chord.tones = {0, 4, 7, 10};
    else if (kind == "sus4")
        chord.tones = {0, 5, 7};
    else if (kind == "sus2")
        chord.tones = {0, 2, 7};
    else if (kind == "add9")
        chord.tones = {0, 4, 7, 14};
    else if (kind == "madd9")
        chord.tones = {0, 3, 7, 14};
    else if (kind.empty())
        chord.tones = {0, 4, 7};
    // An unrecognised suffix arrives here with the root set but no tones, so callers test tones,
    // not root.
    return chord;
}

// Replaces any grid the module had. The score keeps a reference, so the module must outlive it.
Score::Score(ItModule& module, int rows, int channels) : module_(module)
{
    module_.channelCount = static_cast<uint8_t>(channels);
    module_.grid.assign(rows, std::vector<ItCell>(channels));
    module_.channelPan.assign(channels, 32);
    module_.channelVolume.assign(channels, 64);
}

ItCell& Score::at(int row, int channel)
{
    // Both lookups are bounds-checked: a row or channel outside the grid throws std::out_of_range.
    return module_.grid.at(row).at(channel);
}

void Score::place(int row, int channel, int instrument, std::string_view token, int note, const Chord* chord,
                  int lowest)
{
    auto unreadable = [&] {
        throw std::invalid_argument("row " + std::to_string(row) + ", channel " + std::to_string(channel) +
                                    ": cannot read \"" + std::string(token) + "\"");
    };
    // The head ends at the first ':' or '+'. A token such as ":20" has an empty head and changes
    // only the volume, leaving the cell's note in place.
    size_t end = token.find_first_of(":+");
    std::string_view head = token.substr(0, end);
    ItCell& cell = at(row, channel);
    if (head == "^") {
        cell.note = noteOff;
    } else if (head == "!") {
        cell.note = noteCut;
    } else if (head == "x") {
        cell.note = static_cast<uint8_t>(note);
    } else if (!head.empty() && head[0] >= '0' && head[0] <= '9') {
        int degree = std::atoi(std::string(head).c_str());
        bool known = degree == 1 || degree == 3 || degree == 5 || degree == 7 || degree == 8 ||
                     degree == 10 || degree == 12 || degree == 14;
        // atoi stops at the first non-digit, so converting back and comparing rejects "5x" and
        // "05". Digits also need a chord, which steps() and line() don't supply.
        if (!chord || !known || std::to_string(degree) != head) unreadable();
        // Lifts the root by octaves to the part's range: A is 9, and with lowest "e1" (28) it
        // rises to 33; degree 10 of "Am" then gives 48.
        int root = chord->root;
        while (root < lowest) root += 12;
        cell.note = static_cast<uint8_t>(root + chordTone(*chord, degree));
    } else if (int number = noteNumber(head); number >= 0 && number < 120) {
        cell.note = static_cast<uint8_t>(number);
    } else if (!head.empty()) {
        unreadable();
    }
    // Note-offs and cuts carry no instrument.
    if (cell.note != noteNone && cell.note < 120) cell.instrument = static_cast<uint8_t>(instrument);
    // Each pass takes one field from its sign to the next; with none left, the position becomes
    // npos and ends the loop. "+H34" stores command 8 and parameter 52.
    for (size_t at = end; at < token.size();) {
        size_t next = token.find_first_of(":+", at + 1);
        std::string_view field = token.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
        if (token[at] == ':') {
            if (field.empty() || field.size() > 2 || field.find_first_not_of("0123456789") != field.npos)
                unreadable();
            int volume = std::atoi(std::string(field).c_str());
            if (volume > 64) unreadable();
            cell.volume = static_cast<uint8_t>(volume);
        } else {
            if (field.size() != 3 || field[0] < 'A' || field[0] > 'Z' ||
                field.find_first_not_of("0123456789ABCDEFabcdef", 1) != field.npos)
                unreadable();
            cell.command = static_cast<uint8_t>(field[0] - 'A' + 1);
            cell.parameter = static_cast<uint8_t>(hexDigit(field[1]) * 16 + hexDigit(field[2]));
        }
        at = next;
    }
}

void Score::steps(int channel, int instrument, int from, int to, std::string_view tokens, int note)
{
    std::vector<std::string_view> words = splitWords(tokens);
    // Also keeps the modulo below from dividing by zero.
    if (words.empty()) return;
    for (int row = from; row < to; ++row) {
        // The pattern counts from the part's first row, not the grid's. A "." skips the cell
        // rather than clearing it, so parts can be layered.
        std::string_view word = words[(row - from) % words.size()];
        if (word != ".") place(row, channel, instrument, word, note, nullptr, 0);
    }
}

void Score::line(int channel, int instrument, int from, std::string_view tokens)
{
    std::vector<std::string_view> words = splitWords(tokens);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != ".") place(from + static_cast<int>(i), channel, instrument, words[i], 60, nullptr, 0);
    }
}

void Score::clear(int channel, int from, int to)
{
    for (int row = from; row < to; ++row) at(row, channel) = ItCell{};
}

void Score::chordSteps(int channel, int instrument, int from, int to, std::string_view chords,
                       int rowsPerChord, const char* lowest, std::string_view tokens)
{
    std::vector<std::string_view> words = splitWords(tokens);
    std::vector<std::string_view> symbols = splitWords(chords);
    const int lowestNote = noteNumber(lowest);
    if (lowestNote < 0) throw std::invalid_argument("unknown lowest note " + std::string(lowest));
    if (words.empty() || symbols.empty()) return;
    for (int row = from; row < to; ++row) {
        std::string_view word = words[(row - from) % words.size()];
        if (word == ".") continue;
        // The chord follows elapsed rows, rests included: with 16 rows per chord, the 19th row of
        // the part uses the second symbol. rowsPerChord must be positive.
        Chord chord = parseChord(symbols[((row - from) / rowsPerChord) % symbols.size()]);
        if (chord.tones.empty()) throw std::invalid_argument("unknown chord at row " + std::to_string(row));
        place(row, channel, instrument, word, 0, &chord, lowestNote);
    }
}

void Score::chordPads(int firstChannel, int voices, int instrument, int from, int to, std::string_view chords,
                      int rowsPerChord, const char* lowestNote, int volume)
{
    const int lowest = noteNumber(lowestNote);
    if (lowest < 0) throw std::invalid_argument("unknown lowest note " + std::string(lowestNote));
    std::vector<std::string_view> symbols = splitWords(chords);
    if (symbols.empty()) return;
    for (int row = from, index = 0; row < to; row += rowsPerChord, ++index) {
        Chord chord = parseChord(symbols[index % symbols.size()]);
        if (chord.tones.empty()) throw std::invalid_argument("unknown chord at row " + std::to_string(row));
        // Close voicing: each tone in the octave from the lowest note up; seventh chords drop the
        // fifth when there are only three voices.
        std::vector<int> tones = chord.tones;
        // Tone index 2 is the fifth. "Am7" on three voices from "e3" (52) keeps 9, 12 and 19,
        // which fold to 57, 60 and 55.
        if (static_cast<int>(tones.size()) > voices) tones.erase(tones.begin() + 2);
        std::vector<int> notes;
        for (int tone : tones) {
            int note = chord.root + tone;
            while (note < lowest) note += 12;
            while (note >= lowest + 12) note -= 12;
            notes.push_back(note);
        }
        // Sorting puts the lowest note on the first channel; voices beyond the chord's tones leave
        // their channels untouched.
        std::sort(notes.begin(), notes.end());
        for (int voice = 0; voice < voices && voice < static_cast<int>(notes.size()); ++voice) {
            ItCell& cell = at(row, firstChannel + voice);
            cell.note = static_cast<uint8_t>(notes[voice]);
            cell.instrument = static_cast<uint8_t>(instrument);
            cell.volume = static_cast<uint8_t>(volume);
        }
    }
}

void Score::echo(int source, int target, int delay, int percent, int from, int to)
{
    // Echoes that would land past the grid's end are dropped.
    for (int row = from; row < to && row + delay < static_cast<int>(module_.grid.size()); ++row) {
        const ItCell& original = at(row, source);
        if (original.note == noteNone) continue;
        ItCell& copy = at(row + delay, target);
        // Overwrites the target cell whole, then strips the effect so that it isn't applied twice.
        // Note-offs and cuts are copied too, ending the echoed note after the same delay.
        copy = original;
        copy.command = 0;
        copy.parameter = 0;
        if (original.note < 120) {
            // A note without a volume counts as 64, so at 40 percent its echo gets 25.
            int volume = original.volume == volumeNone ? 64 : original.volume;
            copy.volume = static_cast<uint8_t>(volume * percent / 100);
        }
    }
}

void Score::silence(int row)
{
    for (int channel = 0; channel < module_.channelCount; ++channel) {
        ItCell cell;
        cell.note = noteCut;
        // Replaces the whole cell, dropping any note, volume or effect placed there before.
        at(row, channel) = cell;
    }
}
