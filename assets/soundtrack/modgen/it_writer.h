// Serialises an ItModule as an Impulse Tracker 2.14 file.
#pragma once

#include "assets/soundtrack/modgen/it_module.h"

#include <cstdint>
#include <vector>

/// The number of rows in each pattern the writer cuts from the grid (the last may be shorter).
inline constexpr int itRowsPerPattern = 16;

/// Writes \p module as an .it file: header, order list (ending in the end-of-song marker),
/// instruments, sample headers, packed patterns (identical ones stored once), raw sample data.
/**
  \return The file's bytes; the same module always gives the same bytes.
  \throws std::invalid_argument when the module does not fit the format (channels, counts, loops,
          envelopes, cells, more than 200 distinct patterns).
*/
std::vector<uint8_t> writeItModule(const ItModule& module);
