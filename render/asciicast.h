// The film as an asciinema v2 recording: the bytes the demo sends to an 80 x 50 terminal, one
// event per frame that changes the screen, timed by the frame schedule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/frame_encoder.h"

/// The longest event line: a whole frame with every byte escaped, and the time.
constexpr size_t kMaxEventBytes = kMaxFrameBytes * 6 + 64;

/// Builds the lines of an asciicast (newline-delimited JSON): the header, then [time, "o", text]
/// events. A recording may be cut into consecutive parts whose lines, joined in order, are the
/// whole recording: only the first part has the header and the terminal set-up, only the last the
/// hand-back, and a later part starts from the screen its predecessor leaves (seen()).
struct AsciicastWriter {
    FrameEncoder encoder;
    int64_t originMillisecond = 0;  // song time shown at recording time 0

    /// Starts a recording whose time 0 is song millisecond originMs; 16 SGR colours unless
    /// trueColour.
    void begin(bool trueColour, int64_t originMs);

    /// The header line and the terminal set-up event (alternate screen, cursor hidden, autowrap
    /// off, title, screen cleared, the start-up messages), as the demo starts.
    std::string header() const;

    /// Writes into line (kMaxEventBytes) the event of one frame of 80 x 50 console cells shown at
    /// song millisecond ms: only the cells that changed since the last frame. Returns its length,
    /// 0 when nothing changed.
    size_t frame(const uint32_t* cells, int64_t ms, char* line);

    /// Marks cells as what the terminal already shows, without an event (the frame before a part).
    void seen(const uint32_t* cells);

    /// The end event at song millisecond ms, as the demo ends: the screen blanked, then colours,
    /// autowrap and cursor restored and the normal screen back.
    std::string end(int64_t ms);
};

/// text as the body of a JSON string: quotes, backslashes and control characters escaped; other
/// bytes (UTF-8) kept.
/// Writes it to out (6 * length bytes at most) and returns its length.
size_t jsonEscape(const char* text, size_t length, char* out);
