// Files made for sharing: the small web video and the compatible one within their size and
// quality floors on the film's finest patterns, video parts joined in step, GIFs and WebPs that
// keep time, the beat flashes in the rays look, and ffmpeg's failures in words.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "render/rays_beat.h"
#include "render/video_encoder.h"
#include "render/video_join.h"
#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"
#include "tests/video_decode.h"

namespace {

uint32_t le(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// The delay (hundredths of a second) of every picture of a GIF, walking its blocks.
std::vector<int> gifDelays(const std::string& gif)
{
    std::vector<int> delays;
    if (gif.size() < 13 || gif.compare(0, 3, "GIF") != 0) return delays;
    size_t at = 13;
    if (uint8_t(gif[10]) & 0x80) at += 3u << ((uint8_t(gif[10]) & 7) + 1);  // the global colour table
    auto skipSubBlocks = [&] {
        while (at < gif.size() && gif[at] != 0) at += 1 + uint8_t(gif[at]);
        ++at;
    };
    while (at < gif.size()) {
        const uint8_t kind = uint8_t(gif[at]);
        if (kind == 0x21) {  // an extension: its label, then sub-blocks
            if (uint8_t(gif[at + 1]) == 0xF9) delays.push_back(int(le(gif, at + 4, 2)));
            at += 2;
            skipSubBlocks();
        } else if (kind == 0x2C) {  // a picture: descriptor, local colour table, LZW data
            const uint8_t flags = uint8_t(gif[at + 9]);
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            ++at;  // the LZW code size
            skipSubBlocks();
        } else {
            break;  // 0x3B: the end
        }
    }
    return delays;
}

struct WebpFrame {
    int duration;  // milliseconds
    std::string coding;  // the first chunk of the frame's picture: VP8L is lossless
};

// The frames of an animated WebP (its ANMF chunks).
std::vector<WebpFrame> webpFrames(const std::string& webp)
{
    std::vector<WebpFrame> frames;
    if (webp.size() < 12 || webp.compare(0, 4, "RIFF") != 0 || webp.compare(8, 4, "WEBP") != 0) return frames;
    for (size_t at = 12; at + 8 <= webp.size();) {
        const std::string fourcc = webp.substr(at, 4);
        const size_t size = le(webp, at + 4, 4);
        if (fourcc == "ANMF" && size >= 24) frames.push_back({int(le(webp, at + 8 + 12, 3)), webp.substr(at + 8 + 16, 4)});
        at += 8 + size + (size & 1);
    }
    return frames;
}

// The lag (in samples, -range to range) at which a window of the joined sound best matches the
// whole one around sample at: the normalised cross-correlation of both channels.
int bestLag(const std::vector<int16_t>& whole, const std::vector<int16_t>& joined, long at, int window, int range)
{
    double best = -2;
    int bestLag = 0;
    const long wholeSamples = long(whole.size() / 2), joinedSamples = long(joined.size() / 2);
    for (int lag = -range; lag <= range; ++lag) {
        double sum = 0, a = 0, b = 0;
        for (long i = at - window / 2; i < at + window / 2; ++i) {
            const long j = i + lag;
            if (i < 0 || j < 0 || i >= wholeSamples || j >= joinedSamples) continue;
            for (int c = 0; c < 2; ++c) {
                const double x = whole[size_t(2 * i + c)], y = joined[size_t(2 * j + c)];
                sum += x * y;
                a += x * x;
                b += y * y;
            }
        }
        const double r = a > 0 && b > 0 ? sum / std::sqrt(a * b) : 0;
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return bestLag;
}

class ShareFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

    std::string inFolder(const std::string& name) const { return scratch.path.string() + "/" + name; }

    static int run(const std::vector<std::string>& arguments, std::string* err = nullptr)
    {
        const ProgramResult result = runProgram(ProgramLaunch{arguments});
        if (err) *err = result.err;
        return result.exitCode();
    }

    ScratchFolder scratch{"vantrel-share-files-test-"};
};

TEST(ShareFileParts, RaysFlashIsTheConsolesNegative)
{
    struct Case {
        uint32_t shade, flashed;
    };
    const Case cases[] = {
        {0, 960 * 8 + 7},          // black in colour 0 turns white in colour 7
        {960 * 8 + 7, 0},          // and back
        {480 * 8 + 4, 480 * 8 + 3},  // half light: the same intensity, the opposite colour
        {100 * 8 + 1, 860 * 8 + 6},
        {1000 * 8 + 2, 0 * 8 + 5},  // above 960 counts as 960
    };
    for (const Case& c : cases) EXPECT_EQ(flashedShade(c.shade), c.flashed) << c.shade;
}

TEST(ShareFileParts, GifRatesAreWholeHundredthsOfAtLeastTwo)
{
    struct Case {
        int32_t fps, every;
        bool kept;
    };
    const Case cases[] = {{25, 1, true},  {50, 1, true},  {20, 1, true},   {10, 1, true},  {2, 1, true},
                          {60, 2, false}, {60, 3, true},  {100, 2, true},  {30, 1, false}, {15, 1, false},
                          {60, 1, false}, {100, 1, false}, {1, 1, true},   {1000, 20, true}, {24, 1, false}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(checkGifRate(c.fps, c.every, error), c.kept) << c.fps << "/" << c.every;
        if (!c.kept) {
            EXPECT_NE(error.find("whole hundredths"), std::string::npos) << error;
        }
    }
}

TEST(ShareFileParts, FfmpegFailuresInWords)
{
    EXPECT_EQ(ffmpegFailureWords("[mp4 @ 0x1] Error writing trailer of file:/dev/fd/3: No space left on device\n", 1, 0),
              "No space left on device");
    EXPECT_EQ(ffmpegFailureWords("av_interleaved_write_frame(): Broken pipe\nError muxing a packet\n", 1, 0),
              "the reader of the output closed it (Broken pipe)");
    EXPECT_EQ(ffmpegFailureWords("", 0, SIGPIPE), "the reader of the output closed it (Broken pipe)");
    EXPECT_EQ(ffmpegFailureWords("", 0, SIGKILL), "ffmpeg ended by signal 9 (Killed)");
    EXPECT_EQ(ffmpegFailureWords("first\nUnknown encoder 'libaom-av1'\n", 1, 0), "ffmpeg: Unknown encoder 'libaom-av1'");
    EXPECT_EQ(ffmpegFailureWords("", 3, 0), "ffmpeg failed with exit status 3");
}

TEST(ShareFileParts, PartsAreReadAndListed)
{
    VideoPart part;
    std::string error;
    ASSERT_TRUE(readPartReport("[STREAM]\ncodec_name=h264\ncodec_type=video\nwidth=1280\nheight=800\n"
                               "r_frame_rate=30000/1001\nnb_read_packets=748\n[/STREAM]\n"
                               "[STREAM]\ncodec_name=aac\ncodec_type=audio\nr_frame_rate=0/0\nnb_read_packets=9\n"
                               "[/STREAM]\n",
                               part, error))
        << error;
    EXPECT_EQ(part.codec, "h264");
    EXPECT_EQ(part.width, 1280);
    EXPECT_EQ(part.rateNumerator, 30000);
    EXPECT_EQ(part.rateDenominator, 1001);
    EXPECT_EQ(part.frames, 748);
    EXPECT_TRUE(part.sound);
    EXPECT_FALSE(readPartReport("[STREAM]\ncodec_type=audio\n[/STREAM]\n", part, error));

    EXPECT_EQ(joinSample(748, 30, 1), 748 * 1470);
    EXPECT_EQ(joinSample(7, 24, 1), 7 * 44100 / 24);  // 12862.5: the sample the frame starts in

    std::string script;
    VideoPart a;
    a.frames = 15;
    a.rateNumerator = 30;
    ASSERT_TRUE(concatScript({"/tmp/it's.mp4", "/tmp/b.mp4"}, {a, a}, script, error));
    EXPECT_EQ(script, "ffconcat version 1.0\nfile 'file:/tmp/it'\\''s.mp4'\ninpoint 0\nduration 0.500000000\n"
                      "file 'file:/tmp/b.mp4'\ninpoint 0\nduration 0.500000000\n");
    EXPECT_FALSE(concatScript({"/tmp/a\nfile '/etc/passwd'"}, {a}, script, error));
}

// Without --fps a video is 30 fps. On the tunnel's finest patterns and the flicker (25.5 to
// 26.5 s), WebM (AV1 + Opus) and MP4 (H.264 High, CABAC, + AAC, its index first) each keep a mean
// of 47 dB and 40 dB in every frame against the --png pictures, within their share of the
// whole film's size (10 MB and 50 MB for 100 s, the finest second weighed generously).
TEST_F(ShareFiles, EachCodecKeepsItsFloorsOnTheTunnel)
{
    REQUIRE_FFMPEG();
    struct Case {
        const char* name;
        const char* codecs;  // pictures, sound
        size_t largest;      // bytes
    };
    const Case cases[] = {{"tunnel.webm", "av1,opus", 250000}, {"tunnel.mp4", "h264,aac", 1500000}};
    std::string err;
    ASSERT_EQ(run({"--fps", "30", "--from", "25.5s", "--to", "26.5s", "--png", inFolder("t-%02d.png")}, &err), 0)
        << err;
    const std::string expected = referencePictures(inFolder("t-%02d.png"), 2);
    const size_t pictureBytes = 1280 * 800 * 3;
    ASSERT_EQ(expected.size(), 30 * pictureBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string video = inFolder(c.name);
        ASSERT_EQ(run({"--from", "25.5s", "--to", "26.5s", "--video", video}, &err), 0) << err;
        EXPECT_EQ(probe(video, "v", "r_frame_rate"), "30/1");
        EXPECT_EQ(probe(video, "v", "codec_name") + "," + probe(video, "a", "codec_name"), c.codecs);
        EXPECT_LE(readText(video).size(), c.largest);
        const std::string decoded = decodePictures(video);
        ASSERT_EQ(decoded.size(), expected.size());
        double sum = 0;
        for (size_t f = 0; f < 30; ++f) {
            const double frame = psnr(decoded, expected, f * pictureBytes, pictureBytes);
            EXPECT_GE(frame, 40.0) << f;
            sum += frame;
        }
        EXPECT_GE(sum / 30, 47.0);
    }
    const std::string mp4 = readText(inFolder("tunnel.mp4"));
    EXPECT_EQ(probe(inFolder("tunnel.mp4"), "v", "profile"), "High");
    EXPECT_LT(mp4.find("moov"), mp4.find("mdat")) << "the index is not at the start";
}

// Four parts joined by --join: every frame, and at every join the sound where the unsplit
// video has it (cross-correlated; within a frame of AAC's 1024 samples, where the old concat put
// each part 2048 samples later).
TEST_F(ShareFiles, JoinedPartsKeepTheSoundInStep)
{
    REQUIRE_FFMPEG();
    const std::vector<std::string> clip = {"--fps", "30", "--from", "2s", "--to", "4s", "--scale", "1"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), clip.begin(), clip.end());
        return more;
    };
    std::string err;
    ASSERT_EQ(run(with({"--video", inFolder("whole.mp4")}), &err), 0) << err;
    std::vector<std::string> join = {"--join", inFolder("joined.mp4")};
    for (int part = 1; part <= 4; ++part) {
        const std::string name = inFolder("part" + std::to_string(part) + ".mp4");
        ASSERT_EQ(run(with({"--segment", std::to_string(part) + "/4", "--video", name}), &err), 0) << err;
        join.push_back(name);
    }
    ASSERT_EQ(run(join, &err), 0) << err;
    const std::string joined = inFolder("joined.mp4");
    EXPECT_EQ(probe(joined, "v", "nb_frames"), "60");
    EXPECT_NEAR(streamDuration(joined, "v"), 2.0, 1e-6);
    EXPECT_NEAR(streamDuration(joined, "a"), 2.0, 1.0 / 30);
    std::string pictures;  // copied: the parts' own pictures, one after the other
    for (size_t part = 2; part < join.size(); ++part) pictures += decodePictures(join[part]);
    EXPECT_TRUE(decodePictures(joined) == pictures) << "the joined pictures are not the parts' pictures";
    const std::vector<int16_t> whole = decodeSound(inFolder("whole.mp4")), parts = decodeSound(joined);
    for (int join = 1; join <= 3; ++join) {
        const long at = long(join) * 15 * 1470;
        EXPECT_LE(std::abs(bestLag(whole, parts, at, 2048, 2500)), 1024) << "join " << join;
    }
    // Parts that are not alike are refused.
    ASSERT_EQ(run({"--fps", "25", "--from", "2s", "--to", "2.4s", "--scale", "1", "--video", inFolder("other.mp4")}, &err), 0)
        << err;
    EXPECT_EQ(run({"--join", inFolder("bad.mp4"), inFolder("part1.mp4"), inFolder("other.mp4")}, &err), 1);
    EXPECT_NE(err.find("does not match"), std::string::npos) << err;
}

// --gif alone is 25 frames a second: every delay 4 hundredths. A lossless WebP of the same
// frames: 40 ms each, every frame lossless (VP8L).
TEST_F(ShareFiles, GifAndWebpKeepTime)
{
    REQUIRE_FFMPEG();
    std::string err;
    ASSERT_EQ(run({"--from", "3s", "--to", "3.4s", "--scale", "1", "--gif", inFolder("a.gif"), "--webp", inFolder("a.webp")},
                  &err),
              0)
        << err;
    EXPECT_EQ(gifDelays(readText(inFolder("a.gif"))), std::vector<int>(10, 4));
    const std::vector<WebpFrame> frames = webpFrames(readText(inFolder("a.webp")));
    ASSERT_EQ(frames.size(), 10u);
    for (const WebpFrame& frame : frames) {
        EXPECT_EQ(frame.duration, 40);
        EXPECT_EQ(frame.coding, "VP8L");
    }
    EXPECT_EQ(run({"--fps", "30", "--gif", inFolder("b.gif")}, &err), 2);
    EXPECT_NE(err.find("30 frames a second cannot be kept"), std::string::npos) << err;
}

// On a flash the rays look shows the console's negative; --no-beat and the frames without a
// flash are the still's picture.
TEST_F(ShareFiles, RaysLookFlashesOnTheBeat)
{
    REQUIRE_FFMPEG();
    const std::vector<std::string> clip = {"--fps", "25", "--from", "2.8s", "--to", "3s", "--look", "rays",
                                           "--size", "64x40"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), clip.begin(), clip.end());
        return more;
    };
    std::string err;
    ASSERT_EQ(run(with({"--video", inFolder("beat.mkv"), "--state", inFolder("s.jsonl")}), &err), 0) << err;
    ASSERT_EQ(run(with({"--video", inFolder("still.mkv"), "--no-beat"}), &err), 0) << err;
    const std::string beat = decodePictures(inFolder("beat.mkv")), still = decodePictures(inFolder("still.mkv"));
    const size_t pictureBytes = 64 * 40 * 3;
    ASSERT_EQ(beat.size(), 5 * pictureBytes);
    ASSERT_EQ(still.size(), beat.size());
    std::istringstream lines(readText(inFolder("s.jsonl")));
    std::string line;
    int flashes = 0;
    for (size_t f = 0; std::getline(lines, line); ++f) {
        const bool flash = line.find("\"flash\":1") != std::string::npos;
        flashes += flash;
        const double same = psnr(beat, still, f * pictureBytes, pictureBytes);
        if (flash) EXPECT_LT(same, 15.0) << f;
        else EXPECT_GE(same, 40.0) << f;
    }
    EXPECT_EQ(flashes, 3);
}

// A full disk and a reader that closes the pipe are named as such, in one line.
TEST_F(ShareFiles, FullDiskAndClosedPipeAreNamed)
{
    REQUIRE_FFMPEG();
    for (const char* name : {"full.mp4", "full.webm", "full.gif"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(symlink("/dev/full", inFolder(name).c_str()), 0);
        std::string err;
        const std::string option = std::string(name).find(".gif") != std::string::npos ? "--gif" : "--video";
        EXPECT_EQ(run({"--to", "1s", "--scale", "1", option, inFolder(name)}, &err), 1);
        EXPECT_EQ(err, "vantrel-render: cannot write " + inFolder(name) + ": No space left on device\n");
    }
    const std::string errors = inFolder("err.txt");
    const std::string command = shellQuote(std::string(VANTREL_BIN_DIR) + "/vantrel-render") +
                                " --to 3s --scale 1 --video - 2>" + shellQuote(errors) + " | head -c 1000 >/dev/null";
    std::system(command.c_str());
    EXPECT_EQ(readText(errors), "vantrel-render: cannot write -: the reader of the output closed it (Broken pipe)\n");
}

}  // namespace
