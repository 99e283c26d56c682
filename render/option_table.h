// The options of vantrel-render, one row each: the command line is read from this table, and
// --help, the manual page and the bash completion are written from it.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "render/output.h"

/// The kinds of target an output accepts (bits).
enum TargetKinds : unsigned {
    kTargetFile = 1u << 0,            // a file, created or replaced whole; a device or FIFO written in place
    kTargetStandardOutput = 1u << 1,  // "-"
    kTargetPattern = 1u << 2,         // a numbered sequence of files (frames/%05d.png)
};

/// The values an option was given (one or two words).
struct OptionValues {
    const std::string& option;  // as written: "--fps"
    const char* first = nullptr;
    const char* second = nullptr;
};

/// A setting: stores its values into options. False with a message naming the option.
using SettingStore = bool (*)(const OptionValues& values, RenderOptions& options, std::string& error);

struct OptionRow {
    const char* heading;     // a line of --help before this row (null: none)
    const char* name;        // without "--"
    const char* value;       // its value words ("FILE", "CLOCK FILE"); null for a switch
    const char* help;        // its --help text: lines after the first are indented under it
    const char* man;         // its paragraph of the manual page (roff)
    unsigned targets;        // an output's TargetKinds; 0 for a setting
    bool splitBySegment;     // an output that --segment cuts into parts
    SettingStore store;      // a setting's store, or null
    OutputMaker make;        // an output's maker, or null
};

/// Every option, in the order --help and the manual list them.
std::span<const OptionRow> optionTable();

/// The row of name (without "--"), or null.
const OptionRow* findOption(const std::string& name);

/// How many value words the row takes (0, 1 or 2).
int valueCount(const OptionRow& row);

/// Prints the --help text.
void printRenderUsage(std::FILE* out);

/// Prints the manual page: page (the page with an "@OPTIONS@" line) with that line replaced by
/// one paragraph per option.
void printManualPage(std::FILE* out, const std::string& page);

/// Prints the bash completion of vantrel-render.
void printBashCompletion(std::FILE* out);
