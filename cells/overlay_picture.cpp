#include "cells/overlay_picture.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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
    // Without waiting: a FIFO or a device named like the picture must not hold the start-up.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) close(fd);
        clearOverlayPicture();
        return false;
    }
    static uint8_t pixels[kOverlayPixelBytes];
    size_t bytesRead = 0;
    while (bytesRead < sizeof pixels) {
        const ssize_t n = pread(fd, pixels + bytesRead, sizeof pixels - bytesRead,
                                kOverlayPixelOffset + static_cast<off_t>(bytesRead));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytesRead += static_cast<size_t>(n);
    }
    close(fd);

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
