#include "driver/still.h"

#include "cells/console_palette.h"
#include "io/output_file.h"
#include "raytrace/renderer.h"
#include "raytrace/shade_value.h"

uint32_t StillBuffer[kStillPixels];

namespace {

// The still's colour of each colour index of a ShadeValue: the bright half of the console palette.
constexpr int kStillPaletteBase = 8;

// The file's bytes, converted in one pass before writing; kept for the run, not per grab.
uint8_t stillFileBytes[kStillBytes];

uint8_t scaledChannel(uint32_t channel, uint32_t lvl)
{
    const uint32_t value = channel * lvl / 160;
    return static_cast<uint8_t>(value < 255 ? value : 255);
}

}  // namespace

StillColour stillColour(uint32_t shade)
{
    // Intensities above 960 (never written by the renderer) count as 960.
    uint32_t intensity = shadeIntensity(shade);
    if (intensity > kMaxIntensity)
        intensity = kMaxIntensity;
    const uint32_t lvl = intensity * 255 / 960;
    const int colour = kStillPaletteBase + static_cast<int>(shadeColour(shade));
    return StillColour{scaledChannel(paletteRed(colour), lvl), scaledChannel(paletteGreen(colour), lvl),
                       scaledChannel(paletteBlue(colour), lvl)};
}

void renderStill(Scene& scene)
{
    renderFrame(scene, StillBuffer, kStillWidth, kStillHeight);
}

void stillToBgr(uint8_t* bgr)
{
    for (size_t i = 0; i < kStillPixels; ++i) {
        const StillColour colour = stillColour(StillBuffer[i]);
        *bgr++ = colour.blue;
        *bgr++ = colour.green;
        *bgr++ = colour.red;
    }
}

void stillToRgb(uint8_t* rgb)
{
    for (size_t i = 0; i < kStillPixels; ++i) {
        const StillColour colour = stillColour(StillBuffer[i]);
        *rgb++ = colour.red;
        *rgb++ = colour.green;
        *rgb++ = colour.blue;
    }
}

bool writeStillFile(const char* path)
{
    // The demo must never wait for a reader, and a link named dump.raw is replaced as ever.
    OutputFile still;
    if (!still.open(path, kOutputReplaceLinks | kOutputNoWait)) return false;
    stillToBgr(stillFileBytes);
    return still.write(stillFileBytes, kStillBytes) && still.commit();
}
