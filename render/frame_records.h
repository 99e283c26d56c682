// The per-frame records of --shades, --cells and --state.
#pragma once

#include <cstdint>
#include <string>

#include "cells/screen.h"
#include "io/output_file.h"
#include "raytrace/scene.h"

// Words per frame record: the 80 x 50 frame.
constexpr int kFrameWords = kScreenCells;

// Appends one binary frame record: the int32 clock, then kFrameWords uint32 words, all little
// endian, row-major from the top row.
bool writeFrameRecord(OutputFile& file, int32_t clock, const uint32_t* words, std::string& error);

// Appends the scene state at clock as one JSON line ending in a newline.
bool writeStateLine(OutputFile& file, const Scene& scene, int32_t clock, std::string& error);
