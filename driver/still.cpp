#include "driver/still.h"

#include <array>

#include "cells/console_palette.h"
#include "driver/still_crew.h"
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
    if (renderStillOnCrew(scene)) return;
    renderFrame(scene, StillBuffer, kStillWidth, kStillHeight);
}

namespace {

// stillColour of every ShadeValue the renderer can write (intensity 0..960, colour 0..7), worked
// out once: a still is then 786432 look-ups, not 786432 divisions.
const StillColour* stillColourTable()
{
    static const std::array<StillColour, (kMaxIntensity + 1) * 8> table = [] {
        std::array<StillColour, (kMaxIntensity + 1) * 8> colours{};
        for (uint32_t shade = 0; shade < colours.size(); ++shade) colours[shade] = stillColour(shade);
        return colours;
    }();
    return table.data();
}

// The table entry of any shade: intensities above 960 count as 960, as in stillColour.
inline const StillColour& lookUpColour(const StillColour* table, uint32_t shade)
{
    if (shadeIntensity(shade) <= kMaxIntensity) return table[shade];
    return table[kMaxIntensity * 8 + shadeColour(shade)];
}

}  // namespace

void stillToBgr(uint8_t* bgr)
{
    const StillColour* table = stillColourTable();
    for (size_t i = 0; i < kStillPixels; ++i) {
        const StillColour& colour = lookUpColour(table, StillBuffer[i]);
        *bgr++ = colour.blue;
        *bgr++ = colour.green;
        *bgr++ = colour.red;
    }
}

void stillToRgb(uint8_t* rgb) { shadesToRgb(StillBuffer, kStillPixels, rgb); }

void shadesToRgb(const uint32_t* shades, size_t count, uint8_t* rgb)
{
    const StillColour* table = stillColourTable();
    for (size_t i = 0; i < count; ++i) {
        const StillColour& colour = lookUpColour(table, shades[i]);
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
