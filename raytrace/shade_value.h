// A ShadeValue: what the renderer writes for one cell, the intensity 0..960 of the light the
// view ray brings back (truncated) times 8, plus the colour index 0..7 of what it hit.
#pragma once

#include <cstdint>

using ShadeValue = uint32_t;

constexpr ShadeValue makeShade(uint32_t intensity, uint32_t colour) { return intensity * 8 + colour; }
constexpr uint32_t shadeIntensity(ShadeValue shade) { return shade >> 3; }
constexpr uint32_t shadeColour(ShadeValue shade) { return shade & 7; }
