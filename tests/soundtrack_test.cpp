// The embedded soundtrack: a valid Impulse Tracker module of the demo's length whose rows keep
// the demo's clock (1000 ticks a row), and its WAV export, measured as a listener hears it: every
// row where the picture flashes, bends, changes colour or cuts is a hit that stands out of the
// beats around it, the mix fits its loudness and peak, and the song is silent before the film ends.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "music/soundtrack.h"
#include "music/wav_export.h"
#include "tests/scratch_folder.h"
#include "timeline/beat_table.h"

namespace {

constexpr double secondsPerRow = 0.12;
constexpr int demoRows = 832; // the demo ends after clock 831749

void collectLog(const char* message, void* user)
{
    static_cast<std::string*>(user)->append(message).append("\n");
}

struct LoadedSong {
    std::string log;
    openmpt_module* module = nullptr;
    LoadedSong()
    {
        module =
            openmpt_module_create_from_memory2(soundtrackModule, soundtrackModuleSize, collectLog, &log,
                                               openmpt_error_func_log, nullptr, nullptr, nullptr, nullptr);
    }
    ~LoadedSong() { openmpt_module_destroy(module); }
};

// Every (order, row) of the song in playing order.
struct SongRow {
    int32_t order, pattern, row;
};
std::vector<SongRow> songRows(openmpt_module* module)
{
    std::vector<SongRow> rows;
    for (int32_t order = 0; order < openmpt_module_get_num_orders(module); ++order) {
        int32_t pattern = openmpt_module_get_order_pattern(module, order);
        for (int32_t row = 0; row < openmpt_module_get_pattern_num_rows(module, pattern); ++row)
            rows.push_back({order, pattern, row});
    }
    return rows;
}

TEST(Soundtrack, IsAnImpulseTrackerModuleThatLoadsCleanly)
{
    ASSERT_GE(soundtrackModuleSize, 4u);
    EXPECT_EQ(std::memcmp(soundtrackModule, "IMPM", 4), 0);
    EXPECT_LE(soundtrackModuleSize, 65536u);

    LoadedSong song;
    ASSERT_NE(song.module, nullptr);
    EXPECT_EQ(song.log, "") << "libopenmpt reported problems while loading";
    const char* type = openmpt_module_get_metadata(song.module, "type");
    EXPECT_STREQ(type, "it");
    openmpt_free_string(type);
    EXPECT_GE(openmpt_module_get_num_channels(song.module), 6);
}

TEST(Soundtrack, LastsTheDemoAndEveryRowTakes120Milliseconds)
{
    LoadedSong song;
    ASSERT_NE(song.module, nullptr);
    std::vector<SongRow> rows = songRows(song.module);
    ASSERT_GE(rows.size(), static_cast<size_t>(demoRows));
    EXPECT_GE(openmpt_module_get_duration_seconds(song.module), demoRows * secondsPerRow - 1e-9);
    // The song plays straight through its orders: no jumps, breaks, loops or tempo changes.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(song.module), rows.size() * secondsPerRow, 1e-6);
    for (size_t index = 0; index < rows.size(); ++index) {
        double seconds =
            openmpt_module_set_position_order_row(song.module, rows[index].order, rows[index].row);
        ASSERT_NEAR(seconds, index * secondsPerRow, 1e-6) << "row " << index;
        ASSERT_EQ(openmpt_module_get_current_speed(song.module), 6) << "row " << index;
        ASSERT_EQ(openmpt_module_get_current_tempo(song.module), 125) << "row " << index;
    }
}

std::vector<unsigned char> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The exported WAV, read once for the tests below.
class SoundtrackWav : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        {
            const ScratchFolder dir("vantrel_wav_");
            const std::filesystem::path wav = dir.path / "soundtrack.wav";
            written = writeSoundtrackWav(wav.c_str());
            bytes = readFile(wav);
        }
        if (bytes.size() < 44) return;
        size_t frames = (bytes.size() - 44) / 4;
        left.resize(frames);
        right.resize(frames);
        for (size_t frame = 0; frame < frames; ++frame) {
            left[frame] = static_cast<int16_t>(le16(bytes.data() + 44 + 4 * frame)) / 32768.0;
            right[frame] = static_cast<int16_t>(le16(bytes.data() + 46 + 4 * frame)) / 32768.0;
        }
    }
    static void TearDownTestSuite()
    {
        bytes = {};
        left = right = {};
    }
    static inline bool written = false;
    static inline std::vector<unsigned char> bytes;
    static inline std::vector<double> left, right; ///< full scale 1
};

TEST_F(SoundtrackWav, HoldsTheWholeSong)
{
    ASSERT_TRUE(written);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le16(bytes.data() + 20), 1); // PCM
    EXPECT_EQ(le16(bytes.data() + 22), 2); // stereo
    EXPECT_EQ(le32(bytes.data() + 24), 44100u);
    EXPECT_EQ(le16(bytes.data() + 34), 16);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    uint32_t dataBytes = le32(bytes.data() + 40);
    ASSERT_EQ(bytes.size(), 44u + dataBytes);
    EXPECT_EQ(le32(bytes.data() + 4), 36u + dataBytes);
    EXPECT_GE(dataBytes / 4 / 44100.0, demoRows * secondsPerRow);
}

// Loudness as a listener weighs it: the K-weighting of loudness meters (a high shelf for the head,
// a high-pass for the ear), two biquads at 44.1 kHz; a plain high-pass for the treble.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 44100;

Biquad headShelf()
{
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(pi * f0 / rate), vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}
Biquad earHighPass()
{
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(pi * f0 / rate), a0 = 1 + k / q + k * k;
    return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}
Biquad butterworthHighPass(double hz)
{
    const double w = 2 * pi * hz / rate, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w), a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// Running sums of the power of both channels through two filters: any window's mean at once.
class PowerSums {
public:
    PowerSums(const std::vector<double>& left, const std::vector<double>& right, Biquad first, Biquad second)
        : sums_(left.size() + 1, 0.0)
    {
        Biquad filters[2][2] = {{first, second}, {first, second}};
        for (size_t i = 0; i < left.size(); ++i) {
            double l = filters[0][1](filters[0][0](left[i])), r = filters[1][1](filters[1][0](right[i]));
            sums_[i + 1] = sums_[i] + l * l + r * r;
        }
    }
    double mean(double fromSeconds, double seconds) const
    {
        size_t from = std::min(static_cast<size_t>(fromSeconds * rate), sums_.size() - 1);
        size_t to = std::min(from + static_cast<size_t>(seconds * rate), sums_.size() - 1);
        return to > from ? (sums_[to] - sums_[from]) / static_cast<double>(to - from) : 0.0;
    }

private:
    std::vector<double> sums_;
};

double lufs(double power) { return -0.691 + 10 * std::log10(std::max(power, 1e-20)); }
double decibels(double power) { return 10 * std::log10(std::max(power, 1e-20)); }
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A hit stands out of its beats: the momentary loudness (400 ms) after its row at least 3 LU above
// the median of the same at the four beats on either side, and the treble (above 3 kHz) of its
// first 100 ms at least 6 dB above the median of the beat rows within 32 rows.
TEST_F(SoundtrackWav, EveryHitStandsOutOfTheBeatsAroundIt)
{
    ASSERT_FALSE(left.empty());
    struct Case {
        int row;
        const char* what;
    };
    std::vector<Case> hits;
    for (const timeline::BeatWindow& window : timeline::kBeatWindows) hits.push_back({window.start / 1000, "beat window"});
    auto colour = [&](const auto& accents) {
        for (const timeline::ColourAccent& accent : accents) hits.push_back({accent.start / 1000, "colour accent"});
    };
    colour(timeline::kColourAccentsA);
    colour(timeline::kColourAccentsB);
    colour(timeline::kColourAccentsC);
    colour(timeline::kColourAccentsD);
    for (int row : {128, 256, 512, 640}) hits.push_back({row, "scene cut"});
    for (int row : {763, 764}) hits.push_back({row, "finale picture"});
    ASSERT_EQ(hits.size(), 29u + 4u + 2u);

    const PowerSums loudness(left, right, headShelf(), earHighPass());
    const PowerSums treble(left, right, butterworthHighPass(3000), butterworthHighPass(3000));
    auto momentary = [&](int row) { return lufs(loudness.mean(row * secondsPerRow, 0.4)); };
    auto strike = [&](int row) { return decibels(treble.mean(row * secondsPerRow, 0.1)); };
    for (const Case& hit : hits) {
        // Beats fall on every fourth row; a hit between beats has its nearest beats on either side.
        std::vector<double> beats, trebleBeats;
        const int beatBefore = (hit.row - 1) / 4 * 4, beatAfter = hit.row / 4 * 4 + 4;
        for (int k = 0; k < 4; ++k) {
            beats.push_back(momentary(beatBefore - 4 * k));
            beats.push_back(momentary(beatAfter + 4 * k));
        }
        for (int row = beatBefore - 28; row <= beatAfter + 28; row += 4)
            if (std::abs(row - hit.row) <= 32 && row != hit.row) trebleBeats.push_back(strike(row));
        double lift = momentary(hit.row) - median(beats);
        double trebleLift = strike(hit.row) - median(trebleBeats);
        EXPECT_GE(lift, 3.0) << hit.what << " on row " << hit.row << ": " << lift << " LU";
        EXPECT_GE(trebleLift, 6.0) << hit.what << " on row " << hit.row << ": " << trebleLift << " dB above 3 kHz";
    }
}

// The film ends at 99.81 s: the song has died away by then. The mix sits at -16 LUFS integrated,
// with a real range between its quiet and loud stretches, and stays 1 dB under full scale between
// samples too (a 4 times oversampled peak), so no player or speaker clips it.
TEST_F(SoundtrackWav, FitsItsLoudnessAndPeakAndDiesAwayBeforeTheFilmEnds)
{
    ASSERT_FALSE(left.empty());
    double tail = 0;
    size_t clipped = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        for (double v : {left[i], right[i]}) {
            if (i >= static_cast<size_t>(99.5 * rate)) tail = std::max(tail, std::fabs(v));
            if (std::fabs(v) >= 32767.0 / 32768.0) ++clipped;
        }
    }
    EXPECT_LT(20 * std::log10(std::max(tail, 1e-9)), -60.0) << "still sounding after 99.5 s";
    EXPECT_EQ(clipped, 0u);

    // Oversampled by a Hann-windowed sinc over 16 neighbours.
    constexpr int half = 8, over = 4;
    double kernel[over][2 * half];
    for (int phase = 0; phase < over; ++phase) {
        for (int k = -half + 1; k <= half; ++k) {
            double x = static_cast<double>(phase) / over - k;
            double sinc = x == 0 ? 1 : std::sin(pi * x) / (pi * x);
            kernel[phase][k + half - 1] = sinc * (0.5 + 0.5 * std::cos(pi * x / half));
        }
    }
    double peak = 0;
    for (const std::vector<double>* channel : {&left, &right}) {
        const double* samples = channel->data();
        for (size_t i = half; i + half < channel->size(); ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
            for (int phase = 1; phase < over; ++phase) {
                double y = 0;
                for (int k = -half + 1; k <= half; ++k) y += kernel[phase][k + half - 1] * samples[i + k];
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    EXPECT_LE(20 * std::log10(peak), -1.0) << "true peak in dBTP";

    // Integrated: 400 ms blocks every 100 ms, gated at -70 LUFS and 10 LU under their mean.
    // Range: 3 s blocks, gated at -70 LUFS and 20 LU under their mean, the 10th to 95th percentile.
    const PowerSums loudness(left, right, headShelf(), earHighPass());
    const double seconds = left.size() / rate;
    auto gatedBlocks = [&](double length, double relativeGate) {
        std::vector<double> blocks;
        for (double t = 0; t + length <= seconds; t += 0.1)
            if (lufs(loudness.mean(t, length)) > -70) blocks.push_back(loudness.mean(t, length));
        double sum = 0;
        for (double p : blocks) sum += p;
        double gate = lufs(sum / blocks.size()) - relativeGate;
        std::vector<double> kept;
        for (double p : blocks)
            if (lufs(p) > gate) kept.push_back(p);
        return kept;
    };
    std::vector<double> blocks = gatedBlocks(0.4, 10);
    double sum = 0;
    for (double p : blocks) sum += p;
    EXPECT_NEAR(lufs(sum / blocks.size()), -16.0, 1.0) << "integrated loudness in LUFS";
    std::vector<double> shortTerm = gatedBlocks(3.0, 20);
    std::sort(shortTerm.begin(), shortTerm.end());
    auto percentile = [&](double q) { return lufs(shortTerm[static_cast<size_t>(q * (shortTerm.size() - 1) + 0.5)]); };
    EXPECT_GE(percentile(0.95) - percentile(0.10), 6.0) << "loudness range in LU";
}

TEST(SoundtrackWavExport, FailsCleanlyWhereItCannotWrite)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantrel_nowav_" + std::to_string(getpid()));
    EXPECT_FALSE(writeSoundtrackWav((dir / "missing" / "song.wav").c_str()));
    EXPECT_FALSE(writeSoundtrackWav(""));
    EXPECT_FALSE(std::filesystem::exists(dir));
}

} // namespace
