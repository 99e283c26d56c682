// A built program run as a user runs it: its arguments and environment, its standard output and
// standard error collected in full, its end as the raw wait status. Standard input is /dev/null,
// so no test depends on the terminal it was started from.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/file_bytes.h"

// How the program is started. The child exits with 99 when it cannot give up root and with 98
// when the program cannot be started.
struct ProgramLaunch {
    std::vector<std::string> arguments;
    std::string program = std::string(VANTREL_BIN_DIR) + "/vantrel-render";
    std::vector<std::pair<std::string, std::string>> environment{};  // NAME, value: set on top of the test's
    bool dropRoot = false;        // run as nobody (root may write into any folder)
    int ignoredSignal = 0;        // ignored at start, as nohup does for SIGHUP
    rlim_t fileSizeLimit = RLIM_INFINITY;
    size_t closeOutputAfter = 0;  // > 0: stop reading standard output after so many bytes
};

// How a run ended and what it wrote.
struct ProgramResult {
    int status = -1;  // the raw wait status
    std::string out;
    std::string err;
    double seconds = 0;
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
    // The exit status, or -1 when the program did not exit by itself.
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// A running program with standard output and standard error in pipes, each read by a thread of
// its own (so that neither pipe can fill up and hold the program). Waits for the end when it goes.
class RunningProgram {
public:
    explicit RunningProgram(const ProgramLaunch& launch)
    {
        started_ = std::chrono::steady_clock::now();
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int nothing = open("/dev/null", O_RDONLY);
            dup2(nothing, STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            for (int signal = 1; signal < 32; ++signal)
                if (signal != SIGKILL && signal != SIGSTOP) std::signal(signal, SIG_DFL);
            if (launch.ignoredSignal) std::signal(launch.ignoredSignal, SIG_IGN);
            rlimit noCore{0, 0}, size{launch.fileSizeLimit, launch.fileSizeLimit};
            setrlimit(RLIMIT_CORE, &noCore);
            setrlimit(RLIMIT_FSIZE, &size);
            constexpr uid_t kNobody = 65534;
            if (launch.dropRoot && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(99);
            for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
            std::vector<std::string> words = {launch.program};
            words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(98);
        }
        close(out[1]);
        close(err[1]);
        const size_t limit = launch.closeOutputAfter;
        outReader_ = std::thread([this, fd = out[0], limit] {
            if (limit == 0) {
                result_.out = readAll(fd);
            } else {
                char buffer[4096];
                for (ssize_t n; result_.out.size() < limit && (n = read(fd, buffer, sizeof buffer)) > 0;)
                    result_.out.append(buffer, static_cast<size_t>(n));
            }
            close(fd);
        });
        errReader_ = std::thread([this, fd = err[0]] {
            result_.err = readAll(fd);
            close(fd);
        });
    }

    ~RunningProgram()
    {
        if (outReader_.joinable()) wait();
    }

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the end and for both pipes to close; call once.
    ProgramResult wait()
    {
        if (pid_ > 0) waitpid(pid_, &result_.status, 0);
        if (outReader_.joinable()) outReader_.join();
        if (errReader_.joinable()) errReader_.join();
        result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        return result_;
    }

private:
    pid_t pid_ = -1;
    ProgramResult result_;
    std::thread outReader_, errReader_;
    std::chrono::steady_clock::time_point started_;
};

// Runs the program to its end.
inline ProgramResult runProgram(const ProgramLaunch& launch) { return RunningProgram(launch).wait(); }

// word as one word of a shell command line, whatever it holds.
inline std::string shellQuote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
