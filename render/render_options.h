// The command line of vantrel-render: GNU-style long options (--name VALUE or --name=VALUE), read
// from the option table (render/option_table.h).
#pragma once

#include <string>

#include "render/run_options.h"

enum class ParseOutcome { Run, Join, ShowHelp, ShowVersion, BadUsage };

// Reads argv[1 .. argc-1] into options. On BadUsage, error holds a one-line message (without the
// program name). Checks every value and the combination (from below to, something to do, each
// output's own rules) and makes the outputs; whether they can be created is checked when they are
// opened.
ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);
