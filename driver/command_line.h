// The demo's command line: "-volume N", "-manual", "-showFps", nothing else.
#pragma once

#include <cstdint>

struct DemoOptions {
    int32_t volume = 256;  // music master volume, handed to the player unchanged
    bool manual = false;   // free camera and status line
    bool showFps = false;  // frame-rate readout
};

// Reads a number the way atoi does (leading white space, an optional sign, decimal digits; 0 when
// nothing converts), except that a value beyond the 32-bit range becomes the nearest limit
// instead of overflowing.
int32_t volumeFromText(const char* text);

// Reads the arguments after the program name from left to right into options, whose defaults
// stand. "-volume" takes the next argument as its value (the last argument "-volume" just ends
// the reading); options may repeat, a later one wins. Returns false at the first other word.
bool readCommandLine(int argc, const char* const* argv, DemoOptions& options);
