#include "console/input.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "console/input_parser.h"
#include "console/terminal.h"
#include "io/monotonic_clock.h"

namespace {

InputParser parser;
NoWaitOutput traceOutput;
bool traceChecked = false;
bool inputClosed = false;
bool inputIsTerminal = false;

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
        inputIsTerminal = isatty(0) == 1;
    }
    const int64_t now = monotonicMs();
    picturePlacement(parser.pictureTop, parser.pictureLeft, parser.pictureCellWidth);
    readAvailable(now);
    const bool escape = takeInputEvents(parser, state, now);
    if (parser.suspendAsked) {
        parser.suspendAsked = false;
        // Ctrl+Z from a terminal suspends as the terminal's own suspend key would have (raw mode
        // turned that off): SIGTSTP to the whole process group, so that a script that started the
        // demo stops with it and the shell takes the terminal back. The SIGTSTP handler hands the
        // terminal back first and takes it again on continue.
        if (inputIsTerminal) {
            kill(0, SIGTSTP);
            releaseAllKeys(parser, state);
        }
    }
    return escape;
}

uint64_t droppedTraceEvents() { return traceOutput.droppedWrites; }
