// The facts about the terminal that the colour choice and the frame output need, from the
// environment and from the terminfo entry of TERM (read through ncurses' libtinfo).
#pragma once

#include "console/colour_mode.h"

/// Reads NO_COLOR, COLORTERM, TERM and TMUX, and the terminfo entry of TERM: "colors", "RGB"
/// (as a flag, number or string) or "Tc", and "cup". The strings point into the environment.
/// Prints nothing; an unknown TERM leaves terminfoFound false.
TerminalFacts readTerminalFacts();
