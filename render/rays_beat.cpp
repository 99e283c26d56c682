#include "render/rays_beat.h"

#include <algorithm>

#include "raytrace/renderer.h"
#include "raytrace/shade_value.h"

uint32_t flashedShade(uint32_t shade)
{
    const uint32_t intensity = std::min(shadeIntensity(shade), kMaxIntensity);
    return (kMaxIntensity - intensity) << 3 | (7 - shadeColour(shade));
}
