// Output that never makes the demo wait: the key trace, the messages and the hand-back of a
// terminal that has stopped reading. What a file cannot take at once is dropped and counted.
//
// Pipes, FIFOs, terminals and other devices are written through a descriptor of our own, opened
// again in non-blocking mode, so the descriptor the demo shares with its shell keeps its mode.
// Sockets are sent to without waiting; regular files are written as they are (they never wait
// for a reader). Where no descriptor of our own can be had, a write goes ahead only when poll
// says the file takes bytes now.
#pragma once

#include <cstddef>
#include <cstdint>

struct NoWaitOutput {
    int fd = -1;                 // written to; -1: nowhere
    int sharedFd = -1;           // the descriptor this output stands for
    int kind = 0;                // how fd is written (nowait_output.cpp)
    uint64_t droppedWrites = 0;  // writes that lost some or all of their bytes
    uint64_t droppedBytes = 0;
};

/// Makes out write to what fd refers to, without ever waiting. fd < 0 makes out write nowhere.
/// Call outside signal handlers; closes a descriptor out opened before.
void openNoWaitOutput(NoWaitOutput& out, int fd);

/// Closes the descriptor out opened of its own, if any; out then writes nowhere.
void closeNoWaitOutput(NoWaitOutput& out);

/// Writes what the file takes at once of bytes[0 .. length) and returns that count; the rest is
/// dropped and counted. Async-signal-safe; never raises SIGPIPE.
size_t writeNoWait(NoWaitOutput& out, const char* bytes, size_t length);

/// Whether out writes somewhere.
inline bool isOpen(const NoWaitOutput& out) { return out.fd >= 0; }
