// The beat flashes in the rays look. The console shows a flash through its flash cell table, the
// normal table read backwards: shade level L (0 to 15) in colour c shows as level 15 - L in colour
// 7 - c, dark and bright changing places and each colour its opposite (0 and 7, 1 and 6, 2 and 5,
// 3 and 4). The dithered level of intensity i turned round is the level of 960 - i (with the
// dither threshold turned round too), so the rays look shows a flash as the still colour of the
// shade value of intensity 960 - i in colour 7 - c: the same negative, pixel for pixel.
#pragma once

#include <cstddef>
#include <cstdint>

/// The shade value whose still colour a pixel of shade shows on a flash (intensities above 960
/// count as 960).
uint32_t flashedShade(uint32_t shade);

/// The RGB pixels (3 bytes each) of count shade values as a flash shows them.
void flashedShadesToRgb(const uint32_t* shades, size_t count, uint8_t* rgb);
