/*
 * Loops over write until nothing is left, advancing by what each call took.
 */
#include "io/write_all.h"

#include <unistd.h>

#include <cerrno>

bool writeAll(int fd, const void* bytes, size_t size)
{
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        // Zero sets no errno, and retrying it could spin forever.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
