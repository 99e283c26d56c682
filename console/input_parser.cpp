#include "console/input_parser.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The index of the still key's byte in InputState: the one key that is never held.
constexpr int kGrabKeyIndex = offsetof(InputState, keyGrab);
constexpr uint8_t kCtrlZ = 0x1A;

// The index in InputState of the byte of a key character, or -1.
int keyByte(int character)
{
    switch (character) {
    case 's': return offsetof(InputState, keyForward);
    case 'z': return offsetof(InputState, keyBack);
    case 'a': return offsetof(InputState, keyLeft);
    case 'x': return offsetof(InputState, keyRight);
    case '=': return offsetof(InputState, keyZoomIn);
    case '-': return offsetof(InputState, keyZoomOut);
    case '0': return kGrabKeyIndex;
    case 'c': return offsetof(InputState, keyAim);
    default: return -1;
    }
}

// The key character of an InputState key byte, 0 for the mouse bytes.
char keyIndexCharacter(int index)
{
    static const char kCharacters[12] = {'s', 'z', 'a', 'x', 0, 0, 0, 0, '=', '-', '0', 'c'};
    return kCharacters[index];
}

uint8_t* bytesOf(InputState& state) { return reinterpret_cast<uint8_t*>(&state); }

// The trace speaks the console's key-event record (key down, control-key state, character, repeat
// count, virtual-key code, scan code), so that key logs of every terminal read alike and compare
// with logs taken on the console. Its control-key state flags:
constexpr int kShiftPressed = 0x10;
constexpr int kCtrlPressed = 0x08;
constexpr int kAltPressed = 0x02;
constexpr int kNumLockOn = 0x20;
constexpr int kCapsLockOn = 0x80;

// A console-style virtual-key code for the trace: letters and digits as their upper-case ASCII.
int virtualKey(int character)
{
    if (character >= 'a' && character <= 'z') return character - 32;
    if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')) return character;
    if (character >= 1 && character <= 26) return 'A' + character - 1;
    switch (character) {
    case '=': return 0xBB;
    case '-': return 0xBD;
    case 27: case 32: case 13: case 9: case 8: return character;
    case 127: return 8;
    default: return 0;
    }
}

void trace(const InputParser& parser, bool down, int control, int character)
{
    if (parser.trace == nullptr) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "[b%i c%i %i=%i r%i v%i v%i]\n", down ? 1 : 0, control,
                                static_cast<int>(static_cast<int8_t>(character)),
                                static_cast<int>(static_cast<uint16_t>(character)), 1, virtualKey(character), 0);
    if (n > 0) writeNoWait(*parser.trace, line, static_cast<size_t>(n));
}

void plainByte(InputParser& parser, InputState& state, uint8_t byte, int64_t nowMs)
{
    int control = 0;
    if (byte >= 'A' && byte <= 'Z') control = kShiftPressed;
    if (byte >= 1 && byte <= 26 && byte != 8 && byte != 9 && byte != 13) control = kCtrlPressed;
    trace(parser, true, control, byte);
    if (byte == kCtrlZ) parser.suspendAsked = true;
    const int index = keyByte(byte);
    if (index < 0) return;
    const bool repeating = parser.heldByRule[index];
    const int64_t hold = index == kGrabKeyIndex ? 0 : repeating ? kRepeatHoldMs : kFirstHoldMs;
    bytesOf(state)[index] = 1;
    parser.heldByRule[index] = true;
    parser.releaseAtMs[index] = nowMs + hold;
    parser.heldSincePoll[index] = parser.pollNumber;
}

// The fields of a CSI sequence: up to 4 fields of up to 3 ':'-separated numbers; -1 where absent.
struct CsiFields {
    int value[4][3];
    char marker;  // a leading '<', '=', '>' or '?', else 0
};

void parseFields(const uint8_t* params, size_t length, CsiFields& fields)
{
    for (auto& field : fields.value)
        for (int& v : field) v = -1;
    fields.marker = 0;
    size_t i = 0;
    if (length > 0 && params[0] >= '<' && params[0] <= '?') fields.marker = static_cast<char>(params[i++]);
    int field = 0;
    int sub = 0;
    for (; i < length; ++i) {
        const uint8_t c = params[i];
        if (c == ';') {
            if (++field >= 4) return;
            sub = 0;
        } else if (c == ':') {
            if (++sub >= 3) sub = 2;
        } else if (c >= '0' && c <= '9') {
            int& v = fields.value[field][sub];
            if (v < 0) v = 0;
            if (v < 10000000) v = v * 10 + (c - '0');
        }
    }
}

void mouseReport(InputParser& parser, InputState& state, const CsiFields& f, bool released)
{
    const int code = f.value[0][0] < 0 ? 0 : f.value[0][0];
    const int column = f.value[1][0] < 1 ? 1 : f.value[1][0];
    const int row = f.value[2][0] < 1 ? 1 : f.value[2][0];
    const bool wheel = (code & 64) != 0;
    const bool motion = (code & 32) != 0;
    const int button = code & 3;
    // Buttons as the console numbers them: 1 left, 2 right, 4 middle; 8 any further button.
    const uint8_t bit = (code & 128) ? 8 : button == 0 ? 1 : button == 1 ? 4 : button == 2 ? 2 : 0;
    if (!wheel) {
        if (motion) {
            if (button == 3) parser.mouseButtons = 0;
            else parser.mouseButtons |= bit;
        } else if (released) {
            parser.mouseButtons &= static_cast<uint8_t>(~bit);
        } else {
            parser.mouseButtons |= bit;
        }
    }
    // The picture cell under the mouse (left of or above the picture: negative).
    const int pictureColumn = column - 1 - parser.pictureLeft;
    const int width = parser.pictureCellWidth < 1 ? 1 : parser.pictureCellWidth;
    state.mouseX = static_cast<uint8_t>(pictureColumn >= 0 ? pictureColumn / width : (pictureColumn - width + 1) / width);
    state.mouseY = static_cast<uint8_t>(row - 1 - parser.pictureTop);
    // A wheel report carries its turn in the button state, so neither button counts as alone.
    state.leftButton = !wheel && parser.mouseButtons == 1;
    state.rightButton = !wheel && parser.mouseButtons == 2;
}

// A kitty keyboard report. Returns true for the Escape key.
bool keyReport(InputParser& parser, InputState& state, const CsiFields& f)
{
    const int code = f.value[0][0];
    if (code < 0) return false;
    if (code == 27) return true;
    const int modifiers = f.value[1][0] > 1 ? f.value[1][0] - 1 : 0;
    const int event = f.value[1][1] < 0 ? 1 : f.value[1][1];
    const bool shift = (modifiers & 1) != 0;
    const bool ctrl = (modifiers & 4) != 0;
    // Keys without a character (Shift, F1, keypad...) sit in the private-use area.
    const bool hasCharacter = code <= 0xFFFF && !(code >= 0xE000 && code <= 0xF8FF);
    int character = hasCharacter ? code : 0;
    if (code >= 'a' && code <= 'z') {
        if (shift != ((modifiers & 64) != 0)) character = code - 32;
        if (ctrl) character = code & 0x1F;
    } else if (shift || ctrl) {
        character = 0;  // which character a shifted key gives depends on the layout
    }
    const int control = (shift ? kShiftPressed : 0) | (ctrl ? kCtrlPressed : 0) |
                        ((modifiers & 2) ? kAltPressed : 0) | ((modifiers & 64) ? kCapsLockOn : 0) |
                        ((modifiers & 128) ? kNumLockOn : 0);
    const bool down = event != 3;
    trace(parser, down, control, character);
    // Ctrl+Z pressed (with Shift or Caps Lock too, not with Alt or Super).
    if (code == 'z' && ctrl && (modifiers & (2 | 8)) == 0 && event == 1) parser.suspendAsked = true;
    // A release lets go of the key itself, whatever modifiers are held by then.
    const int index = keyByte(down ? character : code);
    if (index < 0) return false;
    bytesOf(state)[index] = down ? 1 : 0;
    parser.heldByRule[index] = false;
    return false;
}

enum class Scan { Event, Escape, Wait };

// Scans one escape sequence at pending[pos] (an ESC). Sets length to the bytes it covers.
Scan escapeSequence(InputParser& parser, InputState& state, size_t pos, int64_t nowMs, size_t& length)
{
    const uint8_t* p = parser.pending + pos;
    const size_t available = parser.pendingLength - pos;
    const int64_t quiet = nowMs - parser.lastArrivalMs;
    if (available == 1) {
        length = 1;
        return quiet >= kEscapeWaitMs ? Scan::Escape : Scan::Wait;
    }
    if (p[1] == 'O') {
        if (available < 3) {
            length = 1;
            return quiet >= kSequenceWaitMs ? Scan::Escape : Scan::Wait;
        }
        length = 3;
        return Scan::Event;
    }
    if (p[1] != '[') {
        length = 1;  // ESC before another key: the Escape key
        return Scan::Escape;
    }
    size_t end = 2;
    while (end < available && p[end] >= 0x20 && p[end] <= 0x3F) ++end;
    if (end == available) {
        if (pos == 0 && available == kPendingInputBytes) {
            // It fills the whole buffer and cannot be understood: skip it and whatever of it is still to come.
            parser.skippingSequence = true;
            length = available;
            return Scan::Event;
        }
        if (quiet < kSequenceWaitMs) return Scan::Wait;
        if (available == 2) {
            length = 1;
            return Scan::Escape;
        }
        length = available;  // never finished: drop it
        return Scan::Event;
    }
    const uint8_t final = p[end];
    if (final < 0x40 || final > 0x7E) {
        length = end;  // broken off by a control byte: skip what came so far
        return Scan::Event;
    }
    length = end + 1;
    CsiFields fields;
    parseFields(p + 2, end - 2, fields);
    if (fields.marker == '<' && (final == 'M' || final == 'm')) {
        mouseReport(parser, state, fields, final == 'm');
    } else if (fields.marker == 0 && final == 'u') {
        if (keyReport(parser, state, fields)) return Scan::Escape;
    }
    return Scan::Event;
}

void releaseQuietKeys(InputParser& parser, InputState& state, int64_t nowMs)
{
    for (int index = 0; index < 12; ++index) {
        if (!parser.heldByRule[index] || parser.heldSincePoll[index] == parser.pollNumber) continue;
        if (nowMs < parser.releaseAtMs[index]) continue;
        parser.heldByRule[index] = false;
        bytesOf(state)[index] = 0;
        trace(parser, false, 0, keyIndexCharacter(index));
    }
}

}  // namespace

size_t freeInputRoom(const InputParser& parser) { return kPendingInputBytes - parser.pendingLength; }

size_t feedInput(InputParser& parser, const uint8_t* bytes, size_t count, int64_t nowMs)
{
    const size_t taken = count < freeInputRoom(parser) ? count : freeInputRoom(parser);
    if (taken == 0) return 0;
    std::memcpy(parser.pending + parser.pendingLength, bytes, taken);
    parser.pendingLength += taken;
    parser.lastArrivalMs = nowMs;
    return taken;
}

bool takeInputEvents(InputParser& parser, InputState& state, int64_t nowMs)
{
    ++parser.pollNumber;
    size_t pos = 0;
    int events = 0;
    bool escape = false;
    while (parser.skippingSequence && pos < parser.pendingLength) {
        // The rest of an over-long sequence: parameter and intermediate bytes up to the final byte.
        const uint8_t byte = parser.pending[pos];
        if (byte < 0x20 || byte > 0x7E) {
            parser.skippingSequence = false;  // broken off by a control byte, which counts on its own
        } else {
            ++pos;
            if (byte >= 0x40) parser.skippingSequence = false;
        }
    }
    while (events < kMaxEventsPerPoll && pos < parser.pendingLength) {
        const uint8_t byte = parser.pending[pos];
        if (byte != 0x1B) {
            plainByte(parser, state, byte, nowMs);
            ++pos;
            ++events;
            if (parser.suspendAsked) break;
            continue;
        }
        size_t length = 0;
        const Scan scan = escapeSequence(parser, state, pos, nowMs, length);
        if (scan == Scan::Wait) break;
        pos += length;
        ++events;
        if (scan == Scan::Escape) {
            escape = true;
            break;
        }
        if (parser.suspendAsked) break;
    }
    parser.pendingLength -= pos;
    std::memmove(parser.pending, parser.pending + pos, parser.pendingLength);
    if (!escape) releaseQuietKeys(parser, state, nowMs);
    return escape;
}

void releaseAllKeys(InputParser& parser, InputState& state)
{
    for (int index = 0; index < 12; ++index) {
        if (keyIndexCharacter(index) == 0) continue;
        bytesOf(state)[index] = 0;
        parser.heldByRule[index] = false;
    }
}
