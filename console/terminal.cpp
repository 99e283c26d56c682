#include "console/terminal.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include <poll.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include "console/charset_check.h"
#include "console/frame_encoder.h"
#include "console/nowait_output.h"
#include "console/picture_shape.h"
#include "console/terminal_answers.h"
#include "console/terminfo.h"
#include "io/monotonic_clock.h"
#include "io/write_all.h"

namespace {

constexpr int kOutputFd = 1;
constexpr int kInputFd = 0;
// How long the terminal may take to answer the start-up questions.
constexpr int kQueryTimeoutMs = 300;

// What initConsole turned on; read by the signal handlers.
bool screenSetUp = false;   // alternate screen and friends on standard output
bool rawInput = false;      // standard input in raw mode
bool inputReports = false;  // mouse reports (and the keyboard protocol) asked for
bool mouseReports = false;  // mouse reports on (not under GNU screen without the free camera)
bool keyReleases = false;   // kitty keyboard flags pushed
termios originalSettings;
PictureWidth pictureWidth = PictureWidth::Automatic;
TerminalAnswers answers;    // to the start-up questions
unsigned short originalRows = 0;
unsigned short originalColumns = 0;
volatile sig_atomic_t terminalTaken = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t redrawPending = 0;

// The hand-back bytes, built once so that the signal handlers only write them.
char restoreBytes[160];
size_t restoreLength = 0;

FrameEncoder encoder;
char frameBytes[kMaxFrameBytes];
int messageColumn = 0;
// Standard output for the messages and a hand-back from a signal, which must never wait.
NoWaitOutput standardOutput;
bool standardOutputOpened = false;

void openStandardOutput()
{
    if (standardOutputOpened) return;
    standardOutputOpened = true;
    openNoWaitOutput(standardOutput, kOutputFd);
}

void writeText(const char* text) { writeAll(kOutputFd, text, std::strlen(text)); }

// Raw mode: no echo, no line input, no signals from keys, no flow control; reads never wait.
void enterRawMode()
{
    termios raw = originalSettings;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(kInputFd, TCSANOW, &raw);
}

// The screen modes and mouse reports; async-signal-safe (used again after a suspend).
void enterScreenModes()
{
    if (screenSetUp) {
        // Title stack push, alternate screen, cursor hidden, autowrap off, title.
        writeText("\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[?7l\x1b]2;Vantrel\x1b\\\x1b[0m\x1b[2J\x1b[H");
    }
    if (inputReports) {
        if (mouseReports) writeText("\x1b[?1003h\x1b[?1006h");
        if (keyReleases) writeText("\x1b[>11u");
    }
}

// Reads and drops input until the terminal has been quiet for a moment: reports already on their
// way (mouse motion, the release of the Escape key that ended the demo) would otherwise be echoed
// onto the user's screen once the terminal is back in its own mode.
void dropReportsInFlight()
{
    constexpr int kQuietMs = 60;
    constexpr long long kLongestMs = 400;
    const long long end = monotonicMs() + kLongestMs;
    char bytes[256];
    while (monotonicMs() < end) {
        pollfd p{kInputFd, POLLIN, 0};
        if (poll(&p, 1, kQuietMs) <= 0) return;
        if (read(kInputFd, bytes, sizeof bytes) <= 0) return;
    }
}

// The hand-back on the way out of the program: waits until the terminal has taken it.
void handBack()
{
    if (!terminalTaken) return;
    terminalTaken = 0;
    writeAll(kOutputFd, restoreBytes, restoreLength);
    if (inputReports) dropReportsInFlight();
    // Discards unread input too, so stray reports do not reach the shell.
    if (rawInput) tcsetattr(kInputFd, TCSAFLUSH, &originalSettings);
}

// The hand-back from a signal handler (async-signal-safe): gives the terminal what it takes now
// and never waits for it, so that a terminal that has stopped reading cannot hold the program.
void handBackWithoutWaiting()
{
    if (!terminalTaken) return;
    terminalTaken = 0;
    if (writeNoWait(standardOutput, restoreBytes, restoreLength) < restoreLength) {
        // Drops what the terminal has not read yet (frame bytes) to make room for the hand-back;
        // CAN ends a control sequence the dropped bytes broke off.
        tcflush(kOutputFd, TCOFLUSH);
        writeNoWait(standardOutput, "\x18", 1);
        writeNoWait(standardOutput, restoreBytes, restoreLength);
    }
    if (rawInput) {
        // TCSAFLUSH would wait for the output to drain.
        tcsetattr(kInputFd, TCSANOW, &originalSettings);
        tcflush(kInputFd, TCIFLUSH);
    }
}

void takeTerminal()
{
    if (rawInput) {
        tcgetattr(kInputFd, &originalSettings);
        enterRawMode();
    }
    // Taken before the screen modes are written: a signal while the terminal does not read
    // them still restores its settings.
    terminalTaken = 1;
    enterScreenModes();
}

void appendRestore(const char* text)
{
    const size_t n = std::strlen(text);
    if (restoreLength + n >= sizeof restoreBytes) return;
    std::memcpy(restoreBytes + restoreLength, text, n);
    // A signal handler reading them meanwhile sees whole bytes only.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    restoreLength += n;
}

// width x height: the size the terminal is asked for (width 0: none), resized back at the end.
void buildRestoreBytes(int32_t width, int32_t height)
{
    restoreLength = 0;
    // A frame cut off by a signal must not leave the terminal holding back its output.
    if (screenSetUp) appendRestore("\x1b[?2026l");
    if (inputReports) {
        if (keyReleases) appendRestore("\x1b[<u");
        appendRestore("\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
    }
    if (screenSetUp) {
        appendRestore("\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t");
        if (width != 0 && originalRows != 0 && (originalRows != height || originalColumns != width)) {
            char resize[32];
            std::snprintf(resize, sizeof resize, "\x1b[8;%u;%ut", originalRows, originalColumns);
            appendRestore(resize);
        }
    }
}

bool readTerminalSize(unsigned short& rows, unsigned short& columns)
{
    winsize size{};
    if (ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

// Asks the start-up questions and reads the answers until the fence's answer comes (a terminal
// answers in order) or the time is up.
TerminalAnswers askTerminal(const TerminalQuestions& questions)
{
    writeText(questionBytes(questions).c_str());
    TerminalAnswers got;
    char bytes[512];
    size_t length = 0;
    const long long deadline = monotonicMs() + kQueryTimeoutMs;
    while (!got.fence) {
        const long long left = deadline - monotonicMs();
        if (left <= 0) break;
        pollfd p{kInputFd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(kInputFd, bytes + length, sizeof bytes - length);
        if (n <= 0) break;
        length += static_cast<size_t>(n);
        const size_t done = readAnswers(bytes, length, got);
        std::memmove(bytes, bytes + done, length - done);
        length -= done;
        // An answer too long to hold is nothing we asked for.
        if (length == sizeof bytes) length = 0;
    }
    return got;
}

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

TerminalQuestions questionsFor(const TerminalFacts& facts, ColourMode colourMode)
{
    TerminalQuestions questions;
    questions.keyboard = true;
    // The Linux console takes the '$' of DECRQM for the end of the sequence and prints the 'p',
    // and older kernels print the text of an OSC they do not know.
    const bool linuxConsole = startsWith(facts.term, "linux");
    questions.synchronized = !linuxConsole;
    questions.cellSize = true;
    // Debian's xterm calls itself TERM=xterm, an entry of 8 colours, though it shows 256: a
    // terminal that tells the colour of entry 255 has them.
    questions.palette256 = colourMode == ColourMode::Sgr16 && startsWith(facts.term, "xterm");
    questions.background = colourMode == ColourMode::Plain && !linuxConsole;
    return questions;
}

struct sigaction previousActions[NSIG];

// The thread that writes the frames. A signal that ends the demo or suspends it is handled there:
// while that thread waits in a write to a terminal that has stopped reading, it holds the
// terminal's write lock and a hand-back from any other thread cannot get in; the signal breaks
// the wait off and frees the lock.
pid_t mainThread = 0;

pid_t thisThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Sends an ending or suspending signal met on another thread (the crews, the audio library's
// threads) on to the main thread. Returns true when it did; the handler then has nothing to do.
bool passedToMainThread(int signal)
{
    if (mainThread == 0 || thisThread() == mainThread) return false;
    return syscall(SYS_tgkill, getpid(), mainThread, signal) == 0;
}

bool isEnding(int signal)
{
    return signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT;
}

bool isFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

// Hands back, then lets the signal act as it would have without us.
void onDeadlySignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // Faults and aborts belong to the thread they happen in.
    if (isEnding(signal) && passedToMainThread(signal)) {
        errno = savedErrno;
        return;
    }
    handBackWithoutWaiting();
    sigaction(signal, &previousActions[signal], nullptr);
    // A real fault repeats when the handler returns; a sent signal is raised again.
    if (!isFault(signal) || info == nullptr || info->si_code <= 0) raise(signal);
    errno = savedErrno;
}

void onSuspend(int signal)
{
    const int savedErrno = errno;
    if (passedToMainThread(signal)) {
        errno = savedErrno;
        return;
    }
    const bool wasTaken = terminalTaken != 0;
    handBackWithoutWaiting();
    struct sigaction stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours{};
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &ours, nullptr);
    if (wasTaken) takeTerminal();
    redrawPending = 1;
    errno = savedErrno;
}

void onContinue(int) { redrawPending = 1; }
void onResize(int) { resizePending = 1; }

void installHandlers()
{
    mainThread = thisThread();
    const int deadly[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
    for (int signal : deadly) {
        struct sigaction action{};
        action.sa_sigaction = onDeadlySignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(signal, nullptr, &previousActions[signal]);
        // A signal that was ignored (nohup) stays ignored.
        if (previousActions[signal].sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onResize;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = onContinue;
    sigaction(SIGCONT, &action, nullptr);
    struct sigaction previousStop{};
    sigaction(SIGTSTP, nullptr, &previousStop);
    if (previousStop.sa_handler != SIG_IGN) {
        action.sa_handler = onSuspend;
        sigaction(SIGTSTP, &action, nullptr);
    }
}

// The terminal's size when the last frame was clipped, told after the hand-back; 0 when it fitted.
int clippedRows = 0;
int clippedColumns = 0;
int clippedPictureColumns = 0;

// The terminal's columns right of the frame's left edge: messages run on into them.
int columnsFromFrameLeft() { return encoder.visibleColumns - encoder.left; }

// The picture's width on the terminal, in columns.
int pictureColumns() { return kScreenColumns * encoder.cellWidth; }

// The terminal's size, and its cell's in pixels from TIOCGWINSZ where the terminal fills that in,
// else from its answer to CSI 16 t (0 when neither tells).
struct TerminalShape {
    int rows = kScreenRows;
    int columns = kScreenColumns;
    int cellWidth = 0;
    int cellHeight = 0;
};

TerminalShape readTerminalShape()
{
    TerminalShape shape;
    shape.cellWidth = answers.cellWidth;
    shape.cellHeight = answers.cellHeight;
    winsize size{};
    if (ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return shape;
    shape.rows = size.ws_row;
    shape.columns = size.ws_col;
    if (size.ws_xpixel != 0 && size.ws_ypixel != 0) {
        shape.cellWidth = size.ws_xpixel / size.ws_col;
        shape.cellHeight = size.ws_ypixel / size.ws_row;
    }
    return shape;
}

// The columns to ask the terminal for: the picture's in the shape the cells call for (160 for
// usual cells, 80 for square ones or when asked for); 0, no request, when the terminal already
// has room for the wide picture, which a request would only shrink.
int requestedColumns(int width, int height)
{
    const TerminalShape shape = readTerminalShape();
    const int perCell = columnsPerPictureCell(pictureWidth, height, 2 * width, shape.cellWidth, shape.cellHeight);
    if (perCell == 2 && shape.rows >= height && shape.columns >= 2 * width) return 0;
    return perCell * width;
}

void updateVisibleSize()
{
    const TerminalShape shape = readTerminalShape();
    const int rows = shape.rows;
    const int columns = shape.columns;
    encoder.cellWidth = columnsPerPictureCell(pictureWidth, rows, columns, shape.cellWidth, shape.cellHeight);
    placeFrame(encoder, rows, columns);
    if (messageColumn >= columnsFromFrameLeft()) messageColumn = columnsFromFrameLeft() - 1;
    encoder.cursorColumn = messageColumn;
}

// A terminal that cannot show frames gets none, as when standard output is not a terminal.
bool terminalCanShowFrames(const TerminalFacts& facts)
{
    const char* const reason = framesRefusedReason(facts);
    if (reason == nullptr) return true;
    std::fprintf(stderr, "vantrel: TERM=%s %s, so no frames are shown; the demo plays on without a picture\n",
                 facts.term, reason);
    return false;
}

}  // namespace

void initConsole(int32_t width, int32_t height)
{
    openStandardOutput();
    screenSetUp = isatty(kOutputFd) == 1;
    const TerminalFacts facts = readTerminalFacts();
    if (screenSetUp) screenSetUp = terminalCanShowFrames(facts);
    // Said before the screen is taken, so it stays on the user's screen after the end.
    if (screenSetUp) warnOfNonUtf8Locale();
    if (screenSetUp) {
        bool understood = true;
        const char* const asked = std::getenv("VANTREL_PICTURE");
        pictureWidth = readPictureWidth(asked, understood);
        if (!understood)
            std::fprintf(stderr, "vantrel: VANTREL_PICTURE=%s is neither wide nor narrow; the picture's width is "
                                 "chosen from the terminal\n", asked);
    }
    rawInput = isatty(kInputFd) == 1 && tcgetattr(kInputFd, &originalSettings) == 0;
    if (!screenSetUp && !rawInput) return;
    if (screenSetUp) readTerminalSize(originalRows, originalColumns);
    installHandlers();
    if (rawInput) enterRawMode();
    // From here a signal restores the settings, also while the terminal does not read what
    // follows; the hand-back bytes grow with what has been turned on.
    terminalTaken = 1;
    // Mouse reports and the keyboard protocol only where the frames are shown.
    inputReports = screenSetUp && rawInput;
    // GNU screen holds a lone Escape back while mouse reports are on, until the next key comes.
    mouseReports = inputReports && !isGnuScreen(facts);
    const ColourMode colourMode = chooseColourMode(facts);
    if (inputReports) answers = askTerminal(questionsFor(facts, colourMode));
    keyReleases = answers.keyboard;
    const int askedColumns = screenSetUp ? requestedColumns(width, height) : 0;
    buildRestoreBytes(askedColumns, height);
    enterScreenModes();
    std::atexit(releaseConsole);
    if (screenSetUp) {
        if (askedColumns != 0) {
            char resize[32];
            std::snprintf(resize, sizeof resize, "\x1b[8;%d;%dt", height, askedColumns);
            writeText(resize);
        }
        encoder.colourMode = colourMode;
        if (colourMode == ColourMode::Sgr16 && answers.palette256) encoder.colourMode = ColourMode::Palette256;
        encoder.lightBackground = answers.backgroundLightness > 127;
        encoder.synchronizedUpdate = wrapInSynchronizedUpdate(answers);
        updateVisibleSize();
    }
}

int writeFrame(const ConsoleCell* cells)
{
    if (!screenSetUp || !terminalTaken) return 0;
    if (resizePending || redrawPending) {
        resizePending = 0;
        redrawPending = 0;
        updateVisibleSize();
        encoder.clearFirst = true;
    }
    // Text that stdio still holds lands on the screen now, and the frame covers it.
    if (__fpending(stdout) > 0) {
        std::fflush(stdout);
        encoder.shownValid = false;
    }
    const bool clipped = encoder.visibleRows < kScreenRows || encoder.visibleColumns < pictureColumns();
    clippedRows = clipped ? encoder.visibleRows : 0;
    clippedColumns = clipped ? encoder.visibleColumns : 0;
    clippedPictureColumns = pictureColumns();
    const size_t length = encodeFrame(encoder, cells, frameBytes);
    writeAll(kOutputFd, frameBytes, length);
    return static_cast<int>(length);
}

void clearScreen(ConsoleCell* cells)
{
    for (int i = 0; i < kScreenCells; ++i) cells[i] = makeCell(kBlankCharacter, 7, 0);
    writeFrame(cells);
    releaseConsole();
}

// The demo's fixed texts, word for word as it has always printed them: logs of its runs and the
// people who know the demo look for exactly these.
void showHint() { printMessage(" use alt+enter? "); }

// The line break after the text hands the shell a line of its own for its prompt.
void onProcessExit()
{
    printMessage("CTRL C !!!!!!!!!!!!!!!!!!!!!");
    printMessage("\n");
}

void picturePlacement(int& top, int& left, int& cellWidth)
{
    top = encoder.top;
    left = encoder.left;
    cellWidth = encoder.cellWidth;
}

void printMessage(const char* text)
{
    // Written at once, also into a file or pipe, so a message survives a signal that ends the
    // demo; never waited for: what standard output cannot take now is dropped.
    openStandardOutput();
    writeNoWait(standardOutput, text, std::strlen(text));
    if (!screenSetUp || !terminalTaken) return;
    // Autowrap is off: text past the last column stays in the last column.
    messageColumn += static_cast<int>(std::strlen(text));
    if (messageColumn >= columnsFromFrameLeft()) messageColumn = columnsFromFrameLeft() - 1;
    encoder.cursorColumn = messageColumn;
    encoder.shownValid = false;
    // Text that ran on past the frame's right edge is wiped by the next frame too.
    if (columnsFromFrameLeft() > pictureColumns()) encoder.clearFirst = true;
}

void releaseConsole()
{
    if (!terminalTaken) return;
    std::fflush(stdout);
    handBack();
    if (clippedRows != 0) {
        // The advice names the wide size unless the narrow picture was asked for.
        const int advisedColumns = pictureWidth == PictureWidth::Narrow ? kScreenColumns : 2 * kScreenColumns;
        char alternative[64] = "";
        if (clippedPictureColumns == kScreenColumns && advisedColumns != kScreenColumns)
            std::snprintf(alternative, sizeof alternative, ", or %d x %d for its true shape", advisedColumns, kScreenRows);
        char line[512];
        std::snprintf(line, sizeof line,
                      "vantrel: the terminal had %dx%d cells, so the %dx%d picture was cut off; give it %d columns "
                      "and %d rows%s (xterm -geometry %dx%d, kitty -o initial_window_width=%dc -o "
                      "initial_window_height=%dc, a smaller font; under tmux the terminal around it)\n",
                      clippedColumns, clippedRows, clippedPictureColumns, kScreenRows, clippedPictureColumns,
                      kScreenRows, alternative, advisedColumns, kScreenRows, advisedColumns, kScreenRows);
        clippedRows = 0;
        printMessage(line);
    }
}

void enableMouseForFreeCamera()
{
    if (!inputReports || mouseReports) return;
    mouseReports = true;
    if (terminalTaken) writeText("\x1b[?1003h\x1b[?1006h");
}

