// The terminal input parser on any bytes, in reads of any size at any times: whatever comes, the
// parser stays within its buffer and its events, and the key bytes stay 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "console/input_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputParser parser;
    parser = InputParser{};
    InputState state{};
    int64_t now = 0;
    // Each read: one byte of its length (1..64) and one of the milliseconds before it, then its bytes.
    for (size_t at = 0; at + 2 <= size;) {
        const size_t length = 1 + data[at] % 64;
        now += data[at + 1] * 4;
        at += 2;
        const size_t count = length < size - at ? length : size - at;
        feedInput(parser, data + at, count, now);
        at += count;
        const bool escape = takeInputEvents(parser, state, now);
        if (parser.pendingLength > kPendingInputBytes) std::abort();
        if (parser.suspendAsked) {
            parser.suspendAsked = false;
            releaseAllKeys(parser, state);
        }
        (void)escape;
        for (uint8_t key : {state.keyForward, state.keyBack, state.keyLeft, state.keyRight, state.keyZoomIn,
                            state.keyZoomOut, state.keyGrab, state.keyAim, state.leftButton, state.rightButton})
            if (key > 1) std::abort();
    }
    // Long after: every wait is over.
    takeInputEvents(parser, state, now + 100000);
    return 0;
}
