// The demo run on a pseudo-terminal of the test's choosing. A small terminal emulator shows what
// it drew and answers its queries as a terminal would; every byte is kept with its arrival time.
// When the test fails, the run prints what the demo left to go by: how it ended, its standard
// error, the sanitizers' reports (kept in files, off the screen) and the end of its text.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/vt_screen.h"

inline int64_t steadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

inline int64_t steadyMillis() { return steadyMicros() / 1000; }

// A wait status in words.
inline std::string describeStatus(int status)
{
    if (status == -1) return "still running or not waited for";
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

// The printable text of a byte stream, control sequences left out and runs of blanks (cleared
// cells, frames) shrunk to one.
inline std::string plainText(const std::string& bytes)
{
    std::string out;
    bool inSequence = false;
    for (unsigned char b : bytes) {
        if (b == 0x1B) {
            inSequence = true;
            continue;
        }
        if (inSequence) {
            if (b >= 0x40 && b <= 0x7E && b != '[') inSequence = false;
            continue;
        }
        if (b == ' ' && !out.empty() && out.back() == ' ') continue;
        if (b == '\n' || b >= 0x20) out += static_cast<char>(b);
    }
    return out;
}

// Fills a pipe until it takes no more, leaving its write end blocking as before.
inline void fillPipe(int writeEnd)
{
    const int flags = fcntl(writeEnd, F_GETFL);
    fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'f');
    while (write(writeEnd, block.data(), block.size()) > 0) {}
    fcntl(writeEnd, F_SETFL, flags);
}

// How the demo is started. Its environment is the test's, without COLORTERM, NO_COLOR, TMUX,
// XTERM_VERSION, VANTREL_PICTURE, LC_ALL and LC_CTYPE, with LANG=C.UTF-8 and TERM (and TERMINFO)
// as given, then the pairs of environment.
struct DemoSetup {
    std::vector<std::string> args;
    int rows = 50;
    int columns = 80;
    std::string term = "xterm";  // the 16 SGR colours
    std::string terminfo;        // a folder of terminfo entries; empty: the system's
    bool trueColour = false;     // COLORTERM=truecolor
    std::vector<std::pair<std::string, std::string>> environment;  // NAME, value, set last
    bool kitty = false;          // the emulator answers the kitty keyboard query
    int synchronizedAnswer = -1; // and DECRQM 2026 with this (-1: no answer)
    int cellHeight = 0;          // and CSI 16 t with this cell size in pixels (0: no answer)
    int cellWidth = 0;
    int pixelHeight = 0;         // the pixel size of TIOCGWINSZ (0: not told)
    int pixelWidth = 0;
    bool palette256 = false;     // and OSC 4 ; 255 ; ? (the colour of entry 255)
    std::string backgroundAnswer;  // and OSC 11 ? (empty: no answer)
    bool stderrToPipe = false;   // else the terminal
    bool stdoutToPipe = false;   // else the terminal
    bool pipesFull = false;      // the pipes above are filled up first and never read
    bool jobControl = false;     // started by a small job-control shell, so that Ctrl+Z can stop it
    std::string workingDirectory;  // empty: the test's own
};

class PtyDemo {
public:
    static constexpr int kPatienceMs = 20000;

    // raw[0, end) had arrived by micros (steadyMicros).
    struct Arrival {
        int64_t micros;
        size_t end;
    };

    VtScreen screen;
    std::string raw;  // every byte the terminal received
    std::vector<Arrival> arrivals;
    std::string pipedStdout;
    std::string pipedStderr;
    termios before{};               // the terminal's settings before the start
    int status = -1;                // the demo's wait status once it ended
    bool noPseudoTerminal = false;  // the system has none to give

    explicit PtyDemo(const DemoSetup& setup) : screen(setup.rows, setup.columns)
    {
        screen.kittyKeyboard = setup.kitty;
        screen.synchronizedAnswer = setup.synchronizedAnswer;
        screen.cellHeight = setup.cellHeight;
        screen.cellWidth = setup.cellWidth;
        screen.palette256 = setup.palette256;
        screen.backgroundAnswer = setup.backgroundAnswer;
        winsize size{};
        size.ws_row = static_cast<unsigned short>(setup.rows);
        size.ws_col = static_cast<unsigned short>(setup.columns);
        size.ws_xpixel = static_cast<unsigned short>(setup.pixelWidth);
        size.ws_ypixel = static_cast<unsigned short>(setup.pixelHeight);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            noPseudoTerminal = true;
            return;
        }
        tcgetattr(slave_, &before);
        int outPipe[2] = {-1, -1};
        int errPipe[2] = {-1, -1};
        int statusPipe[2] = {-1, -1};  // from the job-control shell: the demo's pid, then its status
        if (setup.stdoutToPipe && pipe(outPipe) != 0) return;
        if (setup.stderrToPipe && pipe(errPipe) != 0) return;
        if (setup.jobControl && pipe(statusPipe) != 0) return;
        if (setup.pipesFull) {
            if (outPipe[1] >= 0) fillPipe(outPipe[1]);
            if (errPipe[1] >= 0) fillPipe(errPipe[1]);
            readPipes_ = false;
        }
        std::vector<std::string> words{std::string(VANTREL_BIN_DIR) + "/vantrel"};
        words.insert(words.end(), setup.args.begin(), setup.args.end());
        std::vector<std::pair<std::string, std::string>> environment = setup.environment;
        char logFolder[] = "/tmp/vantrel-demo-log-XXXXXX";
        if (mkdtemp(logFolder) != nullptr) {
            logFolder_ = logFolder;
            for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) environment.push_back({name, sanitizerOptions(setup, name)});
        }

        // The demo itself, in the child (of the shell, with job control).
        auto startDemo = [&, this](int go) {
            if (go >= 0) {
                setpgid(0, 0);
                char byte = 0;
                if (read(go, &byte, 1) != 1) _exit(126);  // until it is the foreground job
            } else {
                setsid();
                ioctl(slave_, TIOCSCTTY, 0);
            }
            if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) _exit(126);
            dup2(slave_, 0);
            dup2(setup.stdoutToPipe ? outPipe[1] : slave_, 1);
            dup2(setup.stderrToPipe ? errPipe[1] : slave_, 2);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            for (const char* name : {"COLORTERM", "NO_COLOR", "TMUX", "XTERM_VERSION", "VANTREL_PICTURE", "LC_ALL", "LC_CTYPE"})
                unsetenv(name);
            // The emulator reads UTF-8, and says so as a desktop's terminal would.
            setenv("LANG", "C.UTF-8", 1);
            setenv("TERM", setup.term.c_str(), 1);
            if (!setup.terminfo.empty()) setenv("TERMINFO", setup.terminfo.c_str(), 1);
            if (setup.trueColour) setenv("COLORTERM", "truecolor", 1);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        };

        const pid_t child = fork();
        if (child == 0 && !setup.jobControl) startDemo(-1);
        if (child == 0) {
            // The shell: it puts the demo in a process group of its own in the foreground, waits
            // for it and passes its pid and its wait status on.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            int go[2];
            if (pipe(go) != 0) _exit(126);
            const pid_t demo = fork();
            if (demo == 0) startDemo(go[0]);
            setpgid(demo, demo);
            tcsetpgrp(slave_, demo);
            (void)!write(go[1], "g", 1);
            (void)!write(statusPipe[1], &demo, sizeof demo);
            int demoStatus = 0;
            while (waitpid(demo, &demoStatus, 0) < 0 && errno == EINTR) {}
            (void)!write(statusPipe[1], &demoStatus, sizeof demoStatus);
            _exit(0);
        }
        child_ = child;
        if (setup.jobControl) {
            close(statusPipe[1]);
            statusFd_ = statusPipe[0];
            if (child_ > 0 && read(statusFd_, &demo_, sizeof demo_) != sizeof demo_) demo_ = -1;
        } else {
            demo_ = child_;
        }
        if (outPipe[1] >= 0) close(outPipe[1]);
        if (errPipe[1] >= 0) close(errPipe[1]);
        outFd_ = outPipe[0];
        errFd_ = errPipe[0];
        started_ = steadyMillis();
    }

    ~PtyDemo()
    {
        if (child_ > 0 && !ended_) {
            if (demo_ > 0) kill(demo_, SIGKILL);
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (::testing::Test::HasFailure()) std::printf("%s", report().c_str());
        for (int fd : {master_, slave_, outFd_, errFd_, statusFd_})
            if (fd >= 0) close(fd);
        if (!logFolder_.empty()) std::filesystem::remove_all(logFolder_);
    }

    PtyDemo(const PtyDemo&) = delete;
    PtyDemo& operator=(const PtyDemo&) = delete;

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

    bool started() const { return child_ > 0 && demo_ > 0; }
    int64_t sinceStart() const { return steadyMillis() - started_; }
    int terminalFd() const { return master_; }

    // Reads what the terminal holds now (call when it is readable): the bytes are kept and shown,
    // queries answered. False when nothing could be read.
    bool readTerminal()
    {
        char buffer[65536];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        raw.append(buffer, static_cast<size_t>(n));
        arrivals.push_back({steadyMicros(), raw.size()});
        screen.feed(std::string(buffer, static_cast<size_t>(n)));
        if (!screen.answers.empty()) {
            send(screen.answers);
            screen.answers.clear();
        }
        return true;
    }

    // Reads whatever arrives for up to ms milliseconds.
    void pump(int ms)
    {
        const int64_t end = steadyMillis() + ms;
        do {
            pollfd fds[3] = {{master_, POLLIN, 0}, {readPipes_ ? outFd_ : -1, POLLIN, 0},
                             {readPipes_ ? errFd_ : -1, POLLIN, 0}};
            const int64_t left = end - steadyMillis();
            if (poll(fds, 3, left > 0 ? static_cast<int>(left) : 0) <= 0) return;
            if (fds[0].revents & POLLIN) readTerminal();
            readInto(fds[1], outFd_, pipedStdout);
            readInto(fds[2], errFd_, pipedStderr);
        } while (steadyMillis() < end);
    }

    // Reads until condition holds; false when it did not within ms milliseconds.
    bool waitFor(const std::function<bool()>& condition, int ms = kPatienceMs)
    {
        const int64_t end = steadyMillis() + ms;
        while (!condition()) {
            if (steadyMillis() >= end) return false;
            pump(10);
        }
        return true;
    }

    // Waits for the demo to end, reading its output meanwhile; true when it ended in time.
    bool waitExit(int ms = kPatienceMs)
    {
        const int64_t end = steadyMillis() + ms;
        while (steadyMillis() < end) {
            if (reaped()) {
                pump(100);  // the last bytes
                return true;
            }
            pump(5);
        }
        return false;
    }

    // Waits for the end without reading the terminal; returns the milliseconds it took, or -1.
    int64_t waitExitUnread(int ms)
    {
        const int64_t start = steadyMillis();
        while (steadyMillis() - start < ms) {
            if (reaped()) return steadyMillis() - start;
            usleep(2000);
        }
        return -1;
    }

    // The demo's state letter in /proc (R, S, T for stopped, ...).
    char demoState() const
    {
        std::ifstream stat("/proc/" + std::to_string(demo_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
    }

    // Whether the demo's main thread waits in a write to its standard output (Linux).
    bool blockedWritingToTerminal() const
    {
        std::ifstream file("/proc/" + std::to_string(demo_) + "/task/" + std::to_string(demo_) + "/syscall");
        long number = -1;
        std::string firstArgument;
        file >> number >> firstArgument;
        return number == SYS_write && firstArgument == "0x1";
    }

    // Output flow control on the terminal, as Ctrl+S and Ctrl+Q.
    void stopOutput() { tcflow(slave_, TCOOFF); }
    void restartOutput() { tcflow(slave_, TCOON); }

    void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
    void signal(int sig) { kill(demo_, sig); }

    // The demo's threads other than the main one, oldest first (Linux).
    std::vector<pid_t> otherThreads() const
    {
        std::vector<pid_t> threads;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(demo_) + "/task", error)) {
            const pid_t thread = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
            if (thread != demo_) threads.push_back(thread);
        }
        std::sort(threads.begin(), threads.end());
        return threads;
    }

    // Sends sig to one thread of the demo only.
    bool signalThread(pid_t thread, int sig) { return syscall(SYS_tgkill, demo_, thread, sig) == 0; }

    termios settingsNow() const
    {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }

    // Resizes the terminal and the emulator's screen (with the pixel size TIOCGWINSZ tells).
    void resize(int rows, int columns, int pixelHeight = 0, int pixelWidth = 0)
    {
        screen.resize(rows, columns);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
        size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
        ioctl(master_, TIOCSWINSZ, &size);
    }

private:
    int master_ = -1, slave_ = -1, outFd_ = -1, errFd_ = -1, statusFd_ = -1;
    bool readPipes_ = true;
    bool ended_ = false;
    std::string logFolder_;
    pid_t child_ = -1;  // the demo, or the job-control shell that runs it
    pid_t demo_ = -1;
    int64_t started_ = 0;

    // The sanitizer options the demo gets: the test's (or the setup's), its reports into files.
    std::string sanitizerOptions(const DemoSetup& setup, const char* name) const
    {
        const char* inherited = std::getenv(name);
        std::string options = inherited ? inherited : "";
        for (const auto& [setName, value] : setup.environment)
            if (setName == name) options = value;
        return options + ":log_path=" + logFolder_ + "/sanitizer";
    }

    // Whether the demo has ended; status then says how.
    bool reaped()
    {
        if (ended_) return true;
        int childStatus = 0;
        if (waitpid(child_, &childStatus, WNOHANG) != child_) return false;
        ended_ = true;
        status = childStatus;
        int demoStatus = 0;
        if (statusFd_ >= 0 && read(statusFd_, &demoStatus, sizeof demoStatus) == sizeof demoStatus) status = demoStatus;
        return true;
    }

    static void readInto(const pollfd& p, int fd, std::string& into)
    {
        if (fd < 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) into.append(buffer, static_cast<size_t>(n));
    }
};
