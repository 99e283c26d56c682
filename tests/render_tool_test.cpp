// vantrel-render as a user runs it: bad command lines, the frame schedule and the layout of every
// output file. Runs the built program from VANTREL_BIN_DIR.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"

namespace {

// The clock of frame k at fps, as the demo's clock would read it.
int32_t frameClock(int64_t k, int32_t fps) { return int32_t((k * 1000 / fps) * 25 / 3); }

// Frame numbers of the schedule that are output for [from, to) and every.
std::vector<int64_t> outputFrames(int32_t fps, int32_t from, int32_t to, int32_t every)
{
    std::vector<int64_t> frames;
    for (int64_t k = 0; frameClock(k, fps) < 831750; ++k) {
        int32_t clock = frameClock(k, fps);
        if (clock >= from && clock < to && k % every == 0) frames.push_back(k);
    }
    return frames;
}

uint32_t le32(const std::string& bytes, size_t at)
{
    auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

uint32_t be32(const std::string& bytes, size_t at)
{
    auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

uint32_t crc32Of(const std::string& bytes, size_t at, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = at; i < at + size; ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Checks the PNG signature, every chunk's CRC, the IHDR size and colour type, IDAT and IEND.
void expectValidPng(const std::string& path, uint32_t width, uint32_t height, uint8_t colourType)
{
    SCOPED_TRACE(path);
    std::string png = readText(path);
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    size_t at = 8;
    std::vector<std::string> types;
    while (at + 12 <= png.size()) {
        uint32_t length = be32(png, at);
        ASSERT_LE(at + 12 + length, png.size());
        std::string type = png.substr(at + 4, 4);
        EXPECT_EQ(be32(png, at + 8 + length), crc32Of(png, at + 4, 4 + length)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(length, 13u);
            EXPECT_EQ(be32(png, at + 8), width);
            EXPECT_EQ(be32(png, at + 12), height);
            EXPECT_EQ(uint8_t(png[at + 16]), 8);
            EXPECT_EQ(uint8_t(png[at + 17]), colourType);
        }
        types.push_back(type);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_NE(std::find(types.begin(), types.end(), "IDAT"), types.end());
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

    std::string inFolder(const std::string& name) const { return folder + "/" + name; }

    static ProgramResult run(const std::vector<std::string>& arguments) { return runProgram({arguments}); }

    ScratchFolder scratch{"vantrel-render-test-"};
    const std::string folder = scratch.path.string();
};

TEST_F(RenderTool, BadUsageFailsWithAMessageAndLeavesNoFile)
{
    const std::string state = inFolder("state.jsonl");
    const std::string missingFolder = inFolder("no/such/folder/out.bin");
    const std::vector<std::vector<std::string>> cases = {
        {},                                              // nothing asked for
        {"--bogus", "--state", state},                   // unknown option
        {"-x", "--state", state},
        {"stray", "--state", state},                     // a word that is no option
        {"--state"},                                     // missing argument
        {"--still", "1000"},                             // --still takes two
        {"--bench=yes"},                                 // a switch takes no value
        {"--fps", "0", "--state", state},                // out of range
        {"--fps", "1001", "--state", state},
        {"--fps", "sixty", "--state", state},            // not a number
        {"--fps=", "--state", state},
        {"--from", "-1", "--state", state},              // negative clock
        {"--to", "12x", "--state", state},
        {"--from", "99999999999", "--state", state},     // overflow
        {"--every", "0", "--state", state},
        {"--from", "5000", "--to", "5000", "--state", state},  // empty range
        {"--from", "831700", "--state", state},          // after the last frame
        {"--still", "831749", inFolder("late.raw")},
        {"--png", inFolder("%s.png"), "--to", "10"},     // only number fields
        {"--png", inFolder("%d-%d.png"), "--to", "10"},
        {"--state", missingFolder},                      // output cannot be created
        {"--state", state, "--shades", missingFolder},   // ... and the first one must not stay
        {"--state", state, "--png", inFolder("none/%03d.png"), "--to", "10"},
        {"--state", state, "--wav", missingFolder},
        {"--state", state, "--cells", inFolder("cells.bin"), "--overlay", inFolder("missing.dat"), "--to", "10"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& word : arguments) shown += word + " ";
        SCOPED_TRACE(shown);
        ProgramResult result = run(arguments);
        EXPECT_NE(result.exitCode(), 0);
        EXPECT_NE(result.err.find("vantrel-render: "), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_TRUE(scratch.names().empty()) << scratch.names().front();
    }
}

TEST_F(RenderTool, HelpAndVersionGoToStandardOutput)
{
    for (const char* option : {"--help", "--version"}) {
        ProgramResult result = run({option});
        EXPECT_EQ(result.exitCode(), 0) << option;
        EXPECT_NE(result.out.find("vantrel-render"), std::string::npos) << option;
        EXPECT_TRUE(result.err.empty()) << option;
    }
}

// One JSON line per output frame, its keys in the agreed order, the clocks of the schedule.
TEST_F(RenderTool, StateHasOneLinePerOutputFrame)
{
    const std::string state = inFolder("state.jsonl");
    ASSERT_EQ(run({"--state", state, "--from=23900", "--to", "24300", "--every", "2", "--fps", "50"}).exitCode(), 0);
    std::vector<int64_t> frames = outputFrames(50, 23900, 24300, 2);
    ASSERT_FALSE(frames.empty());

    std::istringstream lines(readText(state));
    std::string line;
    size_t n = 0;
    const char* keys[] = {"\"clock\":", "\"T\":",          "\"flash\":",      "\"wobble\":",
                          "\"camera\":", "\"angles\":",    "\"fov\":",        "\"lightCount\":",
                          "\"lights\":", "\"active\":"};
    while (std::getline(lines, line)) {
        ASSERT_LT(n, frames.size());
        int32_t clock = frameClock(frames[n], 50);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        size_t at = 0;
        for (const char* key : keys) {
            size_t found = line.find(key, at);
            ASSERT_NE(found, std::string::npos) << key;
            at = found;
        }
        EXPECT_EQ(line.rfind("{\"clock\":" + std::to_string(clock) + ",\"T\":" + std::to_string(clock + 16) + ",", 0),
                  0u);
        // The first beat window opens at script time 24000.
        bool flashes = clock + 16 >= 24000;
        EXPECT_NE(line.find(flashes ? "\"flash\":1" : "\"flash\":0"), std::string::npos);
        ++n;
    }
    EXPECT_EQ(n, frames.size());
}

// A slow frame rate jumps over show and hide windows; the catch-up must leave the same objects
// active as a fast one does. (Values that a script last wrote inside a window may differ: they
// are those of the last frame that fell inside it.)
TEST_F(RenderTool, LowFrameRateShowsTheSameObjects)
{
    auto activeList = [](const std::string& line) { return line.substr(line.find("\"active\":")); };
    const std::string slow = inFolder("slow.jsonl"), fast = inFolder("fast.jsonl");
    // Frame clocks at 1 fps and at 60 fps alike: 250000 (tube scene), 500000 (water sinking),
    // 825000 (finale).
    for (const char* clock : {"250000", "500000", "825000"}) {
        SCOPED_TRACE(clock);
        std::string to = std::to_string(std::stoi(clock) + 1);
        ASSERT_EQ(run({"--state", slow, "--fps", "1", "--from", clock, "--to", to}).exitCode(), 0);
        ASSERT_EQ(run({"--state", fast, "--fps", "60", "--from", clock, "--to", to}).exitCode(), 0);
        std::string slowLine = readText(slow), fastLine = readText(fast);
        ASSERT_EQ(slowLine.rfind(std::string("{\"clock\":") + clock + ",", 0), 0u) << slowLine;
        ASSERT_EQ(fastLine.rfind(std::string("{\"clock\":") + clock + ",", 0), 0u) << fastLine;
        EXPECT_EQ(activeList(slowLine), activeList(fastLine));
    }
}

TEST_F(RenderTool, ShadesAndCellsHoldAClockAnd4000WordsPerFrame)
{
    const std::string shades = inFolder("shades.bin"), cells = inFolder("cells.bin");
    ASSERT_EQ(run({"--shades", shades, "--cells", cells, "--from", "300000", "--to", "301000", "--every", "5"}).exitCode(), 0);
    std::vector<int64_t> frames = outputFrames(60, 300000, 301000, 5);
    ASSERT_FALSE(frames.empty());
    const size_t record = 4 + 4000 * 4;
    std::string shadeBytes = readText(shades), cellBytes = readText(cells);
    ASSERT_EQ(shadeBytes.size(), frames.size() * record);
    ASSERT_EQ(cellBytes.size(), frames.size() * record);
    for (size_t n = 0; n < frames.size(); ++n) {
        size_t at = n * record;
        EXPECT_EQ(int32_t(le32(shadeBytes, at)), frameClock(frames[n], 60));
        EXPECT_EQ(le32(cellBytes, at), le32(shadeBytes, at));
        for (size_t i = 0; i < 4000; ++i) {
            uint32_t shade = le32(shadeBytes, at + 4 + i * 4);
            ASSERT_LE(shade >> 3, 960u) << "frame " << n << " cell " << i;
            uint32_t cell = le32(cellBytes, at + 4 + i * 4);
            uint32_t character = cell & 0xFFFF;
            ASSERT_TRUE(character == 32 || (character >= 176 && character <= 178)) << character;
            ASSERT_EQ(cell >> 24, 0u);
        }
    }
}

// Only written frames are rendered; --bench renders every one. Both must give the same pictures.
TEST_F(RenderTool, UnrenderedFramesDoNotChangeTheRenderedOnes)
{
    const std::string sparse = inFolder("sparse.bin"), dense = inFolder("dense.bin");
    const std::vector<std::string> range = {"--from", "297000", "--to", "299000", "--every", "4"};
    std::vector<std::string> sparseRun = {"--shades", sparse}, denseRun = {"--shades", dense, "--bench"};
    sparseRun.insert(sparseRun.end(), range.begin(), range.end());
    denseRun.insert(denseRun.end(), range.begin(), range.end());
    ASSERT_EQ(run(sparseRun).exitCode(), 0);
    ProgramResult bench = run(denseRun);
    ASSERT_EQ(bench.exitCode(), 0);
    EXPECT_NE(bench.out.find("frames per second"), std::string::npos) << bench.out;
    std::string sparseBytes = readText(sparse);
    EXPECT_FALSE(sparseBytes.empty());
    EXPECT_TRUE(sparseBytes == readText(dense));
}

TEST_F(RenderTool, PngSequenceIsNumberedFromZero)
{
    ASSERT_EQ(run({"--png", inFolder("frame-%03d.png"), "--from", "100000", "--to", "100300"}).exitCode(), 0);
    size_t count = outputFrames(60, 100000, 100300, 1).size();
    ASSERT_GT(count, 1u);
    EXPECT_EQ(scratch.names().size(), count);
    for (size_t n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03zu.png", n);
        expectValidPng(inFolder(name), 640, 400, 3);
    }
}

TEST_F(RenderTool, StillIsRawBytesOrAPng)
{
    const std::string raw = inFolder("dump.raw"), png = inFolder("still.PNG");
    ASSERT_EQ(run({"--still", "20000", raw}).exitCode(), 0);
    EXPECT_EQ(readText(raw).size(), 2359296u);
    ASSERT_EQ(run({"--still=20000", png}).exitCode(), 0);
    expectValidPng(png, 1024, 768, 2);
    EXPECT_EQ(scratch.names().size(), 2u);
}

TEST_F(RenderTool, WavIsSixteenBitStereoAt44100)
{
    const std::string wav = inFolder("soundtrack.wav");
    ProgramResult result = run({"--wav", wav});
    if (result.exitCode() != 0 && result.err.find("no soundtrack") != std::string::npos)
        GTEST_SKIP() << "built without the music library";
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    std::string bytes = readText(wav);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    ASSERT_EQ(bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(le32(bytes, 20) & 0xFFFF, 1u);            // PCM
    EXPECT_EQ(le32(bytes, 20) >> 16, 2u);               // channels
    EXPECT_EQ(le32(bytes, 24), 44100u);                 // sample rate
    EXPECT_EQ(le32(bytes, 32) >> 16, 16u);              // bits per sample
    EXPECT_EQ(scratch.names().size(), 1u);
}

// Every output is the same for one thread and for several, even and odd: frames of the tubes and
// of the ring stack, every fourth one cut out, and the still.
TEST_F(RenderTool, EveryThreadCountWritesTheSameBytes)
{
    std::string first;
    for (const char* threads : {"1", "2", "5"}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const std::string shades = inFolder(std::string("shades-") + threads), cells = inFolder(std::string("cells-") + threads),
                          state = inFolder(std::string("state-") + threads), still = inFolder(std::string("still-") + threads);
        ASSERT_EQ(run({"--threads", threads, "--from", "150000", "--to", "546000", "--fps", "4", "--every", "4",
                       "--shades", shades, "--cells", cells, "--state", state, "--still", "541000", still})
                      .exitCode(),
                  0);
        const std::string all = readText(shades) + readText(cells) + readText(state) + readText(still);
        EXPECT_GT(readText(shades).size(), 10u * (4 + 16000));
        if (first.empty()) first = all;
        else EXPECT_TRUE(all == first);
    }
    EXPECT_EQ(run({"--threads", "0", "--bench"}).exitCode(), 2) << "at least one thread";
}

// An overlay file without a single pixel byte is as good as none: the run goes on with a warning.
TEST_F(RenderTool, AnOverlayWithoutPixelsIsWarnedAbout)
{
    const struct {
        const char* name;
        size_t bytes;
        bool warned;
    } cases[] = {{"empty", 0, true}, {"cut off in its header", 1000, true}, {"ends where its pixels begin", 1078, true},
                 {"one pixel byte", 1079, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string overlay = inFolder("overlay.dat");
        std::FILE* file = std::fopen(overlay.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string bytes(c.bytes, '\x01');
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        ProgramResult result = run({"--cells", inFolder("cells.bin"), "--overlay", overlay, "--to", "10"});
        EXPECT_EQ(result.exitCode(), 0) << result.err;
        EXPECT_EQ(result.err.find("vantrel-render: warning: the overlay picture " + overlay + " holds no pixels") !=
                      std::string::npos,
                  c.warned)
            << result.err;
    }
}

}  // namespace
