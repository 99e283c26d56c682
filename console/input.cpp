#include "console/input.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "console/input_parser.h"

namespace {

InputParser parser;
NoWaitOutput traceOutput;
bool traceChecked = false;
bool inputClosed = false;

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Moves whatever standard input has ready into the parser, as far as there is room.
void readAvailable(int64_t nowMs)
{
    uint8_t bytes[1024];
    while (!inputClosed && freeInputRoom(parser) > 0) {
        pollfd p{0, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return;
        const size_t room = freeInputRoom(parser) < sizeof bytes ? freeInputRoom(parser) : sizeof bytes;
        const ssize_t n = read(0, bytes, room);
        if (n <= 0) {
            // End of input (or a hung-up terminal): nothing more will come.
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) inputClosed = true;
            return;
        }
        feedInput(parser, bytes, static_cast<size_t>(n), nowMs);
        if (static_cast<size_t>(n) < room) return;
    }
}

}  // namespace

void resetInput(InputState& state) { std::memset(&state, 0, sizeof state); }

bool pollInput(InputState& state)
{
    if (!traceChecked) {
        traceChecked = true;
        // The key trace is for a redirected standard error only (vantrel 2>keys.log).
        if (isatty(2) != 1) {
            openNoWaitOutput(traceOutput, 2);
            if (isOpen(traceOutput)) parser.trace = &traceOutput;
        }
    }
    const int64_t now = monotonicMs();
    readAvailable(now);
    return takeInputEvents(parser, state, now);
}

uint64_t droppedTraceEvents() { return traceOutput.droppedWrites; }
