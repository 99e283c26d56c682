// A minimal PNG encoder: 8-bit indexed or RGB pictures, one zlib stream, no filtering.
#pragma once

#include <cstdint>
#include <vector>

// Encodes width x height palette indices (row 0 at the top) with paletteSize RGB triples
// (1..256) into the bytes of a PNG file. Returns an empty vector if compression fails.
std::vector<uint8_t> encodePngIndexed(const uint8_t* indices, uint32_t width, uint32_t height,
                                      const uint8_t* paletteRgb, int paletteSize);

// Encodes width x height RGB pixels (3 bytes each, row 0 at the top) into the bytes of a PNG
// file. Returns an empty vector if compression fails.
std::vector<uint8_t> encodePngRgb(const uint8_t* rgb, uint32_t width, uint32_t height);
