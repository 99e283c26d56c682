/*
 * Follows a still from shades to a file: renderStill fills the global StillBuffer, stillToBgr and
 * stillToRgb turn it into three bytes a pixel, and writeStillFile puts those bytes under a path.
 * The file tests skip the rendering: their fixture fills the buffer with a pattern and supplies a
 * scratch folder, whose list of names shows whether a temporary file stayed behind. Some tests
 * fork, because a signal or a loss of rights must strike a child and not the test program. The
 * last one plays a film forward and compares a still drawn by the crew with one drawn without it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/film.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "driver/still_crew.h"
#include "io/output_file.h"
#include "tests/file_bytes.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(StillColour, PixelExamples)
{
    struct Case {
        uint32_t shade;
        uint8_t red, green, blue;
    };
    // A shade is brightness * 8 plus a colour whose bits are 4 for red, 2 for green and 1 for
    // blue. The levels in the notes fit brightness * 255 / 960 rounded down: 480 gives 127 and 603
    // gives 160.
    constexpr Case kCases[] = {
        {480 * 8 + 4, 200, 66, 66},    // half intensity: lvl 127
        {0, 0, 0, 0},
        {0 * 8 + 5, 0, 0, 0},
        {960 * 8 + 7, 255, 255, 255},
        {960 * 8 + 1, 133, 133, 255},
        {960 * 8 + 0, 133, 133, 133},
        {603 * 8 + 2, 84, 252, 84},    // lvl 160: the palette colour itself
        {5000 * 8 + 6, 255, 255, 133}, // brighter than the renderer writes: as 960
    };
    for (const Case& c : kCases) {
        const StillColour colour = stillColour(c.shade);
        EXPECT_EQ(colour.red, c.red) << "shade " << c.shade;
        EXPECT_EQ(colour.green, c.green) << "shade " << c.shade;
        EXPECT_EQ(colour.blue, c.blue) << "shade " << c.shade;
    }
}

TEST(RenderStill, FillsTheWholeStill)
{
    Scene empty;  // nothing to hit and no lights: every ray misses
    empty.fieldOfView = 90.0f;
    // A value that no pixel should end with, so one that renderStill passes over is noticed.
    std::fill(std::begin(StillBuffer), std::end(StillBuffer), 0xDEADBEEF);
    renderStill(empty);
    // A miss gives 7, which is colour 7 at brightness 0. ASSERT stops at the first wrong pixel
    // instead of reporting each one.
    for (size_t i = 0; i < kStillPixels; ++i)
        ASSERT_EQ(StillBuffer[i], 7u) << "pixel " << i;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    // A file that cannot be opened yields an empty vector, which the callers' checks then reject.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StillFile : public ::testing::Test {
protected:
    ScratchFolder scratch{"still_test_"};
    // Declared after scratch because members are initialised in that order and this one copies its
    // path.
    const fs::path folder = scratch.path;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes relative to
        // an empty path.
        ASSERT_FALSE(folder.empty());
        // Neighbouring pixels differ, so a shifted or repeated pixel shows up. The remainder keeps
        // each shade below 961 * 8, that is, at brightness 960 or less.
        for (size_t i = 0; i < kStillPixels; ++i)
            StillBuffer[i] = static_cast<uint32_t>((i * 13) % (961 * 8));
        // The pattern would make pixel 0 black, which looks the same in both byte orders. This
        // shade is 200, 66, 66 and tells red from blue.
        StillBuffer[0] = 480 * 8 + 4;
    }
    // Converts StillBuffer as it stands at the call, so the buffer must not change between the
    // write and this.
    static std::vector<uint8_t> expectedBytes()
    {
        std::vector<uint8_t> bytes(kStillBytes);
        stillToBgr(bytes.data());
        return bytes;
    }
};

TEST_F(StillFile, ReplacesAnExistingFileWithTheBgrBytes)
{
    const fs::path still = folder / "dump.raw";
    writeText(still, "an older still");
    ASSERT_TRUE(writeStillFile(still.c_str()));

    const std::vector<uint8_t> bytes = readBytes(still);
    ASSERT_EQ(bytes.size(), kStillBytes);
    // Literal values for pixel 0 pin the byte order down. expectedBytes() comes from stillToBgr
    // itself and could not reveal a wrong order there.
    EXPECT_EQ(bytes[0], 66);  // blue
    EXPECT_EQ(bytes[1], 66);  // green
    EXPECT_EQ(bytes[2], 200); // red
    // Compared inside EXPECT_TRUE so that a failure does not print the vectors.
    EXPECT_TRUE(bytes == expectedBytes());
    // The still is the only name left, so no temporary file remains beside it.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"dump.raw"});
}

TEST_F(StillFile, RgbOrderSwapsRedAndBlue)
{
    std::vector<uint8_t> rgb(kStillBytes);
    stillToRgb(rgb.data());
    const std::vector<uint8_t> bgr = expectedBytes();
    for (size_t i = 0; i < kStillBytes; i += 3) {
        ASSERT_EQ(rgb[i], bgr[i + 2]) << "byte " << i;
        ASSERT_EQ(rgb[i + 1], bgr[i + 1]) << "byte " << i;
        ASSERT_EQ(rgb[i + 2], bgr[i]) << "byte " << i;
    }
}

TEST_F(StillFile, ReplacesASymlinkWithoutTouchingItsTarget)
{
    const fs::path target = folder / "precious.txt";
    writeText(target, "keep me");
    fs::create_symlink(target, folder / "dump.raw");

    ASSERT_TRUE(writeStillFile((folder / "dump.raw").c_str()));
    // is_symlink looks at the name itself while file_size follows links. Only together do they
    // show that a regular file has taken the link's place.
    EXPECT_FALSE(fs::is_symlink(folder / "dump.raw"));
    EXPECT_EQ(fs::file_size(folder / "dump.raw"), kStillBytes);
    const std::vector<uint8_t> kept = readBytes(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    EXPECT_EQ((std::vector<std::string>{"dump.raw", "precious.txt"}), scratch.names());
}

TEST_F(StillFile, ReplacesALinkToADeviceAndLeavesTheDevice)
{
    // Had the write followed the link, the bytes would have vanished in the device and the name
    // would still be a link.
    fs::create_symlink("/dev/null", folder / "dump.raw");
    ASSERT_TRUE(writeStillFile((folder / "dump.raw").c_str()));
    EXPECT_FALSE(fs::is_symlink(folder / "dump.raw"));
    EXPECT_TRUE(readBytes(folder / "dump.raw") == expectedBytes());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"dump.raw"});
}

TEST_F(StillFile, GoesIntoAFifoThatIsReadAndLeavesItThere)
{
    const fs::path fifo = folder / "dump.raw";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> received;
    // The reader is there before the write: the demo never waits for one.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the reading end open at once. A blocking open would wait for a writer, and
    // the writer only starts later in this same thread.
    ASSERT_GE(reader, 0);
    std::atomic<bool> writerDone{false};
    std::thread drain([&] {
        // Back to blocking reads: once the writer has the FIFO open, read waits for data instead
        // of failing with EAGAIN.
        fcntl(reader, F_SETFL, 0);
        uint8_t buffer[65536];
        // Until the writer has opened the FIFO, a read finds no writer and returns 0 at once: only
        // a 0 after the writer is done ends the reading.
        for (;;) {
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n > 0) {
                received.insert(received.end(), buffer, buffer + n);
            } else if (writerDone) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    const bool written = writeStillFile(fifo.c_str());
    // Set only after writeStillFile has returned, whatever its result; without it the drain loop
    // would never end.
    writerDone = true;
    // The join comes before received is read, as the other thread appends to it until then. The
    // result is checked later still, because destroying a thread that has not been joined ends the
    // program.
    drain.join();
    close(reader);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == expectedBytes());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(StillFile, FailsAtOnceOnAFifoNobodyReads)
{
    const fs::path fifo = folder / "dump.raw";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A blocking open for writing would wait here for a reader that never comes, so returning at
    // all is part of what is tested.
    EXPECT_FALSE(writeStillFile(fifo.c_str()));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A signal in the middle of a still write, where the file system has only named temporary files:
// the clean-up removes the temporary file before the program ends.
TEST_F(StillFile, SigtermDuringAWriteLeavesNoTemporaryFile)
{
    // Several delays, so that the signal meets the write loop at different points.
    for (int delayMs : {5, 17, 40}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = fork();
        if (child == 0) {
            // Called in the child only, so the file mode and signal handlers of the test program
            // stay as they were. The loop below has no exit: the signal is what ends the child.
            useNamedTemporaryFiles(true);
            cleanUpOutputsOnSignals();
            for (;;) writeStillFile((folder / "dump.raw").c_str());
        }
        // Must come before the kill: after a failed fork child is -1, and kill(-1, SIGTERM) would
        // signal every process this user may signal.
        ASSERT_GT(child, 0);
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of SIGTERM itself, not exit with a code, so that whoever waits for it
        // sees the true cause.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        // An empty folder passes too, since the signal may arrive before the first still is in
        // place.
        for (const std::string& name : scratch.names()) EXPECT_EQ(name, "dump.raw");
    }
}

TEST_F(StillFile, GetsTheModeOfANewFile)
{
    // A fixed mask makes the expected mode independent of the user's settings: 0666 without the
    // bits of 022 is 0644. A file straight from mkstemp would show 0600 instead.
    const mode_t mask = umask(022);
    ASSERT_TRUE(writeStillFile((folder / "dump.raw").c_str()));
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat((folder / "dump.raw").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(StillFile, FailsCleanlyInAMissingFolder)
{
    EXPECT_FALSE(writeStillFile((folder / "missing" / "dump.raw").c_str()));
    EXPECT_TRUE(scratch.names().empty());
}

TEST_F(StillFile, FailsCleanlyWhenADirectoryHasTheName)
{
    // A file cannot be renamed over a directory, so the write fails late, and whatever it had
    // created by then must be gone.
    fs::create_directory(folder / "dump.raw");
    EXPECT_FALSE(writeStillFile((folder / "dump.raw").c_str()));
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"dump.raw"});
    EXPECT_TRUE(fs::is_directory(folder / "dump.raw"));
}

// Root may write into any folder, so as root the write runs in a child that has given up root.
// Returns the child's writeStillFile result, or nullopt when it could not drop its rights.
std::optional<bool> writeStillWithoutRoot(const char* path)
{
    if (geteuid() != 0) return writeStillFile(path);
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first, because after setuid the process no longer has the right to change
        // it. _exit leaves without running the exit handlers or flushing the stdio buffers copied
        // from the parent.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        // The codes are 1 for written, 0 for failed and 2 for rights not dropped, the reverse of
        // the shell's habit. Anything above 1, or a death by signal, becomes nullopt in the
        // parent.
        _exit(writeStillFile(path) ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

TEST_F(StillFile, FailsCleanlyInAReadOnlyFolder)
{
    const fs::path still = folder / "dump.raw";
    writeText(still, "an older still");
    // Readable and searchable by everyone, writable by no one.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const std::optional<bool> written = writeStillWithoutRoot(still.c_str());
    // nullopt means the write was never tried under the right conditions, which is neither a pass
    // nor a failure.
    if (!written) GTEST_SKIP() << "could not give up root for the write";
    EXPECT_FALSE(*written);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"dump.raw"});
    const std::vector<uint8_t> kept = readBytes(still);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older still");
}

TEST(StillFileSystem, FailsCleanlyWhereNothingCanBeCreated)
{
    // Not even root may create files here.
    EXPECT_FALSE(writeStillFile("/proc/self/dump.raw"));
}

// The still on the crew is the still of one thread, bit for bit: the water's mirrors and the ring
// stack's turned groups, in scenes whose active lists hides and shows have reordered.
TEST(StillCrew, RendersTheSamePictureAsOneThread)
{
    static Scene scene;
    setupScene(scene);
    Film film{scene};
    startFilm(film);
    static uint32_t alone[kStillPixels];
    // Kept outside the loop so that the second round plays on from the first instead of starting
    // the film again.
    int32_t clock = 0;
    for (int32_t wanted : {300000, 545000}) {
        // The first round's last step is at 298000. The second goes on from 300000 and ends at
        // 544000, because 546000 would pass the wanted 545000.
        for (; clock < wanted; clock += 2000) advanceFilm(film, clock);  // 4 frames a second
        SCOPED_TRACE(testing::Message() << "clock " << film.clock);
        // In the second round the crew from the first is still running, and the reference picture
        // has to be drawn without it.
        stopStillCrew();
        renderStill(scene);
        // renderStill always writes into StillBuffer, so the reference must be copied out before
        // the second rendering.
        std::copy(std::begin(StillBuffer), std::end(StillBuffer), std::begin(alone));
        // With fewer than three started the comparison would not test what it claims, hence the
        // ASSERT.
        ASSERT_EQ(startStillCrew(3), 3);
        // Cleared so that the reference pixels left in the buffer cannot pass for the crew's work.
        std::fill(std::begin(StillBuffer), std::end(StillBuffer), 0u);
        renderStill(scene);
        EXPECT_TRUE(std::equal(std::begin(StillBuffer), std::end(StillBuffer), std::begin(alone)));
    }
    // Stopped before the scene is released, so that no crew is left running while its objects go.
    stopStillCrew();
    scene.release();
}

}  // namespace
