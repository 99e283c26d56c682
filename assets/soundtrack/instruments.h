// The soundtrack's instruments: numbers as the score uses them.
#pragma once

#include "assets/soundtrack/modgen/it_module.h"

/// Instrument numbers (1-based, as in a pattern cell).
enum Instrument : int {
    Kick = 1,
    Snare,
    ClosedHat,
    OpenHat,
    Crash,
    Riser,
    Bass,
    Pad,
    Lead,
    Arp,
    Stab,
    Tom,
};

/// Synthesises every sample and adds the instruments in the order of the enum.
void addInstruments(ItModule& module);
