// Input parser: turns the bytes a terminal sends into key and mouse events on an InputState.
// Reading is elsewhere (pollInput); here bytes and the time of their arrival come in, so any byte
// string can be replayed.
//
// Understood: kitty keyboard protocol reports (CSI code[:alt] ; modifiers[:event] [; text] u; press,
// repeat and release), SGR mouse reports (CSI < b ; column ; row M or m), plain bytes (one key each,
// held by the hold rule below since such terminals report no release), a lone Escape byte, and
// any other escape sequence, which is skipped. Sequences may be split across reads; one that
// outgrows the pending buffer is thrown away up to its final byte, never read as keys. Ctrl+Z (the byte
// 0x1A, or its keyboard-protocol press) asks for a suspend; Ctrl+C (0x03) is an ordinary key.
//
// Hold rule for plain bytes: the key counts as held from its byte on while more bytes of it keep
// coming (auto-repeat); it is released at the first poll after a quiet time: kFirstHoldMs after a
// first byte (longer than the terminal's delay before auto-repeat starts), kRepeatHoldMs once it
// repeats. The grab key "0" has no quiet time: it is released at the next poll that brings no
// new "0", so one tap grabs one still.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/input.h"
#include "console/nowait_output.h"

constexpr int kMaxEventsPerPoll = 32;
constexpr size_t kPendingInputBytes = 4096;
constexpr int64_t kFirstHoldMs = 500;
constexpr int64_t kRepeatHoldMs = 100;
// A lone Escape byte is the Escape key once nothing has followed it for this long.
constexpr int64_t kEscapeWaitMs = 40;
// An escape sequence still unfinished after this long is given up.
constexpr int64_t kSequenceWaitMs = 500;

// Bytes received but not yet taken, and the hold-rule timers.
struct InputParser {
    uint8_t pending[kPendingInputBytes];
    size_t pendingLength = 0;
    int64_t lastArrivalMs = 0;     // when the last bytes came in
    uint64_t pollNumber = 0;       // counts takeInputEvents calls
    int64_t releaseAtMs[12] = {};  // per InputState key byte held by the hold rule
    uint64_t heldSincePoll[12] = {};
    bool heldByRule[12] = {};
    uint8_t mouseButtons = 0;      // 1 left, 2 right, 4 middle, as tracked from the reports
    NoWaitOutput* trace = nullptr; // where key events are traced (never waited for); null: nowhere
    bool suspendAsked = false;     // Ctrl+Z was met; the caller suspends and clears it
    int pictureTop = 0;            // where the picture sits on the terminal and the columns a
    int pictureLeft = 0;           // picture cell takes: mouse reports are mapped back to
    int pictureCellWidth = 1;      // picture cells by them
    bool skippingSequence = false; // the rest of a sequence too long for pending is thrown away
};

/// Appends bytes received at nowMs. Takes at most the free room of the pending buffer and returns
/// how many bytes it took.
size_t feedInput(InputParser& parser, const uint8_t* bytes, size_t count, int64_t nowMs);

/// The free room in the pending buffer.
size_t freeInputRoom(const InputParser& parser);

/// Applies up to kMaxEventsPerPoll events from the pending bytes to state at time nowMs, then the
/// hold rule's releases. Returns true when an Escape key event was met; the events after it stay
/// unapplied. Ctrl+Z sets suspendAsked and likewise leaves the events after it for the next call.
/// An unfinished sequence at the end waits for more bytes.
bool takeInputEvents(InputParser& parser, InputState& state, int64_t nowMs);

/// Lets go of every key (after a suspend, whose key releases nobody saw).
void releaseAllKeys(InputParser& parser, InputState& state);
