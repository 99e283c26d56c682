#include "driver/still.h"

#include <climits>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "cells/console_palette.h"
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

bool writeAll(int fd, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The mode an ordinary new file would get: 0666 less the process's umask.
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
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
    char temporaryPath[PATH_MAX];
    const int length = std::snprintf(temporaryPath, sizeof temporaryPath, "%s.XXXXXX", path);
    if (length < 0 || static_cast<size_t>(length) >= sizeof temporaryPath)
        return false;
    const int fd = mkstemp(temporaryPath);
    if (fd < 0)
        return false;

    stillToBgr(stillFileBytes);
    bool written = fchmod(fd, newFileMode()) == 0 && writeAll(fd, stillFileBytes, kStillBytes) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (written && std::rename(temporaryPath, path) == 0)
        return true;
    unlink(temporaryPath);
    return false;
}
