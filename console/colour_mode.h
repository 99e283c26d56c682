// How the terminal is told the colours: the choice from the environment and the terminal's
// terminfo entry, and the standard 256-colour set's entries nearest to the console palette.
// Pure: the environment and terminfo are read elsewhere (readTerminalFacts, terminfo.h).
#pragma once

#include <cstdint>

enum class ColourMode {
    Plain,       // no colour codes: shade characters in the terminal's own default colours
    Sgr16,       // the 16 SGR colours, as the terminal's theme shows them
    Palette256,  // the entries of the standard 256-colour set nearest to the console palette
    TrueColour,  // the console palette exactly, in 24 bits
};

// What the colour choice looks at. A null string is an unset variable.
struct TerminalFacts {
    const char* noColor = nullptr;    // NO_COLOR
    const char* colorTerm = nullptr;  // COLORTERM
    const char* term = nullptr;       // TERM
    const char* tmux = nullptr;       // TMUX
    bool terminfoFound = false;       // TERM has a terminfo entry; the fields below come from it
    int colours = -1;                 // "colors"; -1 when absent
    bool directColour = false;        // the "RGB" or "Tc" capability
    bool cursorAddressing = false;    // "cup"
};

/// Picks the colour mode, first rule that applies: NO_COLOR set and non-empty gives Plain;
/// COLORTERM "truecolor" or "24bit", or terminfo's RGB or Tc, gives TrueColour, except under
/// GNU screen (see isGnuScreen), which mixes 24-bit colours up; terminfo colors >= 256 gives
/// Palette256; anything else Sgr16.
ColourMode chooseColourMode(const TerminalFacts& facts);

/// TERM starting with "screen" and no TMUX (tmux may use the screen entries too).
bool isGnuScreen(const TerminalFacts& facts);

/// Why frames cannot be shown on this terminal, to follow "TERM=... ": "is a dumb terminal" or
/// "has no cursor addressing"; null when they can. A TERM unknown to terminfo is
/// taken to be capable, as most terminals are.
const char* framesRefusedReason(const TerminalFacts& facts);

/// The 24-bit colour of entry 0..255 of the standard 256-colour set as 0xRRGGBB; for 0..15 the
/// console palette (terminals differ there, which is why the nearest entries avoid them).
uint32_t standard256Rgb(int entry);

/// The entry of 16..255 nearest (squared RGB distance, the lower entry on a tie) to console
/// colour 0..15.
uint8_t nearest256Entry(uint32_t colour);
