// A tiny terminal emulator for tests: enough of the VT/xterm/kitty control sequences to tell what
// stands on the screen, in which colour, and which modes a program left on.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A cell colour given as entry n of the 256-colour set is kPalette256 | n.
constexpr int64_t kPalette256 = 0x2000000;

// The colour forms occupy separate number ranges, so one integer comparison tells them apart: the
// largest 24-bit colour is 0x1FFFFFF, just below kPalette256.
struct VtCell {
    char32_t ch = U' ';
    int64_t fg = -1;  // -1 default; 0..15 SGR colours; 0x1000000 | rgb for 24-bit; kPalette256 | n for entry n
    int64_t bg = -1;
};

// Bytes given to feed pass one at a time through a state machine that changes the cells, cursor
// and modes and adds replies to answers. The main and alternate screens have a grid each, and
// altScreen selects the one that is read and written. Nothing here empties answers, so the caller
// clears it after writing it back.
class VtScreen {
public:
    VtScreen(int rows, int columns) : rows_(rows), columns_(columns), main_(rows * columns), alt_(rows * columns) {}

    // Whether the emulated terminal answers the kitty keyboard query.
    bool kittyKeyboard = false;
    // Its answer to DECRQM for mode 2026 (CSI ? 2026 ; n $ y), -1: none.
    int synchronizedAnswer = -1;
    // Its cell size in pixels, answered to CSI 16 t; 0: no answer.
    int cellHeight = 0, cellWidth = 0;
    // Whether it answers OSC 4 ; 255 ; ? (the colour of the 256-colour set's last entry).
    bool palette256 = false;
    // Its answer to OSC 11 ? (e.g. "rgb:ffff/ffff/ffff"); empty: none.
    std::string backgroundAnswer;
    // Counts each time the mode is set, even when it was already on.
    int synchronizedUpdates = 0;   // CSI ? 2026 h seen
    // Answers to queries the program sent, for the caller to write back.
    std::string answers;

    bool cursorVisible = true;
    bool autowrap = true;
    bool altScreen = false;
    // Holds modes that have no effect here as well, so a test can see what a program left on.
    std::set<int> privateModes;    // set with CSI ? n h, cleared with CSI ? n l
    // The last entry is the one in force; an empty stack is reported as 0.
    std::vector<int> kittyFlags;   // pushed with CSI > n u
    std::string title;
    int scrolls = 0;               // lines scrolled off either screen
    // Counted from 0, while the control sequences count from 1.
    int row = 0, column = 0;

    // The parser state stays between calls, so a control sequence or a UTF-8 character may be
    // split over two of them.
    void feed(const std::string& bytes)
    {
        for (unsigned char b : bytes) feedByte(b);
    }

    // Reads the screen now in use; r and c count from 0 and must lie inside the grid.
    const VtCell& at(int r, int c) const { return screen()[r * columns_ + c]; }

    // Blanks at the end of the row are kept, so the text has one character per column but may have
    // more bytes than columns.
    std::string rowText(int r) const
    {
        std::string out;
        for (int c = 0; c < columns_; ++c) appendUtf8(out, at(r, c).ch);
        return out;
    }

    std::string allText() const
    {
        std::string out;
        for (int r = 0; r < rows_; ++r) out += rowText(r) + "\n";
        return out;
    }

    // A character as UTF-8.
    static std::string utf8(char32_t c)
    {
        std::string out;
        appendUtf8(out, c);
        return out;
    }

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Both grids are emptied rather than reflowed, so the program has to paint again. Modes and
    // current colours stay.
    void resize(int rows, int columns)
    {
        rows_ = rows;
        columns_ = columns;
        main_.assign(rows * columns, VtCell{});
        alt_.assign(rows * columns, VtCell{});
        row = column = 0;
    }

private:
    // OscEscape and DcsEscape mean that an ESC was seen inside the string and the next byte ends
    // it; Skip swallows a single byte.
    enum class State { Ground, Escape, Csi, Osc, OscEscape, Dcs, DcsEscape, Skip };
    int rows_, columns_;
    std::vector<VtCell> main_, alt_;
    State state_ = State::Ground;
    // Emptied when a new sequence is opened, not when one ends.
    std::string sequence_;
    uint32_t utf8_ = 0;
    int utf8Left_ = 0;
    // Set when a character has filled the last column and the move to the next line is still due.
    bool pendingWrap_ = false;
    int64_t fg_ = -1, bg_ = -1;
    // Index 0 belongs to the main screen and 1 to the alternate one, so altScreen serves as the
    // index.
    int savedRow_[2] = {}, savedColumn_[2] = {};

    std::vector<VtCell>& screen() { return altScreen ? alt_ : main_; }
    const std::vector<VtCell>& screen() const { return altScreen ? alt_ : main_; }

    // Writes one to three bytes, enough up to U+FFFF: U+2580 becomes E2 96 80.
    static void appendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // The column stays as it is. On the last row the top row is dropped for good and a row of
    // default cells is added below.
    void lineFeed()
    {
        if (row + 1 < rows_) {
            ++row;
            return;
        }
        ++scrolls;
        auto& s = screen();
        s.erase(s.begin(), s.begin() + columns_);
        s.resize(rows_ * columns_);
    }

    // The wrap is put off until the next character, so the bottom right cell can be filled without
    // scrolling. With 80 columns, a character in column 79 leaves the cursor there and the next
    // one goes to column 0 of the next row. With autowrap off it overwrites column 79.
    void put(char32_t c)
    {
        if (pendingWrap_ && autowrap) {
            column = 0;
            lineFeed();
        }
        pendingWrap_ = false;
        screen()[row * columns_ + column] = VtCell{c, fg_, bg_};
        if (column + 1 < columns_) ++column;
        else pendingWrap_ = autowrap;
    }

    // Blanks the cells from (included) to to (excluded), indexed row by row. They take the current
    // background but the default foreground.
    void clear(int from, int to)
    {
        for (int i = from; i < to; ++i) screen()[i] = VtCell{U' ', -1, bg_};
    }

    void feedByte(unsigned char b)
    {
        // As real terminals do: CAN and SUB end any sequence, ESC starts a new one.
        if (b == 0x18 || b == 0x1A) {
            state_ = State::Ground;
            utf8Left_ = 0;
            return;
        }
        // Limited to Csi because within an OSC or DCS string an ESC begins the terminator.
        if (b == 0x1B && state_ == State::Csi) {
            state_ = State::Escape;
            return;
        }
        switch (state_) {
        case State::Ground: ground(b); return;
        case State::Escape: escape(b); return;
        case State::Csi:
            sequence_ += static_cast<char>(b);
            // Bytes from 0x40 to 0x7E end a CSI sequence. The final byte has already been
            // appended, so csi() can rely on a sequence that is not empty.
            if (b >= 0x40 && b <= 0x7E) {
                csi();
                state_ = State::Ground;
            }
            return;
        case State::Osc:
            if (b == 7) osc();
            else if (b == 0x1B) state_ = State::OscEscape;
            else sequence_ += static_cast<char>(b);
            return;
        // The byte after ESC, normally a backslash, is dropped unread.
        case State::OscEscape: osc(); return;
        case State::Dcs:
            if (b == 0x1B) state_ = State::DcsEscape;
            else sequence_ += static_cast<char>(b);
            return;
        case State::DcsEscape: dcs(); return;
        case State::Skip: state_ = State::Ground; return;
        }
    }

    void ground(unsigned char b)
    {
        // Adds six bits per continuation byte: E2 96 80 runs through 0x2, 0x96 and 0x2580, and the
        // character is put when none is left to come.
        if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
            utf8_ = utf8_ << 6 | (b & 0x3F);
            if (--utf8Left_ == 0) put(utf8_);
            return;
        }
        // An unfinished character is dropped here and the byte that broke it is handled afresh.
        utf8Left_ = 0;
        if (b == 0x1B) { state_ = State::Escape; return; }
        if (b == '\r') { column = 0; pendingWrap_ = false; return; }
        if (b == '\n') { lineFeed(); pendingWrap_ = false; return; }
        if (b == '\b') { if (column > 0) --column; pendingWrap_ = false; return; }
        if (b < 0x20) return;
        // Must come before the 0xC0 test, which these bytes would pass too.
        if (b >= 0xE0) { utf8_ = b & 0x0F; utf8Left_ = 2; return; }
        if (b >= 0xC0) { utf8_ = b & 0x1F; utf8Left_ = 1; return; }
        put(b);
    }

    void escape(unsigned char b)
    {
        // Ground is set first, so an escape not handled below ends with this byte; the branches
        // that go on choose another state.
        state_ = State::Ground;
        if (b == '[') { state_ = State::Csi; sequence_.clear(); return; }
        if (b == ']') { state_ = State::Osc; sequence_.clear(); return; }
        if (b == 'P') { state_ = State::Dcs; sequence_.clear(); return; }
        if (b == '7') { savedRow_[altScreen] = row; savedColumn_[altScreen] = column; return; }
        if (b == '8') { row = savedRow_[altScreen]; column = savedColumn_[altScreen]; return; }
        if (b == '(' || b == ')') state_ = State::Skip;
    }

    // The content of a DCS string is dropped without a reply.
    void dcs() { state_ = State::Ground; }

    void osc()
    {
        state_ = State::Ground;
        if (sequence_ == "11;?" && !backgroundAnswer.empty()) answers += "\x1b]11;" + backgroundAnswer + "\x1b\\";
        if (sequence_ == "4;255;?" && palette256) answers += "\x1b]4;255;rgb:eeee/eeee/eeee\x07";
        // rfind with position 0 tests for a prefix; substr(2) then cuts off the number and the
        // semicolon.
        if (sequence_.rfind("2;", 0) == 0 || sequence_.rfind("0;", 0) == 0) title = sequence_.substr(2);
    }

    // A parameter left empty becomes -1, to tell it from a written 0: "5;;12" gives 5, -1, 12. An
    // empty text gives a single -1, so the result has at least one entry.
    std::vector<int> numbers(const std::string& params) const
    {
        std::vector<int> out;
        int value = -1;
        for (char c : params) {
            if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value * 10) + (c - '0');
            else if (c == ';') { out.push_back(value); value = -1; }
        }
        out.push_back(value);
        return out;
    }

    // The fallback stands in for a missing or empty parameter, while a written 0 is kept.
    static int arg(const std::vector<int>& n, size_t i, int fallback)
    {
        return i < n.size() && n[i] >= 0 ? n[i] : fallback;
    }

    void sgr(const std::vector<int>& n)
    {
        for (size_t i = 0; i < n.size(); ++i) {
            // An empty parameter counts as 0, so a bare CSI m resets both colours.
            const int v = n[i] < 0 ? 0 : n[i];
            if (v == 0) fg_ = bg_ = -1;
            else if (v >= 30 && v <= 37) fg_ = v - 30;
            else if (v >= 90 && v <= 97) fg_ = v - 90 + 8;
            else if (v >= 40 && v <= 47) bg_ = v - 40;
            else if (v >= 100 && v <= 107) bg_ = v - 100 + 8;
            else if (v == 39) fg_ = -1;
            else if (v == 49) bg_ = -1;
            else if ((v == 38 || v == 48) && arg(n, i + 1, 0) == 5) {
                (v == 38 ? fg_ : bg_) = kPalette256 | arg(n, i + 2, 0);
                i += 2;
            }
            else if ((v == 38 || v == 48) && arg(n, i + 1, 0) == 2) {
                // 38;2;255;128;0 gives 0x1FF8000. The jump of 4 below keeps the components from
                // being read as codes of their own; the last 0 would reset the colours.
                const int64_t rgb = 0x1000000 | arg(n, i + 2, 0) << 16 | arg(n, i + 3, 0) << 8 | arg(n, i + 4, 0);
                (v == 38 ? fg_ : bg_) = rgb;
                i += 4;
            }
        }
    }

    // Splits the sequence into private marker, parameters and final byte: "?1049h" gives '?',
    // "1049" and 'h'. Sequences with a marker are dealt with first, as the same final byte means
    // something else without one.
    void csi()
    {
        const char final = sequence_.back();
        std::string params = sequence_.substr(0, sequence_.size() - 1);
        char marker = 0;
        if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
            marker = params[0];
            params.erase(0, 1);
        }
        const std::vector<int> n = numbers(params);
        if (marker == '?' && (final == 'h' || final == 'l')) {
            for (int mode : n) setMode(mode, final == 'h');
            return;
        }
        // The '$' before the final byte is still part of params, so the query is matched as text.
        if (marker == '?' && final == 'p' && params == "2026$") {
            if (synchronizedAnswer >= 0) answers += "\x1b[?2026;" + std::to_string(synchronizedAnswer) + "$y";
            return;
        }
        if (marker == 0 && final == 't' && arg(n, 0, 0) == 16) {
            if (cellHeight > 0) answers += "\x1b[6;" + std::to_string(cellHeight) + ";" + std::to_string(cellWidth) + "t";
            return;
        }
        if (final == 'u') {
            // Push, pop and query of the keyboard flags. A pop without a number takes one entry,
            // and popping stops at an empty stack.
            if (marker == '>') kittyFlags.push_back(arg(n, 0, 0));
            else if (marker == '<') { for (int i = arg(n, 0, 1); i > 0 && !kittyFlags.empty(); --i) kittyFlags.pop_back(); }
            else if (marker == '?' && kittyKeyboard) answers += "\x1b[?" + std::to_string(kittyFlags.empty() ? 0 : kittyFlags.back()) + "u";
            return;
        }
        // Keeps other marked sequences from the plain cases below; CSI > c, for instance, is not
        // answered like CSI c.
        if (marker != 0) return;
        pendingWrap_ = false;
        switch (final) {
        case 'H': case 'f':
            // Positions arrive counted from 1 and default to 1: CSI 5;10 H goes to row 4, column
            // 9. A position past the edge stops at the last row or column.
            row = std::min(rows_ - 1, arg(n, 0, 1) - 1);
            column = std::min(columns_ - 1, arg(n, 1, 1) - 1);
            break;
        // Relative moves stop at the edge of the screen and do not scroll.
        case 'A': row = std::max(0, row - arg(n, 0, 1)); break;
        case 'B': row = std::min(rows_ - 1, row + arg(n, 0, 1)); break;
        case 'C': column = std::min(columns_ - 1, column + arg(n, 0, 1)); break;
        case 'D': column = std::max(0, column - arg(n, 0, 1)); break;
        case 'G': column = std::min(columns_ - 1, arg(n, 0, 1) - 1); break;
        case 'd': row = std::min(rows_ - 1, arg(n, 0, 1) - 1); break;
        case 'J': {
            const int mode = arg(n, 0, 0);
            // There is no scrollback here, so 3 does the same as 2.
            if (mode == 2 || mode == 3) clear(0, rows_ * columns_);
            else if (mode == 0) clear(row * columns_ + column, rows_ * columns_);
            break;
        }
        case 'K': {
            const int mode = arg(n, 0, 0);
            const int start = row * columns_;
            if (mode == 2) clear(start, start + columns_);
            else if (mode == 0) clear(start + column, start + columns_);
            break;
        }
        case 'm': sgr(n); break;
        case 'c': answers += "\x1b[?62;22c"; break;
        default: break;
        }
    }

    void setMode(int mode, bool on)
    {
        if (on) privateModes.insert(mode);
        else privateModes.erase(mode);
        if (mode == 2026 && on) ++synchronizedUpdates;
        if (mode == 25) cursorVisible = on;
        if (mode == 7) autowrap = on;
        // Setting the mode again while it is on changes nothing; otherwise the saved main cursor
        // would be overwritten and the alternate screen wiped.
        if (mode == 1049 && on != altScreen) {
            if (on) {
                savedRow_[0] = row;
                savedColumn_[0] = column;
                // Must come before clear, which works on the screen altScreen selects; the main
                // screen's cells stay for the return.
                altScreen = true;
                clear(0, rows_ * columns_);
            } else {
                altScreen = false;
                row = savedRow_[0];
                column = savedColumn_[0];
            }
        }
    }
};
