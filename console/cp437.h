// Code page 437 as Unicode: the characters of the console cells as a terminal shows them.
#pragma once

#include <cstdint>

// The UTF-8 form of a code-page-437 byte, without terminator; its length goes to length (1..3).
// Byte 0 shows as a blank, as the console shows it; 1..31 and 127 are the page's pictures.
const char* cp437Utf8(uint8_t character, uint8_t& length);
