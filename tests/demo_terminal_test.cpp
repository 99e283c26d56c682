// The demo in a pseudo-terminal: frames, keys, and the terminal handed back on every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/vt_screen.h"

namespace {

constexpr int kFirstFrameMs = 2000;
constexpr int kEscapeExitMs = 1000;
constexpr int kGenerousMs = 20000;
const char* const kExitLine = "CTRL C !!!!!!!!!!!!!!!!!!!!!";

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct RunSetup {
    std::vector<std::string> args;
    int rows = 50;
    int columns = 80;
    bool kitty = false;
    bool trueColour = false;
    bool stderrToPipe = false;
    bool stdoutToPipe = false;
    bool pipesFull = false;  // the pipes above are filled up first and never read
    std::string workingDirectory;  // empty: the test's own
};

// Fills a pipe until it takes no more, leaving its write end blocking as before.
void fillPipe(int writeEnd)
{
    const int flags = fcntl(writeEnd, F_GETFL);
    fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'f');
    while (write(writeEnd, block.data(), block.size()) > 0) {}
    fcntl(writeEnd, F_SETFL, flags);
}

std::string describeStatus(int status)
{
    if (status == -1) return "still running or not waited for";
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

// The printable text of a byte stream, control sequences left out.
std::string plainText(const std::string& bytes)
{
    std::string out;
    bool inSequence = false;
    for (unsigned char b : bytes) {
        if (b == 0x1B) { inSequence = true; continue; }
        if (inSequence) {
            if (b >= 0x40 && b <= 0x7E && b != '[') inSequence = false;
            continue;
        }
        // Runs of blanks (cleared cells, frames) shrink to one.
        if (b == ' ' && !out.empty() && out.back() == ' ') continue;
        if (b == '\n' || b >= 0x20) out += static_cast<char>(b);
    }
    return out;
}

// One run of the demo on a pseudo-terminal, with the tiny emulator showing what it drew.
// When the test fails, the destructor prints what the demo said: its end, its standard error,
// the sanitizers' reports (kept in files, off the screen) and the text it wrote.
class DemoRun {
public:
    VtScreen screen;
    std::string raw;  // every byte the terminal received
    std::string pipedStdout;
    std::string pipedStderr;
    termios before{};
    int status = -1;
    bool noPseudoTerminal = false;  // the system has none to give

    explicit DemoRun(const RunSetup& setup) : screen(setup.rows, setup.columns)
    {
        screen.kittyKeyboard = setup.kitty;
        winsize size{};
        size.ws_row = static_cast<unsigned short>(setup.rows);
        size.ws_col = static_cast<unsigned short>(setup.columns);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            noPseudoTerminal = true;
            return;
        }
        tcgetattr(slave_, &before);
        int outPipe[2] = {-1, -1};
        int errPipe[2] = {-1, -1};
        if (setup.stdoutToPipe && pipe(outPipe) != 0) return;
        if (setup.stderrToPipe && pipe(errPipe) != 0) return;
        if (setup.pipesFull) {
            if (outPipe[1] >= 0) fillPipe(outPipe[1]);
            if (errPipe[1] >= 0) fillPipe(errPipe[1]);
            readPipes_ = false;
        }
        std::vector<std::string> words{std::string(VANTREL_BIN_DIR) + "/vantrel"};
        words.insert(words.end(), setup.args.begin(), setup.args.end());
        char logFolder[] = "/tmp/vantrel-demo-log-XXXXXX";
        if (mkdtemp(logFolder) != nullptr) logFolder_ = logFolder;
        const std::string logPath = ":log_path=" + logFolder_ + "/sanitizer";
        const char* asan = std::getenv("ASAN_OPTIONS");
        const char* ubsan = std::getenv("UBSAN_OPTIONS");
        const std::string asanOptions = std::string(asan ? asan : "") + logPath;
        const std::string ubsanOptions = std::string(ubsan ? ubsan : "") + logPath;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) _exit(126);
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(setup.stdoutToPipe ? outPipe[1] : slave_, 1);
            dup2(setup.stderrToPipe ? errPipe[1] : slave_, 2);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            setenv("TERM", "xterm", 1);  // 16 colours
            unsetenv("NO_COLOR");
            if (!logFolder_.empty()) {
                setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
                setenv("UBSAN_OPTIONS", ubsanOptions.c_str(), 1);
            }
            if (setup.trueColour) setenv("COLORTERM", "truecolor", 1);
            else unsetenv("COLORTERM");
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (outPipe[1] >= 0) close(outPipe[1]);
        if (errPipe[1] >= 0) close(errPipe[1]);
        outFd_ = outPipe[0];
        errFd_ = errPipe[0];
        started_ = nowMs();
    }

    ~DemoRun()
    {
        if (pid_ > 0 && status == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (::testing::Test::HasFailure()) std::printf("%s", report().c_str());
        for (int fd : {master_, slave_, outFd_, errFd_})
            if (fd >= 0) close(fd);
        if (!logFolder_.empty()) std::filesystem::remove_all(logFolder_);
    }

    // What the demo left to go by: how it ended, its standard error, sanitizer reports, its text.
    std::string report() const
    {
        std::ostringstream out;
        out << "---- the demo " << describeStatus(status) << "\n";
        if (!pipedStderr.empty()) out << "---- its standard error:\n" << pipedStderr << "\n";
        std::error_code error;
        if (!logFolder_.empty())
            for (const auto& entry : std::filesystem::directory_iterator(logFolder_, error)) {
                std::ifstream log(entry.path());
                out << "---- " << entry.path().filename().string() << ":\n" << log.rdbuf() << "\n";
            }
        const std::string text = plainText(raw);
        out << "---- the end of what it wrote to the terminal:\n"
            << text.substr(text.size() > 3000 ? text.size() - 3000 : 0) << "\n----\n";
        return out.str();
    }

    bool started() const { return pid_ > 0; }
    int64_t sinceStart() const { return nowMs() - started_; }

    // Reads whatever arrives for up to ms milliseconds; answers the terminal queries.
    void pump(int ms)
    {
        const int64_t end = nowMs() + ms;
        do {
            pollfd fds[3] = {{master_, POLLIN, 0}, {readPipes_ ? outFd_ : -1, POLLIN, 0},
                             {readPipes_ ? errFd_ : -1, POLLIN, 0}};
            const int64_t left = end - nowMs();
            if (poll(fds, 3, left > 0 ? static_cast<int>(left) : 0) <= 0) return;
            char buffer[65536];
            if (fds[0].revents & POLLIN) {
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    raw.append(buffer, static_cast<size_t>(n));
                    screen.feed(std::string(buffer, static_cast<size_t>(n)));
                    if (!screen.answers.empty()) {
                        send(screen.answers);
                        screen.answers.clear();
                    }
                }
            }
            readInto(fds[1], outFd_, pipedStdout);
            readInto(fds[2], errFd_, pipedStderr);
        } while (nowMs() < end);
    }

    bool waitFor(const std::function<bool()>& condition, int ms)
    {
        const int64_t end = nowMs() + ms;
        while (!condition()) {
            if (nowMs() >= end) return false;
            pump(10);
        }
        return true;
    }

    // Waits for the process to end, reading its output meanwhile; true when it ended in time.
    bool waitExit(int ms)
    {
        const int64_t end = nowMs() + ms;
        while (nowMs() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pump(100);  // the last bytes
                return true;
            }
            pump(5);
        }
        status = -1;
        return false;
    }

    // Waits for the end without reading the terminal; returns the milliseconds it took, or -1.
    int64_t waitExitUnread(int ms)
    {
        const int64_t start = nowMs();
        while (nowMs() - start < ms) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return nowMs() - start;
            usleep(2000);
        }
        status = -1;
        return -1;
    }

    // Whether the demo's main thread waits in a write to its standard output (Linux).
    bool blockedWritingToTerminal() const
    {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/syscall");
        long number = -1;
        std::string firstArgument;
        file >> number >> firstArgument;
        return number == SYS_write && firstArgument == "0x1";
    }

    void stopOutput() { tcflow(slave_, TCOOFF); }
    void restartOutput() { tcflow(slave_, TCOON); }

    void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
    void signal(int sig) { kill(pid_, sig); }

    termios settingsNow() const
    {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }

    void resize(int rows, int columns)
    {
        screen.resize(rows, columns);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }

private:
    int master_ = -1, slave_ = -1, outFd_ = -1, errFd_ = -1;
    bool readPipes_ = true;
    std::string logFolder_;
    pid_t pid_ = -1;
    int64_t started_ = 0;

    static void readInto(const pollfd& p, int fd, std::string& into)
    {
        if (fd < 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) into.append(buffer, static_cast<size_t>(n));
    }
};

bool isShade(char32_t c) { return c == U'░' || c == U'▒' || c == U'▓'; }

// Shade characters drawn in colour somewhere on the visible screen.
bool showsColouredShades(const VtScreen& s)
{
    if (!s.altScreen) return false;
    for (int r = 0; r < s.rows(); ++r)
        for (int c = 0; c < s.columns(); ++c)
            if (isShade(s.at(r, c).ch) && s.at(r, c).fg != -1) return true;
    return false;
}

// Every visible cell has been drawn by a frame (frames always set colours).
bool wholeScreenDrawn(const VtScreen& s)
{
    for (int r = 0; r < s.rows(); ++r)
        for (int c = 0; c < s.columns(); ++c)
            if (s.at(r, c).fg == -1) return false;
    return true;
}

void expectHandedBack(DemoRun& run)
{
    const termios now = run.settingsNow();
    EXPECT_EQ(now.c_iflag, run.before.c_iflag);
    EXPECT_EQ(now.c_oflag, run.before.c_oflag);
    EXPECT_EQ(now.c_cflag, run.before.c_cflag);
    EXPECT_EQ(now.c_lflag, run.before.c_lflag);
    EXPECT_EQ(0, std::memcmp(now.c_cc, run.before.c_cc, sizeof now.c_cc));
    EXPECT_FALSE(run.screen.altScreen);
    EXPECT_TRUE(run.screen.cursorVisible);
    EXPECT_TRUE(run.screen.autowrap);
    for (int mode : {1000, 1002, 1003, 1006, 2026}) EXPECT_EQ(run.screen.privateModes.count(mode), 0u) << mode;
    EXPECT_TRUE(run.screen.kittyFlags.empty());
}

enum class Ending { EscapeKey, Terminate, HangUp };

struct RunCase {
    const char* name;
    RunSetup setup;
    Ending ending;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DemoTerminal : public ::testing::TestWithParam<RunCase> {};

TEST_P(DemoTerminal, DrawsThenHandsTheTerminalBack)
{
    const RunCase& c = GetParam();
    DemoRun run(c.setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor([&] { return showsColouredShades(run.screen); }, kGenerousMs))
        << run.screen.allText();
    EXPECT_LT(run.sinceStart(), kFirstFrameMs);
    EXPECT_EQ(run.screen.title, "Vantrel");
    EXPECT_FALSE(run.screen.cursorVisible);
    EXPECT_EQ(run.screen.privateModes.count(1003), 1u);
    EXPECT_EQ(run.screen.privateModes.count(1006), 1u);
    EXPECT_EQ(run.screen.kittyFlags, c.setup.kitty ? std::vector<int>{11} : std::vector<int>{});
    // Frames go on and keep to the screen, whatever its size.
    EXPECT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs)) << run.screen.allText();
    run.pump(300);
    EXPECT_EQ(run.screen.scrolls, 0);
    if (c.setup.trueColour) {
        EXPECT_GE(run.screen.at(run.screen.rows() - 1, 0).fg, 0x1000000);
    } else {
        EXPECT_LT(run.screen.at(run.screen.rows() - 1, 0).fg, 16);
    }

    switch (c.ending) {
    case Ending::EscapeKey: {
        // Keys first: plain "s" (traced when standard error is redirected), then Escape.
        run.send(c.setup.kitty ? "\x1b[115u\x1b[115;1:3u" : "s");
        run.pump(100);
        const int64_t pressed = nowMs();
        run.send(c.setup.kitty ? "\x1b[27u" : "\x1b");
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        EXPECT_LT(nowMs() - pressed, kEscapeExitMs);
        ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        EXPECT_NE(run.screen.allText().find(std::string("releasing objects:") + kExitLine), std::string::npos)
            << run.screen.allText();
        if (c.setup.stderrToPipe) {
            EXPECT_NE(run.pipedStderr.find("[b1 c0 115=115 r1 v83 v0]"), std::string::npos) << run.pipedStderr;
        }
        break;
    }
    case Ending::Terminate:
    case Ending::HangUp: {
        const int sig = c.ending == Ending::Terminate ? SIGTERM : SIGHUP;
        run.signal(sig);
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        ASSERT_TRUE(WIFSIGNALED(run.status)) << describeStatus(run.status);
        EXPECT_EQ(WTERMSIG(run.status), sig);
        break;
    }
    }
    expectHandedBack(run);
    EXPECT_EQ(run.screen.scrolls, 0);
}

RunSetup setupWith(std::function<void(RunSetup&)> change)
{
    RunSetup s;
    change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DemoTerminal,
    ::testing::Values(
        RunCase{"EscapeTracedKeys", setupWith([](RunSetup& s) { s.stderrToPipe = true; }), Ending::EscapeKey},
        RunCase{"EscapeKittyTrueColour", setupWith([](RunSetup& s) { s.kitty = true; s.trueColour = true; }),
                Ending::EscapeKey},
        RunCase{"Terminate", RunSetup{}, Ending::Terminate},
        RunCase{"HangUpManual", setupWith([](RunSetup& s) { s.args = {"-manual"}; }), Ending::HangUp},
        RunCase{"Small80x24", setupWith([](RunSetup& s) { s.rows = 24; }), Ending::EscapeKey}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(DemoTerminalOptions, UnknownOptionIsShownAfterTheEndAndStartsNothing)
{
    RunSetup setup;
    setup.args = {"-Manual"};
    DemoRun run(setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string text = run.screen.allText();
    EXPECT_EQ(run.screen.rowText(0).rfind("unknown commandline parameter", 0), 0u) << text;
    EXPECT_EQ(text.find("init.."), std::string::npos);
    EXPECT_EQ(text.find(kExitLine), std::string::npos);
    expectHandedBack(run);
}

TEST(DemoTerminalOptions, StatusLineWithManual)
{
    RunSetup setup;
    setup.args = {"-manual", "-volume", "0"};
    DemoRun run(setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.waitFor([&] { return run.screen.rowText(49).find(")  time ") != std::string::npos; }, kGenerousMs))
        << run.screen.allText();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    expectHandedBack(run);
}

TEST(DemoTerminalResize, ShrinkingTheTerminalKeepsFramesInside)
{
    DemoRun run(RunSetup{});
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs));
    run.resize(24, 60);
    EXPECT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs)) << run.screen.allText();
    run.pump(200);
    EXPECT_EQ(run.screen.scrolls, 0);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    expectHandedBack(run);
}

TEST(DemoTerminalPipe, NoFramesIntoAPipeAndKeysStillWork)
{
    RunSetup setup;
    setup.stdoutToPipe = true;
    DemoRun run(setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // Raw mode in place: the lone Escape byte is read at once.
    ASSERT_TRUE(run.waitFor([&] { return (run.settingsNow().c_lflag & ICANON) == 0; }, kGenerousMs));
    run.pump(300);
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.pipedStdout, std::string("init.. use alt+enter? releasing objects:") + kExitLine);
    expectHandedBack(run);
    EXPECT_EQ(run.screen.allText().find_first_not_of(" \n"), std::string::npos);
}

// Standard error or standard output a pipe that is full and never read: the key trace and the
// messages are dropped (the trace's losses told at the end), the demo goes on and ends on Escape.
struct FullPipeCase {
    const char* name;
    bool stdoutFull;  // else standard error
};

void PrintTo(const FullPipeCase& c, std::ostream* os) { *os << c.name; }

class DemoTerminalFullPipe : public ::testing::TestWithParam<FullPipeCase> {};

TEST_P(DemoTerminalFullPipe, NothingWaitsForTheReader)
{
    const FullPipeCase& c = GetParam();
    RunSetup setup;
    setup.stdoutToPipe = c.stdoutFull;
    setup.stderrToPipe = !c.stdoutFull;
    setup.pipesFull = true;
    DemoRun run(setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    if (c.stdoutFull) {
        ASSERT_TRUE(run.waitFor([&] { return (run.settingsNow().c_lflag & ICANON) == 0; }, kGenerousMs));
        run.pump(300);
    } else {
        ASSERT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs));
    }
    // Keys, each traced; then frames still come.
    for (int i = 0; i < 40; ++i) {
        run.send("s");
        run.pump(5);
    }
    if (!c.stdoutFull) {
        const size_t before = run.raw.size();
        EXPECT_TRUE(run.waitFor([&] { return run.raw.size() > before + 20000; }, kGenerousMs));
    }
    const int64_t pressed = nowMs();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    EXPECT_LT(nowMs() - pressed, kEscapeExitMs);
    ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    if (!c.stdoutFull) {
        EXPECT_NE(run.screen.allText().find("the key trace dropped "), std::string::npos) << run.screen.allText();
    }
    expectHandedBack(run);
}

INSTANTIATE_TEST_SUITE_P(Pipes, DemoTerminalFullPipe,
                         ::testing::Values(FullPipeCase{"StandardError", false}, FullPipeCase{"StandardOutput", true}),
                         [](const ::testing::TestParamInfo<FullPipeCase>& info) { return std::string(info.param.name); });

// The terminal stops reading (its reader stalls, or its output is stopped as by flow control)
// while the demo waits in a frame write: a signal still ends the demo within a second. A stalled
// reader gets the hand-back in place of the frame bytes it had not read; stopped output gets
// none, but the terminal settings are restored either way.
struct StoppedCase {
    const char* name;
    int signal;
    bool outputStopped;  // else the reader stalls
};

void PrintTo(const StoppedCase& c, std::ostream* os) { *os << c.name; }

class DemoTerminalStopped : public ::testing::TestWithParam<StoppedCase> {};

TEST_P(DemoTerminalStopped, ASignalEndsTheDemoWithinASecond)
{
    const StoppedCase& c = GetParam();
    DemoRun run(RunSetup{});
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs));
    if (c.outputStopped) run.stopOutput();
    // No more reading from here: the demo soon waits in a write.
    const int64_t give = nowMs() + 5000;
    while (!run.blockedWritingToTerminal() && nowMs() < give) usleep(10000);
    EXPECT_TRUE(run.blockedWritingToTerminal());
    run.signal(c.signal);
    const int64_t ms = run.waitExitUnread(kGenerousMs);
    std::printf("%s: the demo ended %lld ms after the signal\n", c.name, static_cast<long long>(ms));
    ASSERT_GE(ms, 0) << "the demo did not end";
    EXPECT_LT(ms, 1000);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << describeStatus(run.status);
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
    if (c.outputStopped) run.restartOutput();
    run.pump(300);
    if (c.outputStopped) {
        const termios now = run.settingsNow();
        EXPECT_EQ(now.c_lflag, run.before.c_lflag);
        EXPECT_EQ(now.c_iflag, run.before.c_iflag);
    } else {
        expectHandedBack(run);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DemoTerminalStopped,
    ::testing::Values(StoppedCase{"TerminateStalledReader", SIGTERM, false},
                      StoppedCase{"HangUpStalledReader", SIGHUP, false},
                      StoppedCase{"InterruptStalledReader", SIGINT, false},
                      StoppedCase{"TerminateStoppedOutput", SIGTERM, true}),
    [](const ::testing::TestParamInfo<StoppedCase>& info) { return std::string(info.param.name); });

// A FIFO named varad.dat is no picture: the start-up does not wait for a writer.
TEST(DemoTerminalStartUp, AFifoNamedVaradDatDoesNotHoldTheStart)
{
    char folder[] = "/tmp/vantrel-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(mkfifo((std::string(folder) + "/varad.dat").c_str(), 0600), 0);
    RunSetup setup;
    setup.workingDirectory = folder;
    {
        DemoRun run(setup);
        if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor([&] { return showsColouredShades(run.screen); }, kGenerousMs));
        EXPECT_LT(run.sinceStart(), kFirstFrameMs);
        run.send("\x1b");
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
        expectHandedBack(run);
    }
    std::filesystem::remove_all(folder);
}

size_t countOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

TEST(DemoTerminalStill, OneTapOneGrabAndAStillThatCannotBeWrittenIsTold)
{
    char folder[] = "/tmp/vantrel-still-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // A folder in the way: the still cannot be put in place, even for root.
    std::filesystem::create_directory(std::string(folder) + "/dump.raw");
    RunSetup setup;
    setup.workingDirectory = folder;
    {
        DemoRun run(setup);
        if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs));
        run.send("0");
        ASSERT_TRUE(run.waitFor([&] { return run.raw.find("dumping...") != std::string::npos; }, kGenerousMs));
        // The demo goes on, with frames over the messages, and does not grab again.
        const size_t afterGrab = run.raw.size();
        EXPECT_TRUE(run.waitFor([&] { return run.raw.size() > afterGrab + 20000; }, kGenerousMs));
        EXPECT_TRUE(wholeScreenDrawn(run.screen));
        EXPECT_EQ(countOf(run.raw, "grabbing..."), 1u);
        run.send("\x1b");
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        const std::string text = run.screen.allText();
        const size_t told = text.find("the still could not be written to dump.raw");
        EXPECT_NE(told, std::string::npos) << text;
        EXPECT_GT(text.find(std::string("releasing objects:") + kExitLine), told);
        expectHandedBack(run);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
