/*
 * Makes the negative of shade values for a beat flash and looks up their still colours.
 */
#include "render/rays_beat.h"

#include <algorithm>

#include "driver/still.h"
#include "raytrace/renderer.h"
#include "raytrace/shade_value.h"

uint32_t flashedShade(uint32_t shade)
{
    // Clamped so that the subtraction below cannot wrap. Intensity 100 in colour 2 gives 860 << 3
    // | 5 = 6885.
    const uint32_t intensity = std::min(shadeIntensity(shade), kMaxIntensity);
    return (kMaxIntensity - intensity) << 3 | (7 - shadeColour(shade));
}

void flashedShadesToRgb(const uint32_t* shades, size_t count, uint8_t* rgb)
{
    for (size_t i = 0; i < count; ++i) {
        const StillColour colour = stillColour(flashedShade(shades[i]));
        *rgb++ = colour.red;
        *rgb++ = colour.green;
        *rgb++ = colour.blue;
    }
}
