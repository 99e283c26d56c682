// Videos decoded back with ffmpeg (a test dependency, installed by ./test) and compared with the
// --png pictures of the same run.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program_run.h"

// Everything a shell command writes to standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

#define REQUIRE_FFMPEG()                                                                                  \
    if (!haveFfmpeg()) FAIL() << "this test needs ffmpeg and ffprobe (Debian package ffmpeg; ./test installs it)"

// Decoded pictures of a video as RGB bytes, chroma as exact as ffmpeg can make it, each picture
// once (a stream without a frame rate, such as Matroska from a pipe, is not resampled).
inline std::string decodePictures(const std::string& video)
{
    return commandOutput("ffmpeg -v error -i " + shellQuote(video) +
                         " -map 0:v -vf scale=flags=neighbor+accurate_rnd+full_chroma_int:in_color_matrix=bt709"
                         ":in_range=tv,format=rgb24 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
}

// Decoded sound of a video: interleaved 16-bit stereo samples at 44100 Hz.
inline std::vector<int16_t> decodeSound(const std::string& video)
{
    std::string bytes = commandOutput("ffmpeg -v error -i " + shellQuote(video) + " -map 0:a -f s16le -ac 2 -ar 44100 -");
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return samples;
}

// The duration of a video's first stream of a kind ("v" or "a") in seconds, by ffprobe.
inline double streamDuration(const std::string& video, const char* kind)
{
    std::string text = commandOutput("ffprobe -v error -select_streams " + std::string(kind) +
                                     ":0 -show_entries stream=duration -of csv=p=0 " + shellQuote(video));
    return text.empty() ? -1 : std::atof(text.c_str());
}

inline std::string probe(const std::string& video, const char* kind, const char* entries)
{
    std::string text = commandOutput("ffprobe -v error -select_streams " + std::string(kind) +
                                     ":0 -show_entries stream=" + entries + " -of csv=p=0 " + shellQuote(video));
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text;
}

// PNG pictures decoded to RGB (a palette PNG is expanded without any resampling) and enlarged
// scale times by repeating pixels.
inline std::string referencePictures(const std::string& pattern, int scale)
{
    std::string small = commandOutput("ffmpeg -v error -i " + shellQuote(pattern) + " -f rawvideo -pix_fmt rgb24 -");
    const int width = 640, height = 400;
    const size_t pictureBytes = size_t(width) * height * 3;
    std::string large;
    large.reserve(small.size() * scale * scale);
    for (size_t at = 0; at + pictureBytes <= small.size(); at += pictureBytes)
        for (int y = 0; y < height * scale; ++y)
            for (int x = 0; x < width * scale; ++x)
                large.append(small, at + (size_t(y / scale) * width + x / scale) * 3, 3);
    return large;
}

inline double psnr(const std::string& a, const std::string& b, size_t at, size_t size)
{
    double sum = 0;
    for (size_t i = at; i < at + size; ++i) {
        double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(size) / sum);
}

// A console-look video at the default scale decoded back holds frames pictures, each within
// 40 dB of the --png picture of the same frame (the pictures at pattern).
inline void expectCrispPictures(const std::string& video, const std::string& pattern, int frames)
{
    const std::string decoded = decodePictures(video);
    const std::string expected = referencePictures(pattern, 2);
    const size_t pictureBytes = 1280 * 800 * 3;
    ASSERT_EQ(decoded.size(), frames * pictureBytes);
    ASSERT_EQ(expected.size(), decoded.size());
    for (int f = 0; f < frames; ++f) EXPECT_GE(psnr(decoded, expected, f * pictureBytes, pictureBytes), 40.0) << f;
}

