// Sharing the film: typed times, the progress line, asciicasts, videos and GIFs through ffmpeg,
// and segments of the schedule. The outputs are checked against the --cells and --png frames of
// the same run, and videos are decoded back with ffmpeg (a test dependency, installed by ./test).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cells/console_palette.h"
#include "console/cp437.h"
#include "render/film_time.h"
#include "render/progress_line.h"
#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"
#include "tests/video_decode.h"
#include "tests/vt_screen.h"

namespace {

constexpr int kFrameBytes = 4 + 4000 * 4;  // a --cells record: clock, 80 x 50 cells

uint32_t le32(const std::string& bytes, size_t at)
{
    auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

struct CastEvent {
    double time;
    std::string text;
};

// The header line and the events of an asciicast ([time, "o", "text"] lines).
bool parseCast(const std::string& cast, std::string& header, std::vector<CastEvent>& events)
{
    std::istringstream lines(cast);
    if (!std::getline(lines, header)) return false;
    std::string line;
    while (std::getline(lines, line)) {
        CastEvent event;
        size_t comma = line.find(',');
        if (line.empty() || line[0] != '[' || comma == std::string::npos) return false;
        event.time = std::atof(line.c_str() + 1);
        size_t open = line.find("\"o\", \"", comma);
        if (open == std::string::npos || line.size() < 2 || line.compare(line.size() - 2, 2, "\"]") != 0)
            return false;
        for (size_t i = open + 6; i < line.size() - 2; ++i) {
            if (line[i] != '\\') {
                event.text += line[i];
                continue;
            }
            char kind = line[++i];
            if (kind == 'u') {
                event.text += char(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                event.text += kind == 'n' ? '\n' : kind;
            }
        }
        events.push_back(event);
    }
    return true;
}

char32_t decodeUtf8(const char* bytes, uint8_t length)
{
    const auto b = [&](int i) { return char32_t(uint8_t(bytes[i])); };
    if (length == 1) return b(0);
    if (length == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

// The colour an emulated terminal holds for console colour c.
int64_t terminalColour(uint32_t c, bool trueColour)
{
    if (trueColour) return 0x1000000 | consolePalette[c];
    const uint32_t sgr = (c & 2) | (c & 1) << 2 | (c & 4) >> 2;
    return (c & 8) + sgr;
}

// Whether the screen shows the 80 x 50 cells of a --cells record.
::testing::AssertionResult screenShows(const VtScreen& screen, const std::string& cells, size_t record, bool trueColour)
{
    for (int i = 0; i < 4000; ++i) {
        const uint32_t cell = le32(cells, record * kFrameBytes + 4 + 4 * i);
        uint8_t length = 0;
        const char* glyph = cp437Utf8(uint8_t(cell), length);
        const VtCell& shown = screen.at(i / 80, i % 80);
        const bool blank = uint8_t(cell) == ' ' || uint8_t(cell) == 0;
        if (shown.ch != decodeUtf8(glyph, length) || shown.bg != terminalColour((cell >> 20) & 15, trueColour) ||
            (!blank && shown.fg != terminalColour((cell >> 16) & 15, trueColour)))
            return ::testing::AssertionFailure() << "frame " << record << " differs at row " << i / 80 << " column "
                                                 << i % 80;
    }
    return ::testing::AssertionSuccess();
}

class FilmShare : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

    std::string inFolder(const std::string& name) const { return folder + "/" + name; }

    // Runs vantrel-render with arguments and environment (NAME, value) on top of the test's; its
    // exit status, -1 when a signal ended it. With pipeInto, its standard output (a pipe) is
    // copied into that file.
    static int run(const std::vector<std::string>& arguments, std::string* err = nullptr,
                   const std::vector<std::pair<std::string, std::string>>& environment = {},
                   const std::string& pipeInto = "")
    {
        ProgramLaunch launch{arguments};
        launch.environment = environment;
        const ProgramResult result = runProgram(launch);
        if (err) *err = result.err;
        if (!pipeInto.empty()) writeText(pipeInto, result.out);
        return result.exitCode();
    }

    ScratchFolder scratch{"vantrel-share-test-"};
    const std::string folder = scratch.path.string();
};

TEST(FilmTime, ReadsTicksSecondsAndMinutes)
{
    struct Case {
        const char* text;
        int32_t clock;  // -1: refused
    };
    const Case cases[] = {
        {"0", 0},          {"24000", 24000},   {"+7", 7},           {"2147483647", 2147483647},
        {"12.5s", 104166}, {"0s", 0},          {"0.001s", 8},       {"0.0019s", 8},  // whole milliseconds
        {"99.8s", 831666}, {"1:00", 500000},   {"1:05.25", 543750}, {"0:02.88s", -1},
        {"01:39.84", 832000}, {"0:59.999", 499991},
        {"", -1},          {"s", -1},          {"-5", -1},          {"-1s", -1},     {"1.s", -1},
        {".5s", -1},       {"1:60", -1},       {"1:", -1},          {":30", -1},     {"1:2:3", -1},
        {"12x", -1},       {"1e3s", -1},       {"2147483648", -1},  {"300000s", -1}, {"99999:00", -1},
        {"12.5 s", -1},    {"0x10", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t clock = -1;
        std::string problem;
        EXPECT_EQ(parseFilmTime(c.text, clock, problem), c.clock >= 0) << problem;
        if (c.clock >= 0) EXPECT_EQ(clock, c.clock);
        else EXPECT_NE(problem.find(std::string("'") + c.text + "'"), std::string::npos) << problem;
    }
}

TEST(ProgressLine, SaysFramesSpeedAndTimeLeft)
{
    char text[128];
    formatProgress(text, sizeof text, 0, 2995, 0.0);
    EXPECT_STREQ(text, "frame 0/2995 (0%)");
    formatProgress(text, sizeof text, 300, 2995, 5.0);
    EXPECT_STREQ(text, "frame 300/2995 (10%), 60.0 frames/s, 0:45 left");
    formatProgress(text, sizeof text, 2995, 2995, 125.0);
    EXPECT_STREQ(text, "frame 2995/2995 (100%), 24.0 frames/s, 2:05 in all");
}

// On a terminal the line is drawn over itself and ends with the final count; into a file, or
// with --quiet, nothing at all is written.
TEST_F(FilmShare, ProgressOnlyOnATerminal)
{
    const std::string cells = inFolder("c.cells");
    std::string err;
    ASSERT_EQ(run({"--cells", cells, "--to", "2s"}, &err), 0) << err;
    EXPECT_EQ(err, "");

    for (bool quiet : {false, true}) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(slave, STDERR_FILENO);
            close(master);
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            const std::string program = std::string(VANTREL_BIN_DIR) + "/vantrel-render";
            if (quiet)
                execl(program.c_str(), program.c_str(), "--cells", cells.c_str(), "--to", "2s", "--quiet", nullptr);
            else
                execl(program.c_str(), program.c_str(), "--cells", cells.c_str(), "--to", "2s", nullptr);
            _exit(127);
        }
        close(slave);
        std::string shown;
        char buffer[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) break;
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // EIO once the child has closed the terminal
            shown.append(buffer, size_t(n));
        }
        close(master);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
        if (quiet) {
            EXPECT_EQ(shown, "");
        } else {
            // The last state drawn is the final count, then the line stays (a terminal shows \n as \r\n).
            const size_t last = shown.rfind("\rframe ");
            ASSERT_NE(last, std::string::npos) << shown;
            EXPECT_EQ(shown.compare(last, 23, "\rframe 120/120 (100%), "), 0) << shown;
            EXPECT_NE(shown.find(" frames/s, ", last), std::string::npos) << shown;
            EXPECT_EQ(shown.substr(shown.size() - 12), " in all\x1b[K\r\n") << shown;
        }
    }
}

TEST_F(FilmShare, BadUsageFailsWithAMessage)
{
    const std::string cast = inFolder("a.cast");
    const std::vector<std::vector<std::string>> cases = {
        {"--video", inFolder("a.avi")},
        {"--video", inFolder("a.gif")},
        {"--gif", inFolder("a.mp4")},
        {"--look", "cells", "--video", inFolder("a.mp4")},
        {"--look", "rays", "--video", inFolder("a.mp4")},                      // no --size
        {"--look", "rays", "--size", "64x48", "--asciicast", cast},            // rays are for videos
        {"--size", "64x48", "--video", inFolder("a.mp4")},                     // --size without rays
        {"--look", "rays", "--size", "64x", "--video", inFolder("a.mp4")},
        {"--look", "rays", "--size", "64x48", "--scale", "2", "--video", inFolder("a.mp4")},
        {"--scale", "0", "--video", inFolder("a.mp4")},
        {"--scale", "9", "--video", inFolder("a.mp4")},
        {"--colours", "256", "--asciicast", cast},
        {"--segment", "0/3", "--asciicast", cast},
        {"--segment", "4/3", "--asciicast", cast},
        {"--segment", "3", "--asciicast", cast},
        {"--segment", "1/0", "--asciicast", cast},
        {"--segment", "1/9", "--asciicast", cast, "--fps", "30", "--from", "1s", "--to", "1.2s"},  // 6 frames
        {"--from", "1:75", "--asciicast", cast},
        {"--from", "2.01s", "--to", "2.02s", "--fps", "30", "--asciicast", cast},  // no frame in the range
        {"--quiet"},                                                           // nothing to do
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& word : arguments) shown += word + " ";
        SCOPED_TRACE(shown);
        std::string err;
        EXPECT_EQ(run(arguments, &err), 2);
        EXPECT_EQ(err.rfind("vantrel-render: ", 0), 0u) << err;
        EXPECT_TRUE(scratch.names().empty());
    }
}

// The asciicast replayed into a terminal emulator shows, event by event, the --cells frames of
// the same run, in 24-bit and in 16 colours, across a beat flash (every colour changes).
TEST_F(FilmShare, AsciicastReplaysAsTheCellFrames)
{
    for (bool trueColour : {true, false}) {
        SCOPED_TRACE(trueColour ? "24bit" : "16");
        const std::string cast = inFolder("a.cast"), cells = inFolder("a.cells");
        std::string err;
        ASSERT_EQ(run({"--fps", "30", "--from", "2.7s", "--to", "3.1s", "--asciicast", cast, "--cells", cells,
                       "--colours", trueColour ? "24bit" : "16"},
                      &err),
                  0)
            << err;
        std::string header;
        std::vector<CastEvent> events;
        ASSERT_TRUE(parseCast(readText(cast), header, events));
        EXPECT_EQ(header, "{\"version\": 2, \"width\": 80, \"height\": 50, \"title\": \"Vantrel\", "
                          "\"env\": {\"TERM\": \"xterm-256color\"}}");
        const std::string frames = readText(cells);
        const size_t frameCount = frames.size() / kFrameBytes;
        ASSERT_EQ(frameCount, 12u);  // frames 81 .. 92 at 30 fps
        // The set-up, one event per frame (each one changes something here), the hand-back.
        ASSERT_EQ(events.size(), frameCount + 2);
        VtScreen screen(50, 80);
        screen.feed(events[0].text);
        EXPECT_TRUE(screen.altScreen);
        for (size_t f = 0; f < frameCount; ++f) {
            // Frame k of the schedule at song millisecond k * 1000 / 30, the first one at time 0.
            EXPECT_NEAR(events[f + 1].time, double((81 + f) * 1000 / 30 - 2700) / 1000, 1e-9);
            screen.feed(events[f + 1].text);
            EXPECT_TRUE(screenShows(screen, frames, f, trueColour));
        }
        EXPECT_EQ(screen.scrolls, 0);
        screen.feed(events.back().text);
        EXPECT_FALSE(screen.altScreen);
        EXPECT_TRUE(screen.cursorVisible);
        EXPECT_NEAR(events.back().time, 0.4, 1e-9);  // one frame after the last
    }
}

// N parts joined in order are the whole output, for the frame records, the PNG numbers and the
// asciicast (its later parts start from the screen the part before leaves).
TEST_F(FilmShare, SegmentsJoinIntoTheWhole)
{
    const std::vector<std::string> range = {"--fps", "30", "--from", "2.7s", "--to", "3.5s", "--every", "2"};
    auto withRange = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), range.begin(), range.end());
        return arguments;
    };
    std::string err;
    ASSERT_EQ(run(withRange({"--asciicast", inFolder("whole.cast"), "--cells", inFolder("whole.cells"), "--png",
                             inFolder("whole-%02d.png")}),
                  &err),
              0)
        << err;
    std::string joinedCast, joinedCells;
    for (int part = 1; part <= 3; ++part) {
        const std::string k = std::to_string(part);
        ASSERT_EQ(run(withRange({"--segment", k + "/3", "--asciicast", inFolder("part" + k + ".cast"), "--cells",
                                 inFolder("part" + k + ".cells"), "--png", inFolder("part-%02d.png")}),
                      &err),
                  0)
            << err;
        joinedCast += readText(inFolder("part" + k + ".cast"));
        const std::string cells = readText(inFolder("part" + k + ".cells"));
        EXPECT_EQ(cells.size() / kFrameBytes, 4u);  // 12 frames: 4, 4, 4
        joinedCells += cells;
    }
    EXPECT_EQ(joinedCells, readText(inFolder("whole.cells")));
    EXPECT_EQ(joinedCast, readText(inFolder("whole.cast")));
    for (int n = 0; n < 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d.png", n);
        EXPECT_EQ(readText(inFolder(std::string("part-") + name)), readText(inFolder(std::string("whole-") + name)))
            << name;
    }
    EXPECT_EQ(readText(inFolder("part-12.png")), "");
}

// The console look decoded back matches the --png pictures of the same run (PSNR at least 40 dB
// in every frame); sound and picture last the same; the sound of the first beat flash starts
// within one frame of the flash's picture.
TEST_F(FilmShare, VideoMatchesThePicturesAndTheSound)
{
    REQUIRE_FFMPEG();
    const std::string video = inFolder("clip.mp4"), state = inFolder("clip.jsonl");
    std::string err;
    ASSERT_EQ(run({"--fps", "30", "--from", "2.5s", "--to", "3.2s", "--video", video, "--png",
                   inFolder("clip-%02d.png"), "--state", state},
                  &err),
              0)
        << err;
    EXPECT_EQ(probe(video, "v", "codec_name,pix_fmt,width,height"), "h264,1280,800,yuv420p");
    EXPECT_EQ(probe(video, "a", "codec_name,sample_rate"), "aac,44100");
    const int frames = 21;  // 75 .. 95
    EXPECT_NEAR(streamDuration(video, "v"), frames / 30.0, 1e-6);
    EXPECT_NEAR(streamDuration(video, "a"), frames / 30.0, 1.0 / 30);

    expectCrispPictures(video, inFolder("clip-%02d.png"), frames);

    // The flash: the first frame whose state says so; its sound: the first 5 ms whose loudness is
    // four times that of the 100 ms before.
    std::istringstream lines(readText(state));
    std::string line;
    int flashFrame = -1;
    for (int f = 0; std::getline(lines, line); ++f)
        if (flashFrame < 0 && line.find("\"flash\":1") != std::string::npos) flashFrame = f;
    ASSERT_EQ(flashFrame, 12);
    const std::vector<int16_t> sound = decodeSound(video);
    auto loudness = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = 2 * from; i < 2 * (from + count) && i < sound.size(); ++i) sum += double(sound[i]) * sound[i];
        return std::sqrt(sum / double(2 * count));
    };
    const size_t window = 220, before = 4410;
    double onset = -1;
    for (size_t at = before; at + window < sound.size() / 2; at += window / 4)
        if (loudness(at, window) > 4 * loudness(at - before, before)) {
            onset = double(at) / 44100;
            break;
        }
    EXPECT_NEAR(onset, flashFrame / 30.0, 1.0 / 30);
}

// A video of several chunks (four seconds each, encoded side by side and joined): every frame is
// there, in order and crisp, the pictures are timed exactly, and the file (MP4 and WebM) does not
// depend on the number of threads.
TEST_F(FilmShare, VideoOfSeveralChunks)
{
    REQUIRE_FFMPEG();
    std::string err;
    const std::string video = inFolder("chunks.mp4"), again = inFolder("chunks-1.mp4");
    const std::vector<std::string> clip = {"--fps", "5", "--from", "24s", "--to", "29.5s"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), clip.begin(), clip.end());
        return more;
    };
    ASSERT_EQ(run(with({"--threads", "3", "--video", video, "--png", inFolder("c-%02d.png")}), &err), 0) << err;
    ASSERT_EQ(run(with({"--threads", "1", "--video", again}), &err), 0) << err;
    EXPECT_TRUE(readText(video) == readText(again));
    // WebM (AV1 in the same chunks, Matroska's identifiers not drawn at random) too.
    for (const char* threads : {"3", "1"})
        ASSERT_EQ(run(with({"--threads", threads, "--video", inFolder(std::string("chunks-") + threads + ".webm")}), &err), 0)
            << err;
    EXPECT_TRUE(readText(inFolder("chunks-3.webm")) == readText(inFolder("chunks-1.webm")));

    // Frames 120 .. 147: chunks of 20 and 8, through the finest patterns of the film (26.2 s).
    const int frames = 28;
    EXPECT_EQ(probe(video, "v", "nb_frames"), std::to_string(frames));
    EXPECT_NEAR(streamDuration(video, "v"), frames / 5.0, 1e-6);
    EXPECT_NEAR(streamDuration(video, "a"), frames / 5.0, 1.0 / 5);
    expectCrispPictures(video, inFolder("c-%02d.png"), frames);
}

// The film's finest patterns (the tunnel at 26 s, all detail) keep 40 dB in every frame too: the
// quantiser has a ceiling where the rate control would otherwise trade them for bits.
TEST_F(FilmShare, VideoKeepsTheFinestPatterns)
{
    REQUIRE_FFMPEG();
    std::string err;
    const std::string video = inFolder("fine.mp4");
    ASSERT_EQ(run({"--fps", "30", "--from", "26s", "--to", "26.6s", "--video", video, "--png", inFolder("f-%02d.png")},
                  &err),
              0)
        << err;
    const int frames = 18;
    expectCrispPictures(video, inFolder("f-%02d.png"), frames);
}

// The other containers: their codecs, crisp full chroma at an odd scale, and a GIF whose
// pictures are exactly the --png pictures.
TEST_F(FilmShare, WebmMkvAndGif)
{
    REQUIRE_FFMPEG();
    std::string err;
    ASSERT_EQ(run({"--fps", "25", "--from", "3s", "--to", "3.2s", "--video", inFolder("a.webm"), "--png",
                   inFolder("p-%02d.png")},
                  &err),
              0)
        << err;
    EXPECT_EQ(probe(inFolder("a.webm"), "v", "codec_name,width,height"), "av1,1280,800");
    EXPECT_EQ(probe(inFolder("a.webm"), "a", "codec_name"), "opus");
    ASSERT_EQ(run({"--fps", "25", "--from", "3s", "--to", "3.2s", "--video", inFolder("a.mkv"), "--scale", "1", "--gif",
                   inFolder("a.gif")},
                  &err),
              0)
        << err;
    EXPECT_EQ(probe(inFolder("a.mkv"), "v", "codec_name,width,height,pix_fmt"), "h264,640,400,yuv444p");
    EXPECT_EQ(probe(inFolder("a.mkv"), "a", "codec_name"), "flac");
    const std::string expected = referencePictures(inFolder("p-%02d.png"), 1);
    ASSERT_EQ(expected.size(), 5u * 640 * 400 * 3);
    const std::string mkv = decodePictures(inFolder("a.mkv"));
    ASSERT_EQ(mkv.size(), expected.size());
    EXPECT_GE(psnr(mkv, expected, 0, mkv.size()), 40.0);
    const std::string gif = decodePictures(inFolder("a.gif"));
    EXPECT_TRUE(gif == expected) << "the GIF's pictures differ from the PNG pictures";
}

// The rays look at the still's size is the still, picture for picture.
TEST_F(FilmShare, RaysLookIsTheStillRenderer)
{
    REQUIRE_FFMPEG();
    std::string err;
    // The still of clock 300000 and the one frame at that clock (frame 36 at 1 frame a second).
    ASSERT_EQ(run({"--fps", "1", "--from", "300000", "--to", "300001", "--look", "rays", "--size", "1024x768",
                   "--video", inFolder("rays.mkv"), "--still", "300000", inFolder("still.png")},
                  &err),
              0)
        << err;
    EXPECT_EQ(probe(inFolder("rays.mkv"), "v", "width,height,pix_fmt"), "1024,768,yuv420p");
    const std::string still = commandOutput("ffmpeg -v error -i " + shellQuote(inFolder("still.png")) +
                                            " -f rawvideo -pix_fmt rgb24 -");
    const std::string rays = decodePictures(inFolder("rays.mkv"));
    ASSERT_EQ(still.size(), 1024u * 768 * 3);
    ASSERT_EQ(rays.size(), still.size());
    EXPECT_GE(psnr(rays, still, 0, still.size()), 35.0);
}

// The rays look rendered in rows across threads is the picture of one thread, byte for byte (a
// GIF is encoded exactly the same from the same pictures).
TEST_F(FilmShare, RaysLookIsTheSameOnEveryThreadCount)
{
    REQUIRE_FFMPEG();
    std::string err;
    for (const char* threads : {"1", "3"})
        ASSERT_EQ(run({"--fps", "25", "--from", "3s", "--to", "3.2s", "--look", "rays", "--size", "160x120",
                       "--threads", threads, "--gif", inFolder(std::string("rays-") + threads + ".gif")},
                      &err),
                  0)
            << err;
    const std::string one = readText(inFolder("rays-1.gif")), three = readText(inFolder("rays-3.gif"));
    EXPECT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == three) << "the rays look differs between 1 and 3 threads";
}

// Video parts concatenate without a gap: the joined film has every frame, and its sound lasts as
// long as its pictures.
TEST_F(FilmShare, VideoSegmentsConcatenate)
{
    REQUIRE_FFMPEG();
    std::string err, list;
    for (int part = 1; part <= 2; ++part) {
        const std::string name = inFolder("part" + std::to_string(part) + ".mp4");
        ASSERT_EQ(run({"--fps", "30", "--from", "3s", "--to", "3.4s", "--segment", std::to_string(part) + "/2",
                       "--video", name, "--scale", "1"},
                      &err),
                  0)
            << err;
        EXPECT_NEAR(streamDuration(name, "v"), 6 / 30.0, 1e-6);
        list += "file '" + name + "'\n";
    }
    std::ofstream(inFolder("list.txt")) << list;
    const std::string joined = inFolder("joined.mp4");
    ASSERT_EQ(std::system(("ffmpeg -v error -f concat -safe 0 -i " + shellQuote(inFolder("list.txt")) + " -c copy " +
                           shellQuote(joined))
                              .c_str()),
              0);
    EXPECT_EQ(probe(joined, "v", "nb_frames"), "12");
    EXPECT_NEAR(streamDuration(joined, "v"), 12 / 30.0, 1e-6);
    EXPECT_NEAR(streamDuration(joined, "a"), 12 / 30.0, 1.0 / 30);
}

// "-" is standard output, written as a stream (here a pipe): the asciicast as into a file, a
// video as Matroska; a FIFO named .mp4 gets an MP4 in fragments, which needs no seeking.
TEST_F(FilmShare, StandardOutputAndPipesTakeTheStream)
{
    REQUIRE_FFMPEG();
    const std::vector<std::string> clip = {"--fps", "30", "--from", "3s", "--to", "3.2s", "--scale", "1"};
    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), clip.begin(), clip.end());
        return arguments;
    };
    std::string err;
    ASSERT_EQ(run(with({"--asciicast", inFolder("file.cast")}), &err), 0) << err;
    ASSERT_EQ(run(with({"--asciicast", "-"}), &err, {}, inFolder("piped.cast")), 0) << err;
    EXPECT_EQ(readText(inFolder("piped.cast")), readText(inFolder("file.cast")));

    ASSERT_EQ(run(with({"--video", "-"}), &err, {}, inFolder("piped.mkv")), 0) << err;
    EXPECT_EQ(probe(inFolder("piped.mkv"), "v", "codec_name,width,height"), "h264,640,400");
    EXPECT_EQ(probe(inFolder("piped.mkv"), "a", "codec_name"), "flac");
    EXPECT_EQ(decodePictures(inFolder("piped.mkv")).size(), 6u * 640 * 400 * 3);

    const std::string fifo = inFolder("fifo.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(std::system(("cat " + shellQuote(fifo) + " >" + shellQuote(inFolder("from-fifo.mp4")) + " &").c_str()), 0);
    ASSERT_EQ(run(with({"--video", fifo}), &err), 0) << err;
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    for (int wait = 0; wait < 100 && decodePictures(inFolder("from-fifo.mp4")).size() < 6u * 640 * 400 * 3; ++wait)
        usleep(50000);  // the reader may still be copying
    EXPECT_EQ(decodePictures(inFolder("from-fifo.mp4")).size(), 6u * 640 * 400 * 3);
    EXPECT_EQ(probe(inFolder("from-fifo.mp4"), "a", "codec_name"), "aac");
}

// Without ffmpeg a video run fails before the first frame, with a message, and leaves nothing.
TEST_F(FilmShare, MissingFfmpegIsAClearError)
{
    std::string err;
    EXPECT_EQ(run({"--video", inFolder("a.mp4"), "--to", "1s"}, &err, {{"PATH", "/nonexistent"}}), 1);
    EXPECT_NE(err.find("cannot run ffmpeg"), std::string::npos) << err;
    EXPECT_TRUE(scratch.names().empty());
}

}  // namespace
