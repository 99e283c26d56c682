// The film pinned bit for bit: vantrel-render's --shades and --state outputs of the whole film at
// 30 frames per second, compared with SHA-256 digests computed outside this code base. A compiler,
// a flag or a change anywhere that moves one bit of one frame fails here and names the ten
// seconds of the film that moved first. Runs the built program from VANTREL_BIN_DIR.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/program_run.h"
#include "tests/scratch_folder.h"
#include "tests/sha256.h"

namespace {

constexpr int kFps = 30;
constexpr int kFrames = 2995;
constexpr int kFramesPerRun = 300;  // ten seconds at 30 frames per second
constexpr int kRuns = (kFrames + kFramesPerRun - 1) / kFramesPerRun;
constexpr size_t kShadeRecordBytes = 4 + 80 * 50 * 4;  // int32 clock, then 4000 uint32 words

struct Pin {
    const char* whole;
    const char* runs[kRuns];  // frames 300 r .. 300 r + 299, as written
};

// Computed independently of this code base.
const Pin kShades = {
    "d5068b5b1601893e294a6d6cd523d443d7bcb48516d8f6c3b9af503b984ba5cd",
    {"dd2dae342fd5387597f9ea356719e3df5783ea28e9126153fc26a740ef8d4244",
     "c02d966c594d792647b304ae9345044ccb49a047d41ec6be8c17e6c7d8420198",
     "358a5817fc15fe01a285b80fc250c06bde82e32de7fbf4e9bc4ec9c1d6999b3e",
     "fabfcb6c3e2a6353c8bd54ff2fcbf6e5f979056c1c7d69356e93b6d00cad0415",
     "578ce795c1f6df1920153dfc4ced6206ee9e9ed96bc80d05a17b21e569eb0c49",
     "95150e7c4828c78bd3b5dd917ea477a7aeff53c951dff94e3f59c824cd0bdc48",
     "474589d4a262a02f9f9a6191f4541e5ebc80717b7622028631a67f6748717aea",
     "a2f374ea9d801a3b5bec1f82acbc0ddee94c9801c01d7d76800ce806739ea21f",
     "8498e8e596c30efaa554451343be858d3273193f64ff2fc5d601f29d5422ee0f",
     "e0a72555bd3505d3dc540203a375e78a4fc93538cf29497f561a9bdba28d668f"}};

// The whole digest computed independently of this code base; the runs of 300 lines taken from
// the output that matches it, so that a change can be placed in the film.
const Pin kState = {
    "6775003a490a7943715d41ddc1b03ccd810c3bcf57a83220c93d3eca2917ae72",
    {"ff0a268df3d67abdab42ed6b2ef57413d41f01147c06be313743c69167a8f60f",
     "53fe23a47a1f896816b056bc36b985ae247718b61d172fa771ac6485bd7d8896",
     "e3b56e1ce89ec613c45927cc49b19353ac2b510bd719440dbc2c7a424686953a",
     "c292a972fe6c77724cdfa476d61d722d91938fc754315fc1c5aecdc3874c6ab6",
     "1fb3da72259979e69feec9025184ab224cd3b8a320d822f8226f2a522529b25f",
     "fea78b8d2b4bda2f1b48b5b920cf1bc7fd8107e96c0d53adf445be2f803cf9d1",
     "121ad4178af5fc1432da1c725437483d13a4edcfa6318a4cc6447c35cabd332d",
     "2d7e715ced465bf29f3d043dac3029c06ac306cb900906ad0b7b32a33f4a8a4e",
     "586c96b5cf1cabbf4897a3690675ea0d01535ce0578487b39dbba7c59366b299",
     "4044a5884396d09f33c4fda618ce1ff0d4853e25853ce1f59e24607adfe5538d"}};

// The digests of one output: the whole and each run of 300 frames.
struct Digests {
    std::string whole;
    std::vector<std::string> runs;
    int frames = 0;
};

// The clock of frame k, as the film's schedule places it.
int32_t frameClock(int frame) { return int32_t((int64_t{frame} * 1000 / kFps) * 25 / 3); }

// Where run r lies in the film, for a message.
std::string describeRun(int run)
{
    const int first = run * kFramesPerRun;
    const int last = std::min(first + kFramesPerRun, kFrames) - 1;
    return "frames " + std::to_string(first) + "-" + std::to_string(last) + " (seconds " +
           std::to_string(first / kFps) + " to " + std::to_string((last + 1) / kFps) + ", first clock " +
           std::to_string(frameClock(first)) + ")";
}

// Compares the digests with the pin: on a difference, the message names the first run that moved
// and every other one.
::testing::AssertionResult matchesPin(const Digests& got, const Pin& pin)
{
    std::string moved;
    int firstMoved = -1;
    for (int r = 0; r < kRuns; ++r) {
        const bool same = r < int(got.runs.size()) && got.runs[r] == pin.runs[r];
        if (same) continue;
        if (firstMoved < 0) firstMoved = r;
        moved += "\n  " + describeRun(r) + ": " + (r < int(got.runs.size()) ? got.runs[r] : "missing");
    }
    if (firstMoved < 0 && got.whole == pin.whole && got.frames == kFrames) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the film moved";
    if (firstMoved >= 0) failure << " first in the ten seconds of " << describeRun(firstMoved);
    failure << "; " << got.frames << " frames (want " << kFrames << "), whole digest " << got.whole
            << " (want " << pin.whole << ")";
    if (!moved.empty()) failure << "; runs that differ:" << moved;
    return failure;
}

// A folder of its own for the program's outputs, removed at the end.
class GoldenFilm : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

    // Runs vantrel-render --fps 30 with option into the folder; the output's path on success.
    ::testing::AssertionResult render(const std::string& option)
    {
        outputPath = (scratch.path / ("film" + option.substr(1))).string();
        const ProgramResult result = runProgram({{"--fps", std::to_string(kFps), option, outputPath}});
        if (result.exited(0)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "vantrel-render " << option << ": wait status " << result.status
                                             << ", standard error:\n" << result.err;
    }

    ScratchFolder scratch{"vantrel-golden-"};
    std::string outputPath;
};

TEST_F(GoldenFilm, ShadesAtThirtyFramesPerSecond)
{
    ASSERT_TRUE(render("--shades"));
    std::ifstream in(outputPath, std::ios::binary);
    Digests got;
    Sha256 whole, run;
    std::vector<char> record(kShadeRecordBytes);
    while (in.read(record.data(), std::streamsize(record.size()))) {
        whole.update(record.data(), record.size());
        run.update(record.data(), record.size());
        if (++got.frames % kFramesPerRun == 0) got.runs.push_back(std::exchange(run, Sha256()).hexDigest());
    }
    EXPECT_EQ(in.gcount(), 0) << "the file ends inside a frame record";
    whole.update(record.data(), size_t(in.gcount()));
    if (got.frames % kFramesPerRun != 0) got.runs.push_back(run.hexDigest());
    got.whole = whole.hexDigest();
    EXPECT_TRUE(matchesPin(got, kShades));
}

TEST_F(GoldenFilm, StateAtThirtyFramesPerSecond)
{
    ASSERT_TRUE(render("--state"));
    std::ifstream in(outputPath, std::ios::binary);
    Digests got;
    Sha256 whole, run;
    std::string line;
    while (std::getline(in, line)) {
        if (!in.eof()) line += '\n';  // a last line without its newline is hashed as written
        whole.update(line.data(), line.size());
        run.update(line.data(), line.size());
        if (++got.frames % kFramesPerRun == 0) got.runs.push_back(std::exchange(run, Sha256()).hexDigest());
    }
    if (got.frames % kFramesPerRun != 0) got.runs.push_back(run.hexDigest());
    got.whole = whole.hexDigest();
    EXPECT_TRUE(matchesPin(got, kState));
}

}  // namespace
