// File name patterns of picture sequences (frames/%05d.png): one number field with an optional
// zero flag and width, %% for a literal percent sign. The pattern is never handed to printf.
#pragma once

#include <cstdint>
#include <string>

// True when pattern is well formed: at most one number field (%d, %Nd or %0Nd, width up to 32),
// no other conversion. Otherwise false with a message in error.
bool checkFilePattern(const std::string& pattern, std::string& error);

// The file name for picture number index (pattern already checked). Without a number field every
// index gives the pattern itself (with %% turned into %).
std::string formatFilePattern(const std::string& pattern, int64_t index);

// The index whose picture is name (formatFilePattern(pattern, index) == name), or -1 when no
// index gives name. Without a number field, 0 when name is the pattern's file.
int64_t filePatternIndex(const std::string& pattern, const std::string& name);
