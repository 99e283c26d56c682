// The start-up questions to the terminal and the reading of its answers. Pure: the bytes are
// written and read in terminal.cpp. Every question is followed by CSI c (primary device
// attributes), which every terminal answers last: a question not answered by then has no answer.
#pragma once

#include <cstddef>
#include <string>

// Which questions to ask.
struct TerminalQuestions {
    bool keyboard = false;         // CSI ? u: the kitty keyboard protocol
    bool synchronized = false;     // DECRQM CSI ? 2026 $ p: synchronized output
    bool cellSize = false;         // CSI 16 t: the cell size in pixels
    bool palette256 = false;       // OSC 4 ; 255 ; ?: the colour of the 256-colour set's last entry
    bool background = false;       // OSC 11 ?: the background colour
};

// What the terminal answered; fields keep their "no answer" value for questions not answered.
struct TerminalAnswers {
    bool fence = false;              // the CSI c answer came: nothing more will
    bool keyboard = false;           // CSI ? flags u came
    int synchronized = -1;           // DECRPM value for mode 2026: 0 unknown mode, 1 set, 2 reset,
                                     // 3 always set, 4 always reset
    int cellHeight = 0;              // pixels, from CSI 6 ; height ; width t
    int cellWidth = 0;
    bool palette256 = false;         // OSC 4 ; 255 ; rgb:... came: the terminal has 256 colours
    int backgroundLightness = -1;    // 0..255 (the mean of red, green, blue), from OSC 11
};

/// The bytes that ask the questions, fence last.
std::string questionBytes(const TerminalQuestions& questions);

/// Reads the complete answers in bytes[0, length) into answers (partial sequences at the end are
/// left for a later call with more bytes). Returns how many leading bytes are done with and may
/// be dropped.
size_t readAnswers(const char* bytes, size_t length, TerminalAnswers& answers);

/// Whether frames are wrapped in a synchronized update: yes when the terminal answered that it
/// knows mode 2026, no when it answered that it does not, and as always before (yes; a terminal
/// ignores a private mode it does not know) when it did not answer.
bool wrapInSynchronizedUpdate(const TerminalAnswers& answers);
