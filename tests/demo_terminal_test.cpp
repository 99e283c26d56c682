// The demo in a pseudo-terminal: frames, keys, and the terminal handed back on every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "tests/demo_pty.h"
#include "tests/scratch_folder.h"

namespace {

constexpr int kFirstFrameMs = 2000;
constexpr int kEscapeExitMs = 1000;
constexpr int kGenerousMs = 20000;
const char* const kExitLine = "CTRL C !!!!!!!!!!!!!!!!!!!!!";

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

void expectHandedBack(PtyDemo& run)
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
    DemoSetup setup;
    Ending ending;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DemoTerminal : public ::testing::TestWithParam<RunCase> {};

TEST_P(DemoTerminal, DrawsThenHandsTheTerminalBack)
{
    const RunCase& c = GetParam();
    PtyDemo run(c.setup);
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
        const int64_t pressed = steadyMillis();
        run.send(c.setup.kitty ? "\x1b[27u" : "\x1b");
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        EXPECT_LT(steadyMillis() - pressed, kEscapeExitMs);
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

DemoSetup setupWith(std::function<void(DemoSetup&)> change)
{
    DemoSetup s;
    change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DemoTerminal,
    ::testing::Values(
        RunCase{"EscapeTracedKeys", setupWith([](DemoSetup& s) { s.stderrToPipe = true; }), Ending::EscapeKey},
        RunCase{"EscapeKittyTrueColour", setupWith([](DemoSetup& s) { s.kitty = true; s.trueColour = true; }),
                Ending::EscapeKey},
        RunCase{"Terminate", DemoSetup{}, Ending::Terminate},
        RunCase{"HangUpManual", setupWith([](DemoSetup& s) { s.args = {"-manual"}; }), Ending::HangUp},
        RunCase{"Small80x24", setupWith([](DemoSetup& s) { s.rows = 24; }), Ending::EscapeKey}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(DemoTerminalOptions, UnknownOptionIsShownAfterTheEndAndStartsNothing)
{
    DemoSetup setup;
    setup.args = {"-Manual"};
    PtyDemo run(setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string text = run.screen.allText();
    EXPECT_EQ(run.screen.rowText(0).rfind("unknown commandline parameter", 0), 0u) << text;
    EXPECT_EQ(run.screen.row, 1) << "the prompt's line";
    EXPECT_EQ(text.find("init.."), std::string::npos);
    EXPECT_EQ(text.find(kExitLine), std::string::npos);
    expectHandedBack(run);
}

// In a locale that is not UTF-8 the demo says once, before it takes the screen, that the shade
// characters may not show; the message stays on the user's screen after the end.
TEST(DemoTerminalOptions, ALocaleThatIsNotUtf8IsToldOnce)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> environment;
        bool told;
    } cases[] = {{{{"LANG", "C"}}, true},
                 {{{"LANG", "C.UTF-8"}, {"LC_ALL", "POSIX"}}, true},
                 {{{"LANG", "C.UTF-8"}}, false},
                 {{{"LANG", "xx_XX.UTF-8"}}, false},  // not installed: the name says UTF-8
                 {{{"LANG", ""}}, false}};             // no locale set says nothing of the terminal
    const std::string message = "the terminal may not show the picture's shade characters";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.back().first + "=" + c.environment.back().second);
        DemoSetup setup;
        setup.environment = c.environment;
        PtyDemo run(setup);
        if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs));
        run.send("\x1b");
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        const size_t told = run.raw.find(message);
        EXPECT_EQ(told != std::string::npos, c.told) << plainText(run.raw.substr(0, 400));
        if (told == std::string::npos) continue;
        EXPECT_EQ(run.raw.find(message, told + 1), std::string::npos) << "told twice";
        EXPECT_LT(told, run.raw.find("\x1b[?1049h")) << "told on the demo's own screen";
        EXPECT_NE(run.screen.allText().find(") is not UTF-8"), std::string::npos) << "gone after the end";
    }
}

TEST(DemoTerminalOptions, StatusLineWithManual)
{
    DemoSetup setup;
    setup.args = {"-manual", "-volume", "0"};
    PtyDemo run(setup);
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
    PtyDemo run(DemoSetup{});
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
    DemoSetup setup;
    setup.stdoutToPipe = true;
    PtyDemo run(setup);
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    // Raw mode in place: the lone Escape byte is read at once.
    ASSERT_TRUE(run.waitFor([&] { return (run.settingsNow().c_lflag & ICANON) == 0; }, kGenerousMs));
    run.pump(300);
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // The closing text ends its line, so the shell's prompt starts a line of its own.
    EXPECT_EQ(run.pipedStdout, std::string("init.. use alt+enter? releasing objects:") + kExitLine + "\n");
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
    DemoSetup setup;
    setup.stdoutToPipe = c.stdoutFull;
    setup.stderrToPipe = !c.stdoutFull;
    setup.pipesFull = true;
    PtyDemo run(setup);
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
    const int64_t pressed = steadyMillis();
    run.send("\x1b");
    ASSERT_TRUE(run.waitExit(kGenerousMs));
    EXPECT_LT(steadyMillis() - pressed, kEscapeExitMs);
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
// The signal may land on any thread (the crews, the audio threads): the hand-back still gets out.
enum class Target { Process, FirstOtherThread, LastOtherThread };

struct StoppedCase {
    const char* name;
    int signal;
    bool outputStopped;  // else the reader stalls
    Target target = Target::Process;
};

void PrintTo(const StoppedCase& c, std::ostream* os) { *os << c.name; }

class DemoTerminalStopped : public ::testing::TestWithParam<StoppedCase> {};

TEST_P(DemoTerminalStopped, ASignalEndsTheDemoWithinASecond)
{
    const StoppedCase& c = GetParam();
    PtyDemo run(DemoSetup{});
    if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor([&] { return wholeScreenDrawn(run.screen); }, kGenerousMs));
    if (c.outputStopped) run.stopOutput();
    // No more reading from here: the demo soon waits in a write.
    const int64_t give = steadyMillis() + 5000;
    while (!run.blockedWritingToTerminal() && steadyMillis() < give) usleep(10000);
    EXPECT_TRUE(run.blockedWritingToTerminal());
    if (c.target == Target::Process) {
        run.signal(c.signal);
    } else {
        const std::vector<pid_t> others = run.otherThreads();
        ASSERT_FALSE(others.empty()) << "the demo runs one thread only";
        ASSERT_TRUE(run.signalThread(c.target == Target::FirstOtherThread ? others.front() : others.back(), c.signal));
    }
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
                      StoppedCase{"TerminateStoppedOutput", SIGTERM, true},
                      StoppedCase{"TerminateStalledReaderViaFirstOtherThread", SIGTERM, false, Target::FirstOtherThread},
                      StoppedCase{"HangUpStalledReaderViaLastOtherThread", SIGHUP, false, Target::LastOtherThread}),
    [](const ::testing::TestParamInfo<StoppedCase>& info) { return std::string(info.param.name); });

// A FIFO named varad.dat is no picture: the start-up does not wait for a writer.
TEST(DemoTerminalStartUp, AFifoNamedVaradDatDoesNotHoldTheStart)
{
    const ScratchFolder folder("vantrel-fifo-");
    ASSERT_FALSE(folder.path.empty());
    ASSERT_EQ(mkfifo((folder.path / "varad.dat").c_str(), 0600), 0);
    DemoSetup setup;
    setup.workingDirectory = folder.path.string();
    {
        PtyDemo run(setup);
        if (run.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor([&] { return showsColouredShades(run.screen); }, kGenerousMs));
        EXPECT_LT(run.sinceStart(), kFirstFrameMs);
        run.send("\x1b");
        ASSERT_TRUE(run.waitExit(kGenerousMs));
        ASSERT_TRUE(WIFEXITED(run.status)) << describeStatus(run.status);
        expectHandedBack(run);
    }
}

size_t countOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

TEST(DemoTerminalStill, OneTapOneGrabAndAStillThatCannotBeWrittenIsTold)
{
    const ScratchFolder folder("vantrel-still-");
    ASSERT_FALSE(folder.path.empty());
    // A folder in the way: the still cannot be put in place, even for root.
    std::filesystem::create_directory(folder.path / "dump.raw");
    DemoSetup setup;
    setup.workingDirectory = folder.path.string();
    {
        PtyDemo run(setup);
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
}

}  // namespace
