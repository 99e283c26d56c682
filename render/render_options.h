// The command line of vantrel-render: GNU-style long options (--name VALUE or --name=VALUE).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/frame_schedule.h"
#include "render/share_options.h"

struct RenderOptions {
    int32_t fps = 60;
    bool fpsGiven = false;            // --fps was given: else the outputs choose (defaultShareRate)
    int32_t fromClock = 0;            // a frame is output when fromClock <= clock < toClock
    int32_t toClock = kFilmEndClock;
    int32_t every = 1;                // ... and its frame number is a multiple of every
    std::string shadesPath;           // empty: not asked for
    std::string cellsPath;
    std::string overlayPath;
    std::string statePath;
    std::string pngPattern;
    bool stillWanted = false;
    int32_t stillClock = 0;
    std::string stillPath;
    std::string wavPath;
    bool bench = false;
    int32_t threads = 0;              // 0: one per core
    ShareOptions share;               // video, GIF, asciicast, progress, segments
    std::string joinOutput;           // --join OUTPUT PART...: only this
    std::vector<std::string> joinParts;

    // True when any frame output (shades, cells, state, pictures) is asked for.
    bool wantsFrames() const
    {
        return !shadesPath.empty() || !cellsPath.empty() || !statePath.empty() || !pngPattern.empty() ||
               share.wantsFrames();
    }
    // True when the frame schedule has to run at all.
    bool wantsSchedule() const { return wantsFrames() || stillWanted || bench; }
};

enum class ParseOutcome { Run, Join, ShowHelp, ShowVersion, BadUsage };

// Reads argv[1 .. argc-1] into options. On BadUsage, error holds a one-line message (without the
// program name). Checks every value and the combination (from below to, something to do, a
// well-formed picture pattern); whether outputs can be created is checked when they are opened.
ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);

// Prints the --help text.
void printRenderUsage(std::FILE* out);
