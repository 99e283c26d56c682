// vantrel-render's outputs on every kind of target, and what signals leave behind. Runs the built
// program from VANTREL_BIN_DIR.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program against many kinds of output target and checks its exit status, its error
// text and the names left in a scratch folder. A test prepares the folder, appends the short range
// below where a brief run is enough, and starts the program; the state written to a new file gives
// the bytes that the other targets must receive. The cases of one test share one folder, so loops
// whose cases leave files clear it between runs. Tests that send a signal hold the running program
// themselves, because they need its process id before it ends.
const std::vector<std::string> kShortRange = {"--from", "100000", "--to", "100300"};

// The first list is taken by value, so a case's own arguments stay as they are. The additions go
// last: {"--state", path} with the short range becomes --state path --from 100000 --to 100300.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

class RenderOutputs : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty folder, folder /
    // "out.jsonl" would be a relative path and land in the current directory.
    void SetUp() override { ASSERT_FALSE(folder.empty()); }
    std::vector<std::string> names() const { return scratch.names(); }
    // The state lines of the short range, as written into a new file.
    std::string referenceState()
    {
        const fs::path path = folder / "reference.jsonl";
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a string. Callers therefore go on after a failure here.
        EXPECT_TRUE(runProgram({with({"--state", path.string()}, kShortRange)}).exited(0));
        std::string text = readText(path);
        // Removed again so that later listings hold only what the test itself made; the FIFO test
        // expects out.fifo and nothing else.
        fs::remove(path);
        return text;
    }
    // Must stay declared before folder, which is initialised from its path: members are
    // initialised in order of declaration.
    ScratchFolder scratch{"render_outputs_"};
    const fs::path folder = scratch.path;
};

// One row of the table: what is at the path before, the state output's path, and afterwards what
// is there and what the reader got.
struct TargetCase {
    const char* what;
    // Returns the text given to --state, which need not lie in the folder: it may also be "-" or a
    // device.
    std::function<std::string(const fs::path& folder)> prepare;
    // state is the reference text; rows with nothing to read back leave that parameter unnamed.
    std::function<void(const fs::path& folder, const ProgramResult& result, const std::string& state)> check;
};

TEST_F(RenderOutputs, EveryKindOfTargetGetsTheStateAndKeepsWhatItIs)
{
    const std::string state = referenceState();
    // An empty reference would let the content checks pass for a program that writes nothing.
    ASSERT_FALSE(state.empty());
    const TargetCase cases[] = {
        {"nothing there", [](const fs::path& f) { return (f / "out.jsonl").string(); },
         [](const fs::path& f, const ProgramResult& r, const std::string& s) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             EXPECT_EQ(readText(f / "out.jsonl"), s);
         }},
        {"a regular file",
         [](const fs::path& f) {
             writeText(f / "out.jsonl", "old");
             return (f / "out.jsonl").string();
         },
         [](const fs::path& f, const ProgramResult& r, const std::string& s) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             EXPECT_EQ(readText(f / "out.jsonl"), s);
         }},
        {"a link to a regular file",
         [](const fs::path& f) {
             writeText(f / "real.jsonl", "old");
             // The link's target is relative, so it is resolved from the folder that holds the
             // link.
             fs::create_symlink("real.jsonl", f / "out.jsonl");
             return (f / "out.jsonl").string();
         },
         [](const fs::path& f, const ProgramResult& r, const std::string& s) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             // is_symlink looks at the link itself. An output renamed over out.jsonl would leave a
             // regular file here, and real.jsonl would still say "old".
             EXPECT_TRUE(fs::is_symlink(f / "out.jsonl"));
             EXPECT_EQ(readText(f / "real.jsonl"), s);
         }},
        {"a link to a device",
         [](const fs::path& f) {
             fs::create_symlink("/dev/null", f / "out.jsonl");
             return (f / "out.jsonl").string();
         },
         [](const fs::path& f, const ProgramResult& r, const std::string&) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             EXPECT_TRUE(fs::is_symlink(f / "out.jsonl"));
             EXPECT_TRUE(isCharacterDevice("/dev/null"));
         }},
        {"a device", [](const fs::path&) { return std::string("/dev/null"); },
         [](const fs::path&, const ProgramResult& r, const std::string&) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             // A run as root could replace the device node itself by renaming a file over it, so
             // the exit status alone is not enough.
             EXPECT_TRUE(isCharacterDevice("/dev/null"));
         }},
        {"a full device", [](const fs::path&) { return std::string("/dev/full"); },
         [](const fs::path&, const ProgramResult& r, const std::string&) {
             EXPECT_TRUE(r.exited(1));
             // /dev/full can be opened, but writes to it fail with ENOSPC, so the message says
             // "cannot write" where the folder row below expects "cannot create".
             EXPECT_EQ(r.err, "vantrel-render: cannot write /dev/full: No space left on device\n");
             EXPECT_TRUE(isCharacterDevice("/dev/full"));
         }},
        {"-", [](const fs::path&) { return std::string("-"); },
         [](const fs::path&, const ProgramResult& r, const std::string& s) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             // The program's standard output is a pipe here, which the reader thread collects into
             // out.
             EXPECT_EQ(r.out, s);
         }},
        {"/dev/stdout", [](const fs::path&) { return std::string("/dev/stdout"); },
         [](const fs::path&, const ProgramResult& r, const std::string& s) {
             EXPECT_TRUE(r.exited(0)) << r.err;
             EXPECT_EQ(r.out, s);
         }},
        {"a folder",
         [](const fs::path& f) {
             fs::create_directory(f / "out.jsonl");
             return (f / "out.jsonl").string();
         },
         [](const fs::path& f, const ProgramResult& r, const std::string&) {
             EXPECT_TRUE(r.exited(1));
             EXPECT_EQ(r.err, "vantrel-render: cannot create " + (f / "out.jsonl").string() + ": Is a directory\n");
             EXPECT_TRUE(fs::is_directory(f / "out.jsonl"));
         }},
        {"a 255-byte name", [](const fs::path& f) { return (f / std::string(255, 'n')).string(); },
         [](const fs::path& f, const ProgramResult& r, const std::string& s) {
             // 255 bytes is the usual limit for one name on Linux. A temporary name made by adding
             // a suffix to this one would already be too long, so the output has to get by without
             // that.
             EXPECT_TRUE(r.exited(0)) << r.err;
             EXPECT_EQ(readText(f / std::string(255, 'n')), s);
         }},
        {"a 256-byte name", [](const fs::path& f) { return (f / std::string(256, 'n')).string(); },
         [](const fs::path&, const ProgramResult& r, const std::string&) {
             EXPECT_TRUE(r.exited(1));
             EXPECT_NE(r.err.find(": File name too long\n"), std::string::npos) << r.err;
         }},
    };
    for (const TargetCase& target : cases) {
        SCOPED_TRACE(target.what);
        // remove_all deletes a link and not what it points to, so clearing up after the device row
        // leaves /dev/null alone.
        for (const std::string& name : names()) fs::remove_all(folder / name);
        const std::string path = target.prepare(folder);
        // Taken after prepare, so it includes what the row put there: a failed run must neither
        // add to it nor take from it.
        const std::vector<std::string> before = names();
        const ProgramResult result = runProgram({with({"--state", path}, kShortRange)});
        target.check(folder, result, state);
        if (!result.exited(0)) {
            EXPECT_EQ(names(), before);
        }
        // Checked after successful runs too: no temporary name may outlive the run.
        for (const std::string& name : names()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

TEST_F(RenderOutputs, AFifoWithAReaderGetsTheOutputAndStays)
{
    const std::string state = referenceState();
    const fs::path fifo = folder / "out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader needs a thread of
    // its own while this one starts the program.
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        received = readAll(fd);
        close(fd);
    });
    const ProgramResult result = runProgram({with({"--state", fifo.string()}, kShortRange)});
    // Joined before received is looked at: the thread writes that string until it meets the end of
    // the stream.
    reader.join();
    EXPECT_TRUE(result.exited(0)) << result.err;
    EXPECT_EQ(received, state);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names(), std::vector<std::string>{"out.fifo"});
}

// Folders and names are checked before the first frame, not after the whole film.
TEST_F(RenderOutputs, AnOutputThatCannotBeCreatedFailsBeforeTheFirstFrame)
{
    fs::create_directory(folder / "taken");
    // The shades alone could be created; the folder at the --cells path makes the run fail. No
    // range is given, so a check made only at the end would cost the whole film.
    const ProgramResult result = runProgram({{"--shades", (folder / "shades.bin").string(), "--cells", (folder / "taken").string()}});
    EXPECT_TRUE(result.exited(1));
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos) << result.err;
    EXPECT_LT(result.seconds, 3.0);
    // The shades' file must be gone as well, although nothing was wrong with that output.
    EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

TEST_F(RenderOutputs, AnUnwritableFolderFailsWithoutRootAndKeepsTheOldFile)
{
    // Other users get search permission on the scratch folder, so the program run as nobody can
    // reach shut and is stopped by the mode of shut itself.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path shut = folder / "shut";
    fs::create_directory(shut);
    writeText(shut / "out.jsonl", "old");
    fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    ProgramLaunch launch{with({"--state", (shut / "out.jsonl").string()}, kShortRange)};
    // Root is not held back by the mode bits. When the tests do not run as root, this changes
    // nothing and the program runs as the same user.
    launch.dropRoot = true;
    const ProgramResult result = runProgram(launch);
    // 99: could not give up root; 98: the program is out of reach for nobody (a private build folder).
    if (result.exited(99) || result.exited(98)) GTEST_SKIP() << "could not run the program without root";
    EXPECT_TRUE(result.exited(1));
    EXPECT_EQ(result.err, "vantrel-render: cannot create " + (shut / "out.jsonl").string() + ": Permission denied\n");
    EXPECT_EQ(readText(shut / "out.jsonl"), "old");
}

TEST_F(RenderOutputs, TwoOutputsOnOneFileAreRefused)
{
    const std::string a = (folder / "a.bin").string();
    writeText(folder / "b.bin", "old");
    fs::create_symlink("b.bin", folder / "link.bin");
    // One file reached in different ways: the same path twice, a path with "." in it, a link and
    // its target, "-" and /dev/stdout, and a picture pattern whose number 0 gives 000.png.
    const std::vector<std::vector<std::string>> cases = {
        {"--state", a, "--shades", a},
        {"--state", a, "--cells", (folder / "." / "a.bin").string()},
        {"--shades", (folder / "b.bin").string(), "--still", "100000", (folder / "link.bin").string()},
        {"--state", "-", "--shades", "/dev/stdout"},
        {"--state", (folder / "000.png").string(), "--png", (folder / "%03d.png").string()},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[1] + " " + arguments.back());
        const ProgramResult result = runProgram({with(arguments, kShortRange)});
        EXPECT_TRUE(result.exited(1));
        EXPECT_NE(result.err.find("same file"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
        // a.bin must not appear in any case, so the folder needs no clearing between runs. The
        // comparison depends on order, with b.bin before link.bin.
        EXPECT_EQ(names(), (std::vector<std::string>{"b.bin", "link.bin"}));
        EXPECT_EQ(readText(folder / "b.bin"), "old");
    }
}

TEST_F(RenderOutputs, EveryOneStreamOutputGoesToStandardOutputForDash)
{
    struct Case {
        std::vector<std::string> arguments;
        // 0 leaves the size unchecked; the file must still not be empty.
        size_t bytes;  // what a run into a file gives
    };
    const Case cases[] = {
        {{"--shades", "-", "--from", "100000", "--to", "100100"}, 0},
        {{"--cells", "-", "--from", "100000", "--to", "100100"}, 0},
        {{"--still", "100000", "-", "--state", (folder / "state.jsonl").string()}, 2359296},
        {{"--wav", "-"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        std::vector<std::string> toFile = c.arguments;
        // Only arguments that are exactly "-" change, so {"--wav", "-"} becomes --wav with the
        // path of file.out. This run gives the bytes that standard output must match.
        std::replace(toFile.begin(), toFile.end(), std::string("-"), (folder / "file.out").string());
        const ProgramResult intoFile = runProgram({toFile});
        if (intoFile.err.find("no soundtrack") != std::string::npos) {
            continue;  // built without music
        }
        ASSERT_TRUE(intoFile.exited(0)) << intoFile.err;
        const std::string expected = readText(folder / "file.out");
        EXPECT_FALSE(expected.empty());
        if (c.bytes) {
            EXPECT_EQ(expected.size(), c.bytes);
        }
        const ProgramResult result = runProgram({c.arguments});
        EXPECT_TRUE(result.exited(0)) << result.err;
        // Compared inside EXPECT_TRUE so that a failure prints a size and not megabytes of binary
        // data.
        EXPECT_TRUE(result.out == expected) << result.out.size() << " bytes";
    }
}

TEST_F(RenderOutputs, UnreadableOverlaysAndEmptyValuesSaySo)
{
    fs::create_directory(folder / "overlay");
    ASSERT_EQ(mkfifo((folder / "overlay.fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> arguments;
        // The start of the error text, not always the whole of it.
        std::string message;
    };
    const std::string cells = (folder / "cells.bin").string();
    const Case cases[] = {
        {{"--fps", "", "--state", cells}, "vantrel-render: --fps: '' is not a number\n"},
        {{"--from=", "--state", cells}, "vantrel-render: --from: '' is not a time"},
        {{"--state", ""}, "vantrel-render: --state needs a file name\n"},
        {{"--png", "-", "--to", "100"}, "vantrel-render: --png: the pictures are files"},
        {{"--cells", cells, "--overlay", (folder / "overlay").string()},
         "vantrel-render: cannot read the overlay picture " + (folder / "overlay").string() + ": it is a folder\n"},
        {{"--cells", cells, "--overlay", (folder / "overlay.fifo").string()},
         "vantrel-render: cannot read the overlay picture " + (folder / "overlay.fifo").string() +
             ": not a regular file\n"},
        {{"--cells", cells, "--overlay", "/dev/stdin"}, "vantrel-render: cannot read the overlay picture /dev/stdin: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        // The short range comes after the case's arguments, so the empty --from= must be refused
        // even though a valid --from follows it.
        const ProgramResult result = runProgram({with(c.arguments, kShortRange)});
        EXPECT_FALSE(result.exited(0));
        // rfind from position 0 can match only at the start, so this asks whether the error text
        // begins with the message.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_FALSE(fs::exists(cells));
    }
}

// ---- Signals.

TEST_F(RenderOutputs, NoSignalLeavesAFileBehind)
{
    // Nothing can clean up after SIGKILL: only unnamed temporary files leave nothing then.
    const int probe = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    // The open fails where the file system has no O_TMPFILE; the SIGKILL round is then left out.
    const bool unnamedFiles = probe >= 0;
    if (unnamedFiles) close(probe);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        if (signal == SIGKILL && !unnamedFiles) continue;
        for (const std::string& name : names()) fs::remove_all(folder / name);
        // Without a range the film is long enough to be still running when the signal comes.
        RunningProgram render({{"--shades", (folder / "shades.bin").string(), "--state", (folder / "state.jsonl").string()}});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        kill(render.pid(), signal);
        // The end must be awaited before the folder is listed, since the program may still be
        // removing its files.
        const ProgramResult result = render.wait();
        // The program must die of the signal itself. Cleaning up and then exiting with a code
        // would hide from its parent what ended it.
        EXPECT_TRUE(result.killedBy(signal)) << "status " << result.status << ": " << result.err;
        EXPECT_TRUE(names().empty()) << names().front();
    }
}

// The signals a run meets by itself: a reader that stops reading, a file size limit.
TEST_F(RenderOutputs, AClosedPipeAndTheFileSizeLimitLeaveNoFileBehind)
{
    ProgramLaunch pipeClosed{{"--state", "-", "--shades", (folder / "shades.bin").string()}};
    // The reader stops after its first successful read, which may bring up to 4096 bytes, and
    // closes its end of the pipe. The program's next write to standard output then raises SIGPIPE.
    pipeClosed.closeOutputAfter = 1;
    const ProgramResult closed = runProgram(pipeClosed);
    EXPECT_TRUE(closed.killedBy(SIGPIPE)) << "status " << closed.status << ": " << closed.err;
    EXPECT_TRUE(names().empty());

    ProgramLaunch limited{{"--shades", (folder / "shades.bin").string(), "--state", (folder / "state.jsonl").string()}};
    // 1 << 20 is 1048576 bytes, counted for each file. A write that starts at the limit raises
    // SIGXFSZ, which the child has set back to its default action before the start.
    limited.fileSizeLimit = 1 << 20;
    const ProgramResult tooBig = runProgram(limited);
    EXPECT_TRUE(tooBig.killedBy(SIGXFSZ)) << "status " << tooBig.status << ": " << tooBig.err;
    EXPECT_TRUE(names().empty());
}

// nohup vantrel-render ...: SIGHUP ignored at start stays ignored and the run finishes.
TEST_F(RenderOutputs, AnInheritedIgnoredHangupIsRespected)
{
    ProgramLaunch launch{{"--shades", (folder / "shades.bin").string(), "--from", "0", "--to", "40000"}};
    // An ignored signal stays ignored across execv, so the program starts with SIGHUP already
    // ignored.
    launch.ignoredSignal = SIGHUP;
    RunningProgram render(launch);
    // Gives the child time to set SIGHUP to ignored; a hangup before that would end it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(render.pid(), SIGHUP);
    const ProgramResult result = render.wait();
    // A program that installed its own SIGHUP handler without looking at the inherited setting
    // would be stopped here.
    EXPECT_TRUE(result.exited(0)) << "status " << result.status << ": " << result.err;
    EXPECT_GT(fs::file_size(folder / "shades.bin"), 0u);
}

}  // namespace
