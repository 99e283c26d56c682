#include "cells/overlay_picture.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

uint32_t OverlayPicture[kOverlayRows][kOverlayColumns];

namespace {

constexpr char kOverlayFileName[] = "varad.dat";

void clearOverlayPicture()
{
    std::memset(OverlayPicture, 0, sizeof OverlayPicture);
}

// The path of kOverlayFileName beside the running executable, or false if it cannot be formed.
bool overlayPathBesideExecutable(char (&path)[PATH_MAX])
{
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path))
        return false;
    path[length] = '\0';
    char* lastSlash = std::strrchr(path, '/');
    if (lastSlash == nullptr)
        return false;
    const size_t folderLength = static_cast<size_t>(lastSlash - path) + 1;
    if (folderLength + sizeof kOverlayFileName > sizeof path)
        return false;
    std::memcpy(lastSlash + 1, kOverlayFileName, sizeof kOverlayFileName);
    return true;
}

}  // namespace

bool loadOverlayPictureFrom(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        clearOverlayPicture();
        return false;
    }
    static uint8_t pixels[kOverlayPixelBytes];
    size_t bytesRead = 0;
    if (std::fseek(file, kOverlayPixelOffset, SEEK_SET) == 0)
        bytesRead = std::fread(pixels, 1, sizeof pixels, file);
    std::fclose(file);

    // A byte that cannot be read takes the value of the one before it; before the first there is 0.
    uint8_t lastByte = 0;
    for (int k = 0; k < kOverlayPixelBytes; ++k) {
        if (static_cast<size_t>(k) < bytesRead)
            lastByte = pixels[k];
        OverlayPicture[kOverlayRows - 1 - k / kOverlayColumns][k % kOverlayColumns] = lastByte;
    }
    return true;
}

bool loadOverlayPicture()
{
    if (loadOverlayPictureFrom(kOverlayFileName))
        return true;
    static char besideExecutable[PATH_MAX];
    if (!overlayPathBesideExecutable(besideExecutable))
        return false;
    return loadOverlayPictureFrom(besideExecutable);
}
