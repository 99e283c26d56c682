// The soundtrack's instruments: numbers as the score uses them.
#pragma once

#include "assets/soundtrack/modgen/it_module.h"

/// Instrument numbers (1-based, as in a pattern cell).
enum Instrument : int {
    Kick = 1,
    Snare,
    ClosedHat,
    OpenHat,
    Crash,      ///< the long crash of the big hits and the scene cuts
    ShortCrash, ///< the same cymbal choked, for hits that follow each other closely
    PushCrash,  ///< choked at once, for a push on the last row of a bar
    Riser,
    Bass,
    Pad,
    Lead,
    Arp,
    Stab,
    Tom,
    Boom,
};

/// Synthesises every sample and adds the instruments in the order of the enum.
void addInstruments(ItModule& module);
