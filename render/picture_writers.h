// The picture outputs: console-look PNGs of cell frames and the 1024 x 768 still.
#pragma once

#include <cstdint>
#include <string>

#include "io/output_file.h"

// Writes the 80 x 50 console cells as a 640 x 400 indexed PNG into file (opened, not committed).
bool writeConsolePng(OutputFile& file, const uint32_t* cells, std::string& error);

// Writes the still of the last renderStill into file (opened, not committed): as a 1024 x 768
// RGB PNG when asPng, else as the raw bytes of "dump.raw" (blue, green, red per pixel).
bool writeStill(OutputFile& file, bool asPng, std::string& error);

// True when path ends in ".png" (any letter case).
bool namesPng(const std::string& path);
