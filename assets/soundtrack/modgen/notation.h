// A small notation for writing the soundtrack as a score on one long grid of rows.
//
// Step strings hold one whitespace-separated token per row and repeat to fill their range:
//   .        nothing on this row
//   x        the part's own note (a drum's pitch)
//   a4 c#5   a note in scientific pitch (a4 = 440 Hz; c4 = middle C = tracker note C-5)
//   1 3 5 7  a tone of the chord sounding at that row (1 root, 3 third, 5 fifth, 7 seventh or
//   8 10 12  octave), the same an octave higher; the root is the part's lowest such note
//   ^  !     note off, note cut
// and any token may carry a volume ":40" (0..64) and an effect "+H34" (letter, two hex digits).
// Chords are written "Am F C G", "Dm7", "Fmaj7", "Esus4", "E", "Bb"; a progression repeats.
// A token, chord or note the notation does not know throws std::invalid_argument naming its row,
// so a slip in the score stops the build instead of going silent.
#pragma once

#include "assets/soundtrack/modgen/it_module.h"

#include <string_view>
#include <vector>

/// Tracker note number of a note name in scientific pitch ("a4" gives 69); -1 if unknown.
int noteNumber(std::string_view name);

/// A chord: root note number in octave 0 and the semitone offsets of its tones from the root.
struct Chord {
    int root = 0;
    std::vector<int> tones; ///< 0, third, fifth [, seventh]
};

/// Parses a chord symbol; an unknown symbol gives an empty chord.
Chord parseChord(std::string_view symbol);

/// Writes parts onto a module's grid.
class Score {
public:
    Score(ItModule& module, int rows, int channels);

    /// The cell at \p row of \p channel.
    ItCell& at(int row, int channel);

    /// A part from its step string over rows [from, to); "x" plays \p note.
    void steps(int channel, int instrument, int from, int to, std::string_view tokens, int note = 60);

    /// A line played once from row \p from: one token per row, as many rows as tokens.
    void line(int channel, int instrument, int from, std::string_view tokens);

    /// Empties rows [from, to) of \p channel.
    void clear(int channel, int from, int to);

    /// A part whose digit tokens follow \p chords (each \p rowsPerChord long, from row \p from);
    /// the chord's root is the lowest note of its name at or above \p lowest ("e1").
    void chordSteps(int channel, int instrument, int from, int to, std::string_view chords, int rowsPerChord,
                    const char* lowest, std::string_view tokens);

    /// Sustained chords across \p voices channels from \p firstChannel, voiced closely between
    /// \p lowest and an octave above so that the voices move smoothly; one chord per change.
    void chordPads(int firstChannel, int voices, int instrument, int from, int to, std::string_view chords,
                   int rowsPerChord, const char* lowest, int volume);

    /// Copies notes of \p source into \p target \p delay rows later at \p percent of their volume
    /// (a tape echo), for notes in rows [from, to).
    void echo(int source, int target, int delay, int percent, int from, int to);

    /// Cuts every channel at \p row: a moment of silence.
    void silence(int row);

private:
    void place(int row, int channel, int instrument, std::string_view token, int note, const Chord* chord,
               int lowest);

    ItModule& module_;
};
