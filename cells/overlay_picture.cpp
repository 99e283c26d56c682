#include "cells/overlay_picture.h"

#include <cerrno>
#include <climits>
#include <cstdio>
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

#ifndef VANTREL_DATA_FROM_BIN
#define VANTREL_DATA_FROM_BIN "../share/vantrel"
#endif
#ifndef VANTREL_DATA_DIR
#define VANTREL_DATA_DIR "/usr/local/share/vantrel"
#endif

// The folder of the running executable, without a trailing slash; false if it cannot be found.
bool executableFolder(char (&folder)[PATH_MAX])
{
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof folder))
        return false;
    folder[length] = '\0';
    char* lastSlash = std::strrchr(folder, '/');
    if (lastSlash == nullptr)
        return false;
    *lastSlash = '\0';
    return true;
}

// folder + "/" + name into path; false when it does not fit.
bool joinPath(char (&path)[PATH_MAX], const char* folder, const char* name)
{
    const int length = std::snprintf(path, sizeof path, "%s/%s", folder, name);
    return length > 0 && static_cast<size_t>(length) < sizeof path;
}

// The installed data folder as seen from the program's folder: each leading "../" of the
// relative path takes one folder off, so messages show a plain path.
bool installedFolderFrom(char (&folder)[PATH_MAX], const char* programFolder)
{
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s", programFolder) >= static_cast<int>(sizeof path))
        return false;
    const char* relative = VANTREL_DATA_FROM_BIN;
    while (std::strncmp(relative, "../", 3) == 0) {
        char* lastSlash = std::strrchr(path, '/');
        if (lastSlash == nullptr)
            return false;
        *lastSlash = '\0';
        relative += 3;
    }
    return joinPath(folder, path, relative);
}

}  // namespace

bool loadOverlayPictureFrom(const char* path, int* pixelBytes)
{
    if (pixelBytes != nullptr) *pixelBytes = 0;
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
    if (pixelBytes != nullptr) *pixelBytes = static_cast<int>(bytesRead);
    return true;
}

bool loadOverlayPicture()
{
    if (loadOverlayPictureFrom(kOverlayFileName))
        return true;
    static char programFolder[PATH_MAX];
    static char path[PATH_MAX];
    if (executableFolder(programFolder)) {
        if (joinPath(path, programFolder, kOverlayFileName) && loadOverlayPictureFrom(path))
            return true;
        static char installed[PATH_MAX];
        if (installedFolderFrom(installed, programFolder) && joinPath(path, installed, kOverlayFileName) &&
            loadOverlayPictureFrom(path))
            return true;
    }
    return joinPath(path, VANTREL_DATA_DIR, kOverlayFileName) && loadOverlayPictureFrom(path);
}

const char* installedOverlayFolder()
{
    static char programFolder[PATH_MAX];
    static char installed[PATH_MAX];
    if (executableFolder(programFolder) && installedFolderFrom(installed, programFolder))
        return installed;
    return VANTREL_DATA_DIR;
}
