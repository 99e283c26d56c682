// The rules every output of vantrel-render keeps, whatever its kind: no two on one file (refused
// before anything starts), the range followed by the sound too, a removed folder reported while
// the run goes on. Runs the built program from VANTREL_BIN_DIR.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class RenderOutputRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        fs::create_directory(out);
        // A stand-in ffmpeg that leaves a mark: a refused run must never start one.
        fs::create_directory(scratch.path / "bin");
        std::ofstream(scratch.path / "bin" / "ffmpeg") << "#!/bin/sh\ntouch '" << marker.string() << "'\nexit 1\n";
        fs::permissions(scratch.path / "bin" / "ffmpeg", fs::perms::owner_all);
    }
    ProgramResult run(std::vector<std::string> arguments)
    {
        ProgramLaunch launch{std::move(arguments)};
        launch.environment = {{"PATH", (scratch.path / "bin").string() + ":/usr/bin:/bin"}};
        return runProgram(launch);
    }
    std::vector<std::string> outNames() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(out)) found.push_back(entry.path().filename().string());
        return found;
    }
    std::string in(const std::string& name) const { return (out / name).string(); }

    ScratchFolder scratch{"render_output_rules_"};
    const fs::path out = scratch.path / "out";
    const fs::path marker = scratch.path / "ffmpeg-started";
};

TEST_F(RenderOutputRules, EveryPairOfOutputsOnOneFileIsRefusedBeforeAnythingStarts)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;  // the whole line on standard error
    };
    const std::string pictures = in("p%d"), same = " are the same file\n";
    const Case cases[] = {
        {{"--asciicast", in("p0.png"), "--png", pictures + ".png"},
         "--asciicast " + in("p0.png") + " and the --png picture " + in("p0.png") + same},
        {{"--video", in("p1.mkv"), "--png", pictures + ".mkv"},
         "--video " + in("p1.mkv") + " and the --png picture " + in("p1.mkv") + same},
        {{"--gif", in("p2.gif"), "--png", pictures + ".gif"},
         "--gif " + in("p2.gif") + " and the --png picture " + in("p2.gif") + same},
        {{"--video", in("a.mp4"), "--wav", in("a.mp4")}, "--wav " + in("a.mp4") + " and --video " + in("a.mp4") + same},
        {{"--still", "100", in("p1.png"), "--png", pictures + ".png"},
         "--still " + in("p1.png") + " and the --png picture " + in("p1.png") + same},
        {{"--wav", in("p2.wav"), "--png", pictures + ".wav"},
         "--wav " + in("p2.wav") + " and the --png picture " + in("p2.wav") + same},
        {{"--state", in("p1"), "--png", pictures}, "--state " + in("p1") + " and the --png picture " + in("p1") + same},
        {{"--shades", in("p2"), "--png", pictures}, "--shades " + in("p2") + " and the --png picture " + in("p2") + same},
        {{"--cells", in("./p0"), "--png", pictures},
         "--cells " + in("./p0") + " and the --png picture " + in("p0") + same},
        {{"--gif", in("x.gif"), "--asciicast", in("x.gif")},
         "--gif " + in("x.gif") + " and --asciicast " + in("x.gif") + same},
        {{"--video", in("v.mkv"), "--asciicast", in("v.mkv")},
         "--video " + in("v.mkv") + " and --asciicast " + in("v.mkv") + same},
        {{"--state", in("link"), "--png", pictures}, "--state " + in("link") + " and the --png picture " + in("p2") + same},
    };
    fs::create_symlink("p2", out / "link");  // a link to a picture not yet written
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--fps", "1", "--to", "3s", "--quiet"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const ProgramResult result = run(arguments);
        EXPECT_TRUE(result.exited(1)) << result.err;
        EXPECT_EQ(result.err, "vantrel-render: " + c.message);
        EXPECT_EQ(outNames(), std::vector<std::string>{"link"});
        EXPECT_FALSE(fs::exists(marker));
        fs::remove(marker);
    }
    // Pictures past the range are no clash: three pictures at 1 fps in the first 3 s.
    fs::remove(out / "link");
    const ProgramResult apart = run({"--fps", "1", "--to", "3s", "--quiet", "--state", in("p3"), "--png", pictures});
    EXPECT_TRUE(apart.exited(0)) << apart.err;
    EXPECT_EQ(outNames().size(), 4u);
}

// The 44-byte header's data size and the samples after it.
std::string wavSamples(const std::string& wav)
{
    EXPECT_GE(wav.size(), 44u);
    return wav.size() < 44 ? std::string() : wav.substr(44);
}

TEST_F(RenderOutputRules, TheSoundFollowsTheRangeAndItsParts)
{
    ASSERT_TRUE(run({"--wav", in("song.wav")}).exited(0));
    const std::string song = wavSamples(readText(out / "song.wav"));
    // 10 fps from 2 s to 3.5 s: frames 20 .. 34, samples 20 * 4410 to 35 * 4410.
    const std::vector<std::string> range = {"--fps", "10", "--from", "2s", "--to", "3.5s"};
    std::vector<std::string> whole = range, first = range, second = range;
    whole.insert(whole.end(), {"--wav", in("range.wav")});
    first.insert(first.end(), {"--wav", in("part1.wav"), "--segment", "1/2"});
    second.insert(second.end(), {"--wav", in("part2.wav"), "--segment", "2/2"});
    for (const auto& arguments : {whole, first, second}) ASSERT_TRUE(run(arguments).exited(0));
    const std::string clip = wavSamples(readText(out / "range.wav"));
    ASSERT_EQ(clip.size(), 15u * 4410 * 4);
    EXPECT_TRUE(clip == song.substr(20 * 4410 * 4, clip.size()));
    const std::string parts = wavSamples(readText(out / "part1.wav")) + wavSamples(readText(out / "part2.wav"));
    EXPECT_TRUE(parts == clip);
    const std::string header = readText(out / "range.wav").substr(40, 4);
    EXPECT_EQ(uint8_t(header[0]) | uint8_t(header[1]) << 8 | uint8_t(header[2]) << 16, int(clip.size()));
}

// The state goes to a FIFO that this test reads, so it knows the run is under way; the shades'
// folder is removed after the first line. The run must stop long before the film's 5990 frames.
TEST_F(RenderOutputRules, AFolderRemovedDuringTheRunIsReportedAtTheNextFrame)
{
    const fs::path fifo = scratch.path / "state.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(out / "gone");
    size_t lines = 0;
    std::thread reader([&] {
        std::ifstream state(fifo);
        std::string line;
        if (!std::getline(state, line)) return;
        fs::remove_all(out / "gone");
        for (lines = 1; std::getline(state, line);) ++lines;
    });
    const ProgramResult result = run({"--quiet", "--threads", "2", "--state", fifo.string(), "--shades", in("gone/s.bin")});
    reader.join();
    EXPECT_TRUE(result.exited(1));
    EXPECT_EQ(result.err, "vantrel-render: cannot write " + in("gone/s.bin") + ": its folder has been removed\n");
    // At most the FIFO's buffer ahead of the reader (64 KiB, some 150 lines) and one frame more.
    EXPECT_LT(lines, 1000u);
}

}  // namespace
