// The embedded soundtrack: a valid Impulse Tracker module of the demo's length whose rows keep
// the demo's clock (1000 ticks a row) and whose accents sound on the rows where the picture
// flashes, bends or changes colour. Also its WAV export.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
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

namespace {

constexpr double secondsPerRow = 0.12;
constexpr int demoRows = 832; // the demo ends after clock 831749

// Rows where the beat windows open, and the tube scene's colour accents.
constexpr int accentRows[] = {24,  56,  104, 144, 216, 275, 319, 339, 403, 432, 467, 531, 595, 656, 688,
                              648, 655, 664, 671, 680, 687, 696, 703, 712, 719, 728, 735, 744, 751};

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

TEST(Soundtrack, AccentsStrikeOnTheirRows)
{
    LoadedSong song;
    ASSERT_NE(song.module, nullptr);
    std::vector<SongRow> rows = songRows(song.module);
    auto startsAccent = [&](int songRow) {
        const SongRow& at = rows.at(songRow);
        for (int32_t channel = 0; channel < openmpt_module_get_num_channels(song.module); ++channel) {
            int note = openmpt_module_get_pattern_row_channel_command(song.module, at.pattern, at.row,
                                                                      channel, OPENMPT_MODULE_COMMAND_NOTE);
            int instrument = openmpt_module_get_pattern_row_channel_command(
                song.module, at.pattern, at.row, channel, OPENMPT_MODULE_COMMAND_INSTRUMENT);
            if (note == 0 || note > 120 || instrument == 0) continue;
            const char* text = openmpt_module_get_instrument_name(song.module, instrument - 1);
            std::string name = text ? text : "";
            openmpt_free_string(text);
            if (name == "Crash" || name == "Stab") return true;
        }
        return false;
    };
    for (int row : accentRows) EXPECT_TRUE(startsAccent(row)) << "row " << row;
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

// The exported WAV is the song itself: its header, its length, and a clear onset at every accent
// row (high-frequency energy in the row's first 40 ms against the 40 ms before it).
TEST(SoundtrackWav, HoldsTheWholeSongWithItsAccentsOnTheirRows)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantrel_wav_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path wav = dir / "soundtrack.wav";
    ASSERT_TRUE(writeSoundtrackWav(wav.c_str()));
    std::vector<unsigned char> bytes = readFile(wav);
    std::filesystem::remove_all(dir);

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
    size_t frames = dataBytes / 4;
    EXPECT_GE(frames / 44100.0, demoRows * secondsPerRow);

    std::vector<double> change(frames, 0.0);
    const unsigned char* pcm = bytes.data() + 44;
    auto mono = [&](size_t frame) {
        return (static_cast<int16_t>(le16(pcm + 4 * frame)) +
                static_cast<int16_t>(le16(pcm + 4 * frame + 2))) /
               2.0;
    };
    for (size_t frame = 1; frame < frames; ++frame) change[frame] = mono(frame) - mono(frame - 1);
    auto energy = [&](size_t from, size_t to) {
        double sum = 1e-3;
        for (size_t frame = from; frame < to; ++frame) sum += change[frame] * change[frame];
        return sum;
    };
    const size_t window = 44100 * 40 / 1000;
    for (int row : accentRows) {
        size_t start = static_cast<size_t>(row) * 5292; // 0.12 s at 44100 Hz
        double ratio = energy(start, start + window) / energy(start - window, start);
        EXPECT_GT(ratio, 2.5) << "row " << row;
    }
}

TEST(SoundtrackWav, FailsCleanlyWhereItCannotWrite)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantrel_nowav_" + std::to_string(getpid()));
    EXPECT_FALSE(writeSoundtrackWav((dir / "missing" / "song.wav").c_str()));
    EXPECT_FALSE(writeSoundtrackWav(""));
    EXPECT_FALSE(std::filesystem::exists(dir));
}

} // namespace
