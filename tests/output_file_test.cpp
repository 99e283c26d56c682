// OutputFile on every kind of target, with unnamed and with named temporary files, and the
// clean-up of named temporary files when a signal ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "io/output_file.h"
#include "tests/file_bytes.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Drives OutputFile through open, write and commit or abandon, and checks the bytes, the error
// text and what is left in a fresh scratch folder. The OutputTargets tests run twice, once per
// kind of temporary file, chosen by a process-wide switch that the fixture sets and resets.
// Targets that need a partner, such as a FIFO, a socket or redirected standard output, get a
// reader thread. The signal tests fork a child that holds an uncommitted output open, and two
// pipes keep parent and child in step so that the signal arrives while the temporary file exists.
const std::string kNew = "the new bytes\n";

// Opens, writes kNew and commits; "" when all went well, else the error text.
std::string writeNew(const std::string& path, unsigned flags = kOutputFollowLinks)
{
    // On an early return the destructor abandons whatever was open, so a failed call leaves no
    // half-finished output to the caller.
    OutputFile file;
    if (!file.open(path, flags)) return file.errorText();
    if (!file.write(kNew.data(), kNew.size()) || !file.commit()) return file.errorText();
    return "";
}

// Runs body with standard output going into a pipe (or into the file out when given); returns
// what the pipe received.
std::string withStandardOutput(const std::function<void()>& body, int out = -1)
{
    // Stays at -1 when the caller supplies out; the reader thread then has nothing to read and the
    // result is empty.
    int pipeEnds[2] = {-1, -1};
    if (out < 0) {
        if (pipe(pipeEnds) != 0) return "no pipe";
        out = pipeEnds[1];
    }
    // Text still buffered in stdio belongs to the old standard output; unflushed, it could end up
    // in the pipe and in the compared bytes.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(out, STDOUT_FILENO);
    // From here descriptor 1 is the pipe's only writer, so restoring it later is enough to end the
    // stream. With this copy left open, the reader would never finish.
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    std::string received;
    // Reads while body runs, since a body that writes more than the pipe holds would otherwise
    // block for good.
    std::thread reader([&] {
        if (pipeEnds[0] >= 0) received = readAll(pipeEnds[0]);
    });
    body();
    dup2(saved, STDOUT_FILENO);  // the pipe's last writer goes: the reader sees its end
    close(saved);
    // received belongs to the thread until this join.
    reader.join();
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    return received;
}

// One row of the table of targets: what is there before, the path to write, and what must hold
// afterwards (error is the written error text, "" on success).
struct TargetCase {
    // Shown by SCOPED_TRACE, so a failure inside the shared loop names its row.
    const char* what;
    std::function<std::string(const fs::path& folder)> prepare;  // returns the path to write
    std::function<void(const fs::path& folder, const std::string& error)> check;
};

// Rows that succeed prove two things: the bytes arrived, and the target kept its nature, so a link
// is still a link and a device still a device. Rows that fail pin the whole message or its system
// error text.
const TargetCase kTargets[] = {
    {"nothing there", [](const fs::path& folder) { return (folder / "out.bin").string(); },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "");
         EXPECT_EQ(readText(folder / "out.bin"), kNew);
     }},
    {"a regular file",
     [](const fs::path& folder) {
         writeText(folder / "out.bin", "old");
         return (folder / "out.bin").string();
     },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "");
         EXPECT_EQ(readText(folder / "out.bin"), kNew);
     }},
    {"a link to a regular file",
     [](const fs::path& folder) {
         writeText(folder / "real.bin", "old");
         // The link text is relative and resolves against the link's own folder, not the working
         // directory.
         fs::create_symlink("real.bin", folder / "out.bin");
         return (folder / "out.bin").string();
     },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "");
         // Renaming a temporary file over out.bin would destroy the link; the replacement has to
         // happen at the file it points to.
         EXPECT_TRUE(fs::is_symlink(folder / "out.bin"));
         EXPECT_EQ(readText(folder / "real.bin"), kNew);
     }},
    {"a link to nothing",
     [](const fs::path& folder) {
         fs::create_symlink("real.bin", folder / "out.bin");
         return (folder / "out.bin").string();
     },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "");
         EXPECT_TRUE(fs::is_symlink(folder / "out.bin"));
         // Writing through a dangling link creates the file it names.
         EXPECT_EQ(readText(folder / "real.bin"), kNew);
     }},
    {"a link to a device",
     [](const fs::path& folder) {
         fs::create_symlink("/dev/null", folder / "out.bin");
         return (folder / "out.bin").string();
     },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "");
         EXPECT_TRUE(fs::is_symlink(folder / "out.bin"));
         // Guards against the device node being replaced by a regular file, which a process
         // running as root could do.
         EXPECT_TRUE(isCharacterDevice("/dev/null"));
     }},
    {"a device", [](const fs::path&) { return std::string("/dev/null"); },
     [](const fs::path&, const std::string& error) {
         EXPECT_EQ(error, "");
         EXPECT_TRUE(isCharacterDevice("/dev/null"));
     }},
    {"a full device", [](const fs::path&) { return std::string("/dev/full"); },
     [](const fs::path&, const std::string& error) {
         // /dev/full opens normally and refuses the bytes with ENOSPC, hence "cannot write" here
         // and "cannot create" in the rows whose target cannot be made.
         EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
         EXPECT_TRUE(isCharacterDevice("/dev/full"));
     }},
    {"a folder",
     [](const fs::path& folder) {
         fs::create_directory(folder / "out.bin");
         return (folder / "out.bin").string();
     },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "cannot create " + (folder / "out.bin").string() + ": Is a directory");
         EXPECT_TRUE(fs::is_directory(folder / "out.bin"));
     }},
    {"a missing folder", [](const fs::path& folder) { return (folder / "no" / "out.bin").string(); },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "cannot create " + (folder / "no" / "out.bin").string() + ": No such file or directory");
     }},
    {"a name ending in a slash", [](const fs::path& folder) { return (folder / "out").string() + "/"; },
     [](const fs::path& folder, const std::string& error) {
         EXPECT_EQ(error, "cannot create " + (folder / "out").string() + "/: no file name");
     }},
    {"a 255-byte name", [](const fs::path& folder) { return (folder / std::string(255, 'n')).string(); },
     [](const fs::path& folder, const std::string& error) {
         // 255 bytes is the usual limit for one name, so a named temporary file cannot carry the
         // whole target name plus its own suffix. The output must still succeed.
         EXPECT_EQ(error, "");
         EXPECT_EQ(readText(folder / std::string(255, 'n')), kNew);
     }},
    {"a 256-byte name", [](const fs::path& folder) { return (folder / std::string(256, 'n')).string(); },
     [](const fs::path&, const std::string& error) { EXPECT_NE(error.find(": File name too long"), std::string::npos); }},
};

// Both kinds of temporary file: unnamed (O_TMPFILE) and named, as on file systems without it.
class OutputTargets : public ::testing::TestWithParam<bool> {
protected:
    // The parameter is true for named temporary files and false for unnamed ones.
    void SetUp() override { useNamedTemporaryFiles(GetParam()); }
    // The switch outlives the fixture object, so it is put back for the tests that follow.
    void TearDown() override { useNamedTemporaryFiles(false); }
};

TEST_P(OutputTargets, EachTargetGetsItsBytesAndNothingElseIsLeft)
{
    for (const TargetCase& target : kTargets) {
        SCOPED_TRACE(target.what);
        ScratchFolder folder("output_file_test_");
        const std::string path = target.prepare(folder.path);
        // Taken after prepare, so the files and links a row sets up count as already there.
        std::vector<std::string> before = folder.names();
        const std::string error = writeNew(path);
        target.check(folder.path, error);
        // No temporary file stays; a failed output creates nothing.
        std::vector<std::string> after = folder.names();
        if (!error.empty()) {
            // Compares names only; the row's own check looks at the contents.
            EXPECT_EQ(after, before);
        }
        for (const std::string& name : after) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

TEST_P(OutputTargets, AFifoWithAReaderGetsTheBytesAndStays)
{
    ScratchFolder folder("output_file_test_");
    const fs::path fifo = folder.path / "out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until the other end is opened too, so reader and writer need separate
    // threads.
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        received = readAll(fd);
        close(fd);
    });
    EXPECT_EQ(writeNew(fifo.string()), "");
    reader.join();
    EXPECT_EQ(received, kNew);
    // The FIFO must be written in place: a file renamed over it would leave the reader waiting and
    // the name no longer a FIFO.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.fifo"});
}

TEST_P(OutputTargets, AFifoNobodyReadsFailsAtOnceWhenAskedNotToWait)
{
    ScratchFolder folder("output_file_test_");
    const fs::path fifo = folder.path / "out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The flag takes the place of the default kOutputFollowLinks. With no reader anywhere in this
    // test, an open that waits would hang it.
    EXPECT_EQ(writeNew(fifo.string(), kOutputNoWait), "cannot open " + fifo.string() + ": nobody reads the FIFO");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_P(OutputTargets, ASocketIsWrittenThroughAConnection)
{
    ScratchFolder folder("output_file_test_");
    const fs::path socketPath = folder.path / "out.sock";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed struct supplies the
    // terminator.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the writer runs, so a connection can queue up even if the thread has
    // not reached accept yet.
    ASSERT_EQ(listen(listener, 1), 0);
    std::string received;
    std::thread reader([&] {
        const int peer = accept(listener, nullptr, nullptr);
        // Ends only when the writer's side is closed, which is why join comes after writeNew has
        // returned and its OutputFile is gone.
        received = readAll(peer);
        close(peer);
    });
    EXPECT_EQ(writeNew(socketPath.string()), "");
    reader.join();
    close(listener);
    EXPECT_EQ(received, kNew);
    EXPECT_TRUE(fs::is_socket(socketPath));
}

TEST_P(OutputTargets, DashAndDevStdoutAreStandardOutput)
{
    // Three spellings of descriptor 1. None of them may be treated as a file name to create or
    // replace.
    for (const char* path : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(path);
        std::string error;
        // The error is carried out by reference and checked after standard output is restored, so
        // a failure report does not land in the pipe.
        EXPECT_EQ(withStandardOutput([&] { error = writeNew(path); }), kNew);
        EXPECT_EQ(error, "");
    }
}

TEST_P(OutputTargets, DevStdoutIntoAFileAppendsInPlace)
{
    ScratchFolder folder("output_file_test_");
    const fs::path log = folder.path / "log.txt";
    writeText(log, "old\n");
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    // Append mode without truncation, as a shell opens a log with >>. The old line must survive,
    // so the output may neither truncate the file nor swap in a new one.
    const int out = open(log.c_str(), O_WRONLY | O_APPEND);
    std::string error;
    withStandardOutput([&] { error = writeNew("/dev/stdout"); }, out);
    close(out);
    EXPECT_EQ(error, "");
    EXPECT_EQ(readText(log), "old\n" + kNew);
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a replacement
}

TEST_P(OutputTargets, AReplacedLinkIsNotFollowed)
{
    ScratchFolder folder("output_file_test_");
    // One link leads to a device and one to a regular file. With kOutputReplaceLinks the link
    // itself gives way to a new file, and what it pointed to stays as it was.
    fs::create_symlink("/dev/null", folder.path / "dump.raw");
    writeText(folder.path / "kept.txt", "keep me");
    fs::create_symlink("kept.txt", folder.path / "other.raw");
    EXPECT_EQ(writeNew((folder.path / "dump.raw").string(), kOutputReplaceLinks), "");
    EXPECT_EQ(writeNew((folder.path / "other.raw").string(), kOutputReplaceLinks), "");
    EXPECT_EQ(readText(folder.path / "dump.raw"), kNew);
    EXPECT_FALSE(fs::is_symlink(folder.path / "dump.raw"));
    EXPECT_EQ(readText(folder.path / "other.raw"), kNew);
    EXPECT_EQ(readText(folder.path / "kept.txt"), "keep me");
    EXPECT_TRUE(isCharacterDevice("/dev/null"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dump.raw", "kept.txt", "other.raw"}));
}

TEST_P(OutputTargets, AbandonAndAFailedWriteKeepTheOldFile)
{
    ScratchFolder folder("output_file_test_");
    const fs::path path = folder.path / "out.bin";
    writeText(path, "old");
    {
        OutputFile file;
        ASSERT_TRUE(file.open(path.string()));
        ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
        file.abandon();
        // After abandon the object counts as closed, although no commit took place.
        EXPECT_FALSE(file.isOpen());
    }
    {
        OutputFile file;  // the destructor abandons too
        ASSERT_TRUE(file.open(path.string()));
        ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
    }
    // Both blocks wrote successfully, so only the missing commit keeps the old bytes in place.
    EXPECT_EQ(readText(path), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
}

TEST_P(OutputTargets, ANewFileGetsTheModeOfANewFile)
{
    ScratchFolder folder("output_file_test_");
    // With mask 027 a new file asked for with mode 0666 gets 0640: read and write for the owner,
    // read for the group, nothing for others. A temporary file's private 0600 showing through
    // would fail the check below.
    const mode_t mask = umask(027);
    EXPECT_EQ(writeNew((folder.path / "out.bin").string()), "");
    // The mask belongs to the whole process, so it is restored before anything else creates files.
    umask(mask);
    EXPECT_EQ(fs::status(folder.path / "out.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Root may write into any folder: the write runs in a child that has given up root.
TEST_P(OutputTargets, AnUnwritableFolderFailsAndKeepsTheOldFile)
{
    ScratchFolder folder("output_file_test_");
    // Execute permission for group and others lets the child reach shut after it has changed user.
    fs::permissions(folder.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path shut = folder.path / "shut";
    fs::create_directory(shut);
    writeText(shut / "out.bin", "old");
    // Nobody gets write permission on the folder, so no name can be added or replaced in it,
    // whatever the mode of out.bin itself.
    fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The child has its own copy of memory, so the error text has to come back through a pipe.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        constexpr uid_t kNobody = 65534;
        // The group goes first: once the user is no longer root, setgid would be refused. Exit
        // status 2 becomes a skip in the parent.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        const std::string error = writeNew((shut / "out.bin").string());
        (void)!write(pipeEnds[1], error.data(), error.size());
        // _exit runs neither destructors nor exit handlers, so the child does not tear down the
        // scratch folder object or the test program it inherited.
        _exit(0);
    }
    // The parent's own write end would keep readAll from ever seeing the end.
    close(pipeEnds[1]);
    const std::string error = readAll(pipeEnds[0]);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "could not give up root";
    EXPECT_EQ(error, "cannot create " + (shut / "out.bin").string() + ": Permission denied");
    EXPECT_EQ(readText(shut / "out.bin"), "old");
    // Write permission comes back here because deleting the folder's contents needs it.
    fs::permissions(shut, fs::perms::owner_all);
    // A single entry means that the failed attempt left no temporary file beside out.bin.
    EXPECT_EQ(std::distance(fs::directory_iterator(shut), fs::directory_iterator()), 1);
}

TEST_P(OutputTargets, TwoNamesOfOneFileAreTheSameTarget)
{
    ScratchFolder folder("output_file_test_");
    const std::string base = folder.path.string();
    writeText(folder.path / "there.bin", "old");
    fs::create_symlink("there.bin", folder.path / "link.bin");
    fs::create_symlink("new.bin", folder.path / "dangling.bin");
    // Two directory entries for one inode: comparing resolved paths would call them different.
    fs::create_hard_link(folder.path / "there.bin", folder.path / "hard.bin");
    struct Pair {
        std::string a, b;
        bool same;
    };
    // Covers equal spellings, "/./", links, hard links and standard output. new.bin does not
    // exist, so its rows have no inode to compare. The last row sets a rule: the same device
    // opened twice does not count as one target.
    const Pair pairs[] = {
        {base + "/new.bin", base + "/new.bin", true},       {base + "/new.bin", base + "/./new.bin", true},
        {base + "/dangling.bin", base + "/new.bin", true},  {base + "/there.bin", base + "/link.bin", true},
        {base + "/there.bin", base + "/hard.bin", true},    {"-", "/dev/stdout", true},
        {base + "/new.bin", base + "/other.bin", false},    {base + "/there.bin", base + "/new.bin", false},
        {"/dev/null", base + "/new.bin", false},           {"/dev/null", "/dev/null", false},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.a + " and " + pair.b);
        // Neither output is written or committed. Both are abandoned at the end of the round, so
        // new.bin stays absent for the rows that follow.
        OutputFile a, b;
        ASSERT_TRUE(a.open(pair.a)) << a.errorText();
        ASSERT_TRUE(b.open(pair.b)) << b.errorText();
        // Asked in both directions, as the answer must not depend on which output is the caller.
        EXPECT_EQ(a.sameTargetAs(b), pair.same);
        EXPECT_EQ(b.sameTargetAs(a), pair.same);
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputTargets, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

// ---- Signals.

// A child that opens folder/out.bin, writes, reports ready on a pipe and waits until the parent
// closes go (a signal may end it first); then it commits. prepare runs first in the child (its
// own handlers, ignored signals).
struct Writer {
    // Stays -1 when a pipe or the fork fails, which is what ASSERT_GT in the first signal test
    // looks for.
    pid_t child = -1;
    // The parent's read end: one byte means ready, end of stream means that the child ended first.
    int ready = -1;
    // The parent's write end; nothing is ever sent on it, closing it is the message.
    int go = -1;
};

Writer startWriter(const fs::path& folder, bool named, const std::function<void()>& prepare)
{
    int pipeEnds[2], goEnds[2];
    if (pipe(pipeEnds) != 0 || pipe(goEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The child must drop its own copy of the write end, or the parent's close would never
        // reach it as an end of stream.
        close(goEnds[1]);
        // SIGQUIT and SIGXFSZ dump core by default; a zero limit keeps core files from being
        // written.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Runs before cleanUpOutputsOnSignals, so the handlers and ignored signals set here are
        // already in place when the clean-up is installed.
        prepare();
        // Called after the fork, so the parent's setting is untouched.
        useNamedTemporaryFiles(named);
        cleanUpOutputsOnSignals();
        OutputFile file;
        // Status 3 means the output could not be opened or written, 4 below a failed commit and 0
        // a finished output.
        if (!file.open((folder / "out.bin").string()) || !file.write(kNew.data(), kNew.size())) _exit(3);
        (void)!write(pipeEnds[1], "r", 1);
        char byte;
        // Repeats only when a handler that returned interrupted the read. The parent's close gives
        // 0 and ends the loop.
        while (read(goEnds[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(file.commit() ? 0 : 4);
    }
    // With the parent's copies of the child's ends closed, a child that dies early shows up as end
    // of stream in waitForReady instead of a hang.
    close(pipeEnds[1]);
    close(goEnds[0]);
    return Writer{child, pipeEnds[0], goEnds[1]};
}

bool waitForReady(const Writer& writer)
{
    char byte = 0;
    // Blocks until the child has opened and written its output, so a signal sent afterwards finds
    // the temporary file there.
    const ssize_t n = read(writer.ready, &byte, 1);
    close(writer.ready);
    return n == 1;
}

// Lets the writer go on (if it still lives) and returns its wait status.
int finish(const Writer& writer)
{
    // Must come before waitpid: a child that survived the signal is still waiting for this end of
    // stream.
    close(writer.go);
    int status = 0;
    return waitpid(writer.child, &status, 0) == writer.child ? status : -1;
}

bool hasTemporary(const ScratchFolder& folder)
{
    // rfind with position 0 tests for a prefix. The name is a dot, the target's name and ".tmp-",
    // followed by a part that varies.
    for (const std::string& name : folder.names())
        if (name.rfind(".out.bin.tmp-", 0) == 0) return true;
    return false;
}

TEST(OutputSignals, NoNamedTemporaryFileOutlivesASignal)
{
    // Each of these signals ends a process by default, so a child that lives on or exits normally
    // is a failure.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder("output_file_test_");
        const Writer writer = startWriter(folder.path, true, [] {});
        ASSERT_GT(writer.child, 0);
        ASSERT_TRUE(waitForReady(writer));
        EXPECT_TRUE(hasTemporary(folder));  // the named file this test is about
        kill(writer.child, signal);
        const int status = finish(writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        // The clean-up must not turn the death into an ordinary exit: whoever waits for the
        // program still has to see the signal that ended it.
        EXPECT_EQ(WTERMSIG(status), signal);
        // The streamed part is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(folder.names().empty()) << folder.names().front();
    }
}

// The demo's console hands the terminal back on SIGTERM: that handler still runs, after the clean-up.
TEST(OutputSignals, AHandlerAlreadyInPlaceRunsAfterTheCleanUp)
{
    ScratchFolder folder("output_file_test_");
    // Static because a signal handler must be a plain function pointer: the lambda cannot capture
    // and reaches the pipe only this way.
    static int marker[2];
    ASSERT_EQ(pipe(marker), 0);
    const Writer writer = startWriter(folder.path, true, [] {
        std::signal(SIGTERM, [](int signal) {
            (void)!write(marker[1], "h", 1);
            // Restoring the default action and raising the signal again makes the wait status
            // report SIGTERM.
            std::signal(signal, SIG_DFL);
            raise(signal);
        });
    });
    // After this only the child holds the write end, so readAll below ends once the child is dead.
    close(marker[1]);
    ASSERT_TRUE(waitForReady(writer));
    kill(writer.child, SIGTERM);
    const int status = finish(writer);
    // A single "h" shows that the earlier handler ran, and ran only once.
    EXPECT_EQ(readAll(marker[0]), "h");
    close(marker[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(folder.names().empty());
}

// nohup: a signal ignored at start stays ignored, and the output is finished.
TEST(OutputSignals, AnIgnoredSignalStaysIgnored)
{
    ScratchFolder folder("output_file_test_");
    const Writer writer = startWriter(folder.path, true, [] { std::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(waitForReady(writer));
    kill(writer.child, SIGHUP);
    usleep(20000);  // time for a wrongly caught signal to end the child
    const int status = finish(writer);
    // Status 0 comes only from a successful commit, so the child survived the signal and finished
    // its work.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readText(folder.path / "out.bin"), kNew);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
}

// Nothing can clean up after SIGKILL; an unnamed temporary file needs nothing.
TEST(OutputSignals, SigkillLeavesNothingWithUnnamedTemporaryFiles)
{
    ScratchFolder folder("output_file_test_");
    // Asks the file system itself: O_TMPFILE opens a file that has no name, and where that is
    // unsupported the promise tested here cannot hold.
    const int probe = open(folder.path.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "this file system has no unnamed temporary files";
    close(probe);
    const Writer writer = startWriter(folder.path, false, [] {});
    ASSERT_TRUE(waitForReady(writer));
    kill(writer.child, SIGKILL);
    const int status = finish(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // A file without a name vanishes when its last descriptor closes, which the kernel does even
    // for a killed process.
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
