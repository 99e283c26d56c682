// The overlay picture loader on any file: the picture holds only bytes of the file (or 0), and the
// count of pixel bytes it reports fits the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include "cells/overlay_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One in-memory file, rewritten for each input and read through its /proc path as any file.
    static int fd = memfd_create("overlay", 0);
    static char path[64];
    if (fd < 0) std::abort();
    if (path[0] == '\0') std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) std::abort();
    int pixelBytes = -1;
    if (!loadOverlayPictureFrom(path, &pixelBytes)) std::abort();
    const long expected = static_cast<long>(size) - kOverlayPixelOffset;
    const long held = expected < 0 ? 0 : expected > kOverlayPixelBytes ? kOverlayPixelBytes : expected;
    if (pixelBytes != held) std::abort();
    const uint32_t firstPixel = held > 0 ? data[kOverlayPixelOffset] : 0;
    if (OverlayPicture[kOverlayRows - 1][0] != firstPixel) std::abort();
    for (const auto& row : OverlayPicture)
        for (uint32_t entry : row)
            if (entry > 255) std::abort();
    return 0;
}
