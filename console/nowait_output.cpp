#include "console/nowait_output.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Kind { kNowhere, kRegularFile, kSocket, kOwnDescriptor, kPolled };

// A pipe or FIFO whose reader has gone answers with EPIPE and SIGPIPE; the signal would end the
// demo. It is held off for the write and taken back if the write raised it.
class SigpipeHeld {
public:
    SigpipeHeld()
    {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeHeld()
    {
        if (raised && !wasPending_) {
            const timespec none{0, 0};
            sigtimedwait(&pipeOnly_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    bool raised = false;

private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool wasPending_ = false;
};

// write() until done or until the file would have us wait; EINTR is retried.
size_t writeUntilItWouldWait(int fd, const char* bytes, size_t length, bool& brokenPipe)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) brokenPipe = true;
        break;
    }
    return done;
}

size_t sendWithoutWaiting(int fd, const char* bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = send(fd, bytes + done, length - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return done;
}

// Without a descriptor of our own: only as many bytes as the file surely takes now. A pipe that
// polls writable takes PIPE_BUF bytes at once.
size_t writeWhenPollAllows(int fd, const char* bytes, size_t length, bool& brokenPipe)
{
    size_t done = 0;
    while (done < length) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) break;
        const size_t chunk = length - done < PIPE_BUF ? length - done : PIPE_BUF;
        const size_t n = writeUntilItWouldWait(fd, bytes + done, chunk, brokenPipe);
        done += n;
        if (n < chunk) break;
    }
    return done;
}

}  // namespace

void closeNoWaitOutput(NoWaitOutput& out)
{
    if (out.kind == kOwnDescriptor && out.fd >= 0) close(out.fd);
    out.fd = -1;
    out.sharedFd = -1;
    out.kind = kNowhere;
}

void openNoWaitOutput(NoWaitOutput& out, int fd)
{
    closeNoWaitOutput(out);
    out = NoWaitOutput{};
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) return;
    out.sharedFd = fd;
    out.fd = fd;
    if (S_ISREG(status.st_mode)) {
        out.kind = kRegularFile;
        return;
    }
    if (S_ISSOCK(status.st_mode)) {
        out.kind = kSocket;
        return;
    }
    out.kind = kPolled;
    // Only pipes, FIFOs and terminals are opened again: opening other devices may do things.
    if (!S_ISFIFO(status.st_mode) && isatty(fd) != 1) return;
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return;
    out.fd = own;
    out.kind = kOwnDescriptor;
}

size_t writeNoWait(NoWaitOutput& out, const char* bytes, size_t length)
{
    if (length == 0) return 0;
    size_t done = 0;
    bool brokenPipe = false;
    switch (out.kind) {
    case kRegularFile: done = writeUntilItWouldWait(out.fd, bytes, length, brokenPipe); break;
    case kSocket: done = sendWithoutWaiting(out.fd, bytes, length); break;
    case kOwnDescriptor:
    case kPolled: {
        SigpipeHeld held;
        done = out.kind == kOwnDescriptor ? writeUntilItWouldWait(out.fd, bytes, length, brokenPipe)
                                          : writeWhenPollAllows(out.fd, bytes, length, brokenPipe);
        held.raised = brokenPipe;
        break;
    }
    default: break;
    }
    if (done < length) {
        ++out.droppedWrites;
        out.droppedBytes += length - done;
    }
    return done;
}
