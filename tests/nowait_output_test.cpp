// The writer that never waits: for every kind of file a full or broken one costs no time, loses
// only what it could not take, counts it, and leaves the shared descriptor's mode alone.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/nowait_output.h"
#include "tests/scratch_folder.h"

namespace {

// A file to write to, made fresh per case: the descriptor written, and every descriptor to close.
struct Target {
    int writeFd = -1;
    int readFd = -1;  // -1: nothing to read back
    std::vector<int> toClose;
};

struct TargetCase {
    const char* name;
    std::function<Target(const std::string& folder)> make;
    bool everFull;  // a reader that does not read makes it full
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

const TargetCase kTargets[] = {
    {"Pipe", [](const std::string&) {
         int fds[2];
         if (pipe(fds) != 0) return Target{};
         return Target{fds[1], fds[0], {fds[0], fds[1]}};
     }, true},
    {"Fifo", [](const std::string& folder) {
         const std::string path = folder + "/fifo";
         if (mkfifo(path.c_str(), 0600) != 0) return Target{};
         const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
         const int writer = open(path.c_str(), O_WRONLY);
         return Target{writer, reader, {reader, writer}};
     }, true},
    {"Socket", [](const std::string&) {
         int fds[2];
         if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return Target{};
         return Target{fds[1], fds[0], {fds[0], fds[1]}};
     }, true},
    {"Terminal", [](const std::string&) {
         int master = -1, slave = -1;
         if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return Target{};
         termios raw{};
         tcgetattr(slave, &raw);
         cfmakeraw(&raw);
         tcsetattr(slave, TCSANOW, &raw);
         return Target{slave, master, {master, slave}};
     }, true},
    {"RegularFile", [](const std::string& folder) {
         const std::string path = folder + "/file";
         const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
         return Target{fd, -1, {fd}};
     }, false},
};

class NoWaitOutputTargets : public ::testing::TestWithParam<TargetCase> {
protected:
    ScratchFolder scratch{"nowait_"};
    const std::string folder = scratch.path.string();
    void SetUp() override { ASSERT_FALSE(folder.empty()); }
};

TEST_P(NoWaitOutputTargets, WritesWhatFitsAndNeverWaits)
{
    Target target = GetParam().make(folder);
    if (target.writeFd < 0) GTEST_SKIP() << "cannot make this kind of file here";
    const int sharedFlags = fcntl(target.writeFd, F_GETFL);
    NoWaitOutput out;
    openNoWaitOutput(out, target.writeFd);
    ASSERT_TRUE(isOpen(out));

    // Whole short lines arrive as written.
    const std::string line = "[b1 c0 115=115 r1 v83 v0]\n";
    EXPECT_EQ(writeNoWait(out, line.data(), line.size()), line.size());
    if (target.readFd >= 0) {
        char back[64] = {};
        EXPECT_EQ(read(target.readFd, back, sizeof back), static_cast<ssize_t>(line.size()));
        EXPECT_EQ(std::string(back), line);
    }

    // Nobody reads: it fills, and every write returns at once.
    const std::string block(4096, 'x');
    const auto start = std::chrono::steady_clock::now();
    uint64_t shortfall = 0;
    bool filled = false;
    for (int i = 0; i < 4096 && !filled; ++i) {
        const size_t n = writeNoWait(out, block.data(), block.size());
        shortfall += block.size() - n;
        filled = n < block.size();
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent, std::chrono::seconds(2));
    EXPECT_EQ(filled, GetParam().everFull);
    EXPECT_EQ(out.droppedWrites > 0, GetParam().everFull);
    EXPECT_EQ(out.droppedBytes, shortfall);
    if (filled) {
        const uint64_t dropsBefore = out.droppedWrites;
        EXPECT_LT(writeNoWait(out, block.data(), block.size()), block.size());
        EXPECT_EQ(out.droppedWrites, dropsBefore + 1);
    }
    // The descriptor shared with others keeps its blocking mode.
    EXPECT_EQ(fcntl(target.writeFd, F_GETFL), sharedFlags);
    closeNoWaitOutput(out);
    EXPECT_FALSE(isOpen(out));
    for (int fd : target.toClose) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoWaitOutputTargets, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// A reader that has gone: the bytes are dropped and counted, and SIGPIPE does not end the program.
TEST(NoWaitOutput, ABrokenPipeDropsWithoutSigpipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    NoWaitOutput out;
    openNoWaitOutput(out, fds[1]);
    close(fds[0]);
    const std::string line = "lost\n";
    EXPECT_EQ(writeNoWait(out, line.data(), line.size()), 0u);
    EXPECT_EQ(out.droppedWrites, 1u);
    EXPECT_EQ(out.droppedBytes, line.size());
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    closeNoWaitOutput(out);
    close(fds[1]);
}

TEST(NoWaitOutput, NowhereTakesNothing)
{
    NoWaitOutput out;
    openNoWaitOutput(out, -1);
    EXPECT_FALSE(isOpen(out));
    EXPECT_EQ(writeNoWait(out, "x", 1), 0u);
    EXPECT_EQ(out.droppedWrites, 1u);
}

}  // namespace
