/*
 * Writes a file under a temporary name and renames it to its final path on commit, so a failed run
 * leaves an earlier file there untouched. The order is open, any number of writes, then commit;
 * discard, a failed commit or the destructor removes the temporary file instead. Its path is also
 * kept in a fixed registry, from which a signal handler can delete it before the process dies.
 */
#include "render/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Temporary paths that a signal handler may remove: fixed storage, readable without allocation.
constexpr int kRegistrySlots = 8;
constexpr size_t kRegistryPathBytes = 4096;
char registry[kRegistrySlots][kRegistryPathBytes];
volatile std::sig_atomic_t registryUsed[kRegistrySlots];

int registerTemporary(const std::string& path)
{
    // The longest path that fits with its terminator has 4095 characters. A result of -1 does not
    // stop the writing; it only means that the signal handler will not remove this file.
    if (path.size() >= kRegistryPathBytes) return -1;
    for (int slot = 0; slot < kRegistrySlots; ++slot) {
        if (registryUsed[slot]) continue;
        std::memcpy(registry[slot], path.c_str(), path.size() + 1);
        // Marked last, since the handler unlinks the path of each marked slot.
        registryUsed[slot] = 1;
        return slot;
    }
    return -1;
}

void unregisterTemporary(int slot)
{
    if (slot >= 0) registryUsed[slot] = 0;
}

extern "C" void removeTemporariesAndDie(int signalNumber)
{
    for (int slot = 0; slot < kRegistrySlots; ++slot)
        if (registryUsed[slot]) unlink(registry[slot]);
    // With the default action back, raising the signal again ends the process by that signal,
    // which its parent can see.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

std::string describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

void removeTemporaryFilesOnSignals()
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, removeTemporariesAndDie);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& error)
{
    discard();
    path_ = path;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        error = "cannot create " + path + ": no file name";
        return false;
    }
    // "out/a.json" becomes "out/.a.json.tmp-XXXXXX"; the same folder keeps the later rename within
    // one file system.
    std::string pattern = folder + "." + name + ".tmp-XXXXXX";
    int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        error = describe("cannot create", path, errno);
        return false;
    }
    // mkstemp makes the file private; the finished output gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    stream_ = fdopen(descriptor, "wb");
    if (!stream_) {
        // Saved first, as close and unlink may change errno.
        int reason = errno;
        close(descriptor);
        unlink(pattern.c_str());
        error = describe("cannot create", path, reason);
        return false;
    }
    temporaryPath_ = pattern;
    registrySlot_ = registerTemporary(temporaryPath_);
    return true;
}

bool OutputFile::write(const void* bytes, size_t size, std::string& error)
{
    errno = 0;
    if (stream_ && std::fwrite(bytes, 1, size, stream_) == size) return true;
    error = describe("cannot write", path_, errno ? errno : EIO);
    return false;
}

bool OutputFile::closeStream(std::string& error)
{
    if (!stream_) return true;
    // Buffered bytes may be written only now, so a full disk can first show up here.
    bool closed = std::fclose(stream_) == 0;
    int reason = errno;
    stream_ = nullptr;
    if (!closed) error = describe("cannot write", path_, reason);
    return closed;
}

bool OutputFile::commit(std::string& error)
{
    if (!isOpen()) {
        error = "cannot write " + path_ + ": not open";
        return false;
    }
    if (!closeStream(error)) {
        discard();
        return false;
    }
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        error = describe("cannot create", path_, errno);
        discard();
        return false;
    }
    unregisterTemporary(registrySlot_);
    registrySlot_ = -1;
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard()
{
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    // Empty after a commit, so the destructor then removes nothing.
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    unregisterTemporary(registrySlot_);
    registrySlot_ = -1;
    temporaryPath_.clear();
}
