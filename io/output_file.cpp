/*
 * Fills a temporary file beside the target and moves it over the name at the end, or writes
 * straight to targets that cannot be replaced. OutputFile::open walks symbolic links itself and
 * picks the route: openReplacement for regular or absent targets, openInPlace for the others. The
 * route is kept in kind_, which write, commit and abandon act on. Steps on a replacement after
 * open work relative to folderFd_, so that descriptor must outlive the last rename or unlink. A
 * failure that ends the output goes through fail, which cleans up first and then leaves the
 * message in error_.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/temporary_files.h"
#include "io/write_all.h"

namespace {

constexpr long kProcSuperMagic = 0x9fa0;  // statfs type of /proc
constexpr int kMostLinkHops = 40;         // as the kernel allows

// Shared by the whole process and read at each openReplacement, so a change does not affect
// outputs already open.
bool namedTemporariesOnly = false;

// "x.bin" gives ".", "/x.bin" gives "/" and "out/x.bin" gives "out", so the result is never empty
// and can be opened as a folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when the path ends in a slash; openReplacement refuses such a target.
std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool onProcFileSystem(const std::string& folder)
{
    struct statfs info {};
    return statfs(folder.c_str(), &info) == 0 && info.f_type == kProcSuperMagic;
}

// The descriptor number when path is one of this process's own descriptors seen through /proc
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), else -1. Such an output is written through the
// descriptor itself, at its offset and with its append mode, as "-" is.
int ownDescriptor(const std::string& path)
{
    const std::string name = nameOf(path);
    // At most nine digits, so the largest number, 999999999, still fits the int that atoi returns.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) return -1;
    char real[PATH_MAX];
    // Resolving the folder turns /dev/fd and /proc/self/fd into /proc/PID/fd, which can be
    // compared with this process's own number. Only the folder is resolved: resolving the last
    // part as well would lead on to the open file and lose the descriptor number.
    if (!realpath(folderOf(path).c_str(), real)) return -1;
    const std::string folder = real;
    const std::string process = "/proc/" + std::to_string(getpid()) + "/";
    if (folder.rfind(process, 0) != 0) return -1;
    const std::string rest = folder.substr(process.size());
    // Accepts "fd" and a thread's view of the same table, such as "task/1234/fd".
    const bool fdFolder = rest == "fd" || (rest.rfind("task/", 0) == 0 && rest.size() > 8 &&
                                           rest.compare(rest.size() - 3, 3, "/fd") == 0);
    return fdFolder ? std::atoi(name.c_str()) : -1;
}

// The target of a symbolic link, relative to the link's folder; empty (errno set) on failure.
std::string followLink(const std::string& link)
{
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0) return {};
    // readlink cuts a long target without an error and adds no NUL, so a completely filled buffer
    // is treated as too long.
    if (static_cast<size_t>(length) >= sizeof target) {
        errno = ENAMETOOLONG;
        return {};
    }
    const std::string text(target, static_cast<size_t>(length));
    // For a link out/a holding "b" this gives "out/b"; the kernel also reads relative targets from
    // the link's folder, not from the working directory.
    return text[0] == '/' ? text : folderOf(link) + "/" + text;
}

int connectToSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating NUL, which the copy below includes.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, and the caller reports the reason connect failed.
        const int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

}  // namespace

void useNamedTemporaryFiles(bool named) { namedTemporariesOnly = named; }

OutputFile::~OutputFile() { abandon(); }

// Takes the error number by value, because abandon makes system calls that can change errno. It
// returns false in every case, so callers can return its result directly. path_ survives abandon
// and can still be named in the message.
bool OutputFile::fail(const char* what, int error)
{
    abandon();
    error_ = std::string(what) + " " + (path_ == "-" ? std::string("standard output") : path_) + ": " +
             std::strerror(error);
    return false;
}

bool OutputFile::open(const std::string& path, unsigned flags)
{
    abandon();
    path_ = path;
    error_.clear();
    if (path == "-") return openInPlace("/proc/self/fd/1", flags);
    if (path.empty()) {
        error_ = "cannot create an output without a name";
        return false;
    }
    std::string target = path;
    // Looks at up to 41 paths: the given one and those reached through 40 links. A loop of links
    // therefore ends in ELOOP.
    for (int hop = 0; hop <= kMostLinkHops; ++hop) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0)
            return errno == ENOENT ? openReplacement(target) : fail("cannot create", errno);
        if (S_ISREG(info.st_mode)) return openReplacement(target);
        if (S_ISDIR(info.st_mode)) return fail("cannot create", EISDIR);
        if (!S_ISLNK(info.st_mode)) return openInPlace(target, flags);
        if (flags & kOutputReplaceLinks) return openReplacement(target);
        // The links of /proc (/dev/stdout leads there) name open files, not paths: write in place.
        if (onProcFileSystem(folderOf(target))) return openInPlace(target, flags);
        target = followLink(target);
        if (target.empty()) return fail("cannot create", errno);
    }
    return fail("cannot create", ELOOP);
}

bool OutputFile::openInPlace(const std::string& target, unsigned flags)
{
    // For "-" the target argument is not consulted; standard output is taken directly, even where
    // /proc is absent.
    const int own = path_ == "-" ? STDOUT_FILENO : ownDescriptor(target);
    if (own >= 0) {
        const int mode = fcntl(own, F_GETFL);
        if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) return fail("cannot write", EBADF);
        // The duplicate shares offset and append mode with the original, yet closing it in
        // closeAll leaves the program's own descriptor open.
        fd_ = fcntl(own, F_DUPFD_CLOEXEC, 0);
    } else {
        struct stat info {};
        if (stat(target.c_str(), &info) != 0) return fail("cannot open", errno);
        if (S_ISSOCK(info.st_mode)) {
            fd_ = connectToSocket(target);
        } else {
            const bool noWait = S_ISFIFO(info.st_mode) && (flags & kOutputNoWait);
            fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (noWait ? O_NONBLOCK : 0));
            // A write-only, non-blocking open of a FIFO gives ENXIO when it has no reader. Nothing
            // has been opened yet, so returning without fail leaves nothing behind.
            if (fd_ < 0 && errno == ENXIO && noWait) {
                error_ = "cannot open " + path_ + ": nobody reads the FIFO";
                return false;
            }
            // Not waiting for a reader is all O_NONBLOCK was for; the writes wait as usual.
            if (fd_ >= 0 && noWait) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (fd_ < 0) return fail("cannot open", errno);
    kind_ = Kind::InPlace;
    struct stat opened {};
    fstat(fd_, &opened);
    targetExists_ = true;
    characterDevice_ = S_ISCHR(opened.st_mode);
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
    return true;
}

bool OutputFile::openReplacement(const std::string& target)
{
    const std::string name = nameOf(target);
    if (name.empty()) {
        error_ = "cannot create " + path_ + ": no file name";
        return false;
    }
    // Holding the folder open ties the later link, rename and unlink to this same folder, even if
    // its path is renamed or the working directory changes meanwhile.
    folderFd_ = ::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return fail("cannot create", errno);
    name_ = name;
    struct stat info {};
    // After this test info describes the target itself or, when there is none, the folder. device_
    // and inode_ below take whichever it is, and targetExists_ tells sameTargetAs which.
    if (fstatat(folderFd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        targetExists_ = true;
    } else if (errno == ENOENT && fstat(folderFd_, &info) == 0) {
        targetExists_ = false;
    } else {
        return fail("cannot create", errno);
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;

    if (!namedTemporariesOnly) {
        fd_ = openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // Linked into place through /proc at the end; without /proc, a named file instead.
            char link[32];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
            if (access(link, F_OK) == 0) {
                kind_ = Kind::Unnamed;
                return true;
            }
            close(fd_);
            // Reset before the named route, so that no later closeAll closes this number a second
            // time.
            fd_ = -1;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return fail("cannot create", errno);
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporaryName(name);
        // Held across both creating and registering the file, so the signal clean-up cannot run
        // between the two and miss it.
        SignalsHeld held;
        // O_EXCL makes a taken name fail with EEXIST instead of opening someone else's file; the
        // loop then tries another name.
        fd_ = openat(folderFd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporarySlot_ = addTemporary(folderFd_, temporary);
            temporaryName_ = temporary;
            kind_ = Kind::Named;
            return true;
        }
        if (errno != EEXIST) return fail("cannot create", errno);
    }
    return fail("cannot create", EEXIST);
}

bool OutputFile::write(const void* bytes, size_t size)
{
    if (kind_ == Kind::Closed) {
        error_ = "cannot write " + path_ + ": not open";
        return false;
    }
    if (writeAll(fd_, bytes, size)) return true;
    // Saved before the message is built, as building strings may change errno. fail is not used
    // here because it would close the output, which has to stay open after a failed write.
    const int reason = errno;
    error_ = "cannot write " + (path_ == "-" ? std::string("standard output") : path_) + ": " + std::strerror(reason);
    return false;
}

// Gives the unnamed file its name. Where the name is taken (the file being replaced), the file is
// linked under a temporary name first and renamed over it: the kernel links only to free names.
bool OutputFile::linkIntoPlace()
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
    if (!targetExists_) {
        if (linkat(AT_FDCWD, link, folderFd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        // EEXIST means that a file has taken the name since open; it is then replaced through the
        // loop below.
        if (errno != EEXIST) return fail("cannot create", errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporaryName(name_);
        SignalsHeld held;
        if (linkat(AT_FDCWD, link, folderFd_, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return fail("cannot create", errno);
        }
        temporarySlot_ = addTemporary(folderFd_, temporary);
        // Once this is set, a failing rename reaches abandon through fail, and the temporary name
        // is removed.
        temporaryName_ = temporary;
        if (renameat(folderFd_, temporary.c_str(), folderFd_, name_.c_str()) != 0)
            return fail("cannot create", errno);
        dropTemporary(temporarySlot_);
        temporaryName_.clear();
        return true;
    }
    return fail("cannot create", EEXIST);
}

bool OutputFile::commit()
{
    if (kind_ == Kind::Closed) {
        error_ = "cannot write " + path_ + ": not open";
        return false;
    }
    // The sync comes before the file gets its final name, so the name does not point to data that
    // is not yet on disk. In-place targets are left out, since pipes and terminals do not support
    // fsync.
    if (kind_ != Kind::InPlace && fsync(fd_) != 0) return fail("cannot write", errno);
    // Must run before the close below: the link goes through /proc/self/fd, and an unnamed file
    // vanishes with its last descriptor.
    if (kind_ == Kind::Unnamed && !linkIntoPlace()) return false;
    const int descriptor = fd_;
    // Cleared first, so that fail cannot close the same number again. EINTR is accepted because
    // Linux has released the descriptor by then.
    fd_ = -1;
    if (close(descriptor) != 0 && errno != EINTR) return fail("cannot write", errno);
    if (kind_ == Kind::Named) {
        SignalsHeld held;
        if (renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0)
            return fail("cannot create", errno);
        dropTemporary(temporarySlot_);
        temporaryName_.clear();
    }
    closeAll();
    return true;
}

void OutputFile::abandon()
{
    // Unlinking comes before closeAll because it needs folderFd_. An unnamed file needs only the
    // close.
    if (!temporaryName_.empty()) {
        SignalsHeld held;
        unlinkat(folderFd_, temporaryName_.c_str(), 0);
        dropTemporary(temporarySlot_);
        temporaryName_.clear();
    }
    closeAll();
}

// Keeps path_ and error_, so errorText still answers after a failure. The target's identity also
// stays, but sameTargetAs ignores it once kind_ is Closed.
void OutputFile::closeAll()
{
    if (fd_ >= 0) close(fd_);
    if (folderFd_ >= 0) close(folderFd_);
    fd_ = -1;
    folderFd_ = -1;
    name_.clear();
    kind_ = Kind::Closed;
    characterDevice_ = false;
}

bool OutputFile::folderRemoved() const
{
    struct stat info {};
    // A removed folder keeps no links; its descriptor still answers fstat.
    return (kind_ == Kind::Unnamed || kind_ == Kind::Named) && fstat(folderFd_, &info) == 0 && info.st_nlink == 0;
}

bool OutputFile::sameTargetAs(const OutputFile& other) const
{
    if (!isOpen() || !other.isOpen() || targetExists_ != other.targetExists_ || characterDevice_) return false;
    // Two new files in one folder both carry the folder's inode, so only name_ tells them apart.
    return device_ == other.device_ && inode_ == other.inode_ && (targetExists_ || name_ == other.name_);
}
