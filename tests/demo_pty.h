// The demo started on a pseudo-terminal with an environment of the test's choosing, its output
// read with the arrival time of every chunk.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

inline int64_t steadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class PtyDemo {
public:
    struct Chunk {
        int64_t arrivalMicros;
        std::string bytes;
    };
    std::vector<Chunk> chunks;
    std::string output;       // every byte received
    int status = -1;          // waitpid status once ended
    bool noPseudoTerminal = false;

    // Starts the demo; env holds NAME=VALUE words set on top of the test's environment (a value
    // of nullptr-like "\x01" unsets the name).
    explicit PtyDemo(const std::vector<std::pair<std::string, std::string>>& env)
    {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 80;
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
            noPseudoTerminal = true;
            return;
        }
        const std::string program = std::string(VANTREL_BIN_DIR) + "/vantrel";
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            setenv("TERM", "xterm", 1);  // the 16 SGR colours, which the tests read
            unsetenv("COLORTERM");
            unsetenv("NO_COLOR");
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(slave);
    }

    ~PtyDemo()
    {
        if (pid_ > 0 && status == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads for ms milliseconds, or until the demo has ended and its output is drained.
    void pump(int ms)
    {
        const int64_t end = steadyMicros() + int64_t{ms} * 1000;
        for (int64_t left; (left = end - steadyMicros()) > 0;) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left / 1000) + 1) <= 0) continue;
            if (!readChunk()) return;
        }
    }

    // Reads what is there now; false once the demo has ended and closed the terminal.
    bool readChunk()
    {
        char buffer[65536];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        chunks.push_back({steadyMicros(), std::string(buffer, static_cast<size_t>(n))});
        output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int terminalFd() const { return master_; }

    void send(const std::string& keys)
    {
        if (write(master_, keys.data(), keys.size()) < 0) return;
    }

    // Waits up to ms milliseconds for the demo to end, reading its output meanwhile.
    bool waitForExit(int ms)
    {
        const int64_t end = steadyMicros() + int64_t{ms} * 1000;
        while (steadyMicros() < end) {
            pump(20);
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pump(50);
                return true;
            }
        }
        return false;
    }

    bool started() const { return pid_ > 0; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
};
