// The demo clock: the tick formula, the steered clock that follows the audio, and the player on
// a machine without a sound device (the clock then runs on the wall clock from playMusic on).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "music/music.h"
#include "music/song_mix.h"
#include "music/steered_clock.h"

namespace {

TEST(TicksFromMilliseconds, TruncatesTwentyFiveThirds)
{
    struct Case {
        int32_t ms, ticks;
    };
    const Case cases[] = {{0, 0},      {1, 8},          {2, 16},         {3, 25},
                          {120, 1000}, {99809, 831741}, {99810, 831750}, {-1, -8}};
    for (const Case& c : cases) EXPECT_EQ(ticksFromMilliseconds(c.ms), c.ticks) << c.ms << " ms";
}

TEST(SteeredClock, StaysAtZeroUntilTheSongIsHeard)
{
    SteeredClock clock;
    EXPECT_EQ(advanceSteeredClock(clock, 1000, -40000), 0);
    EXPECT_EQ(advanceSteeredClock(clock, 21000, -20000), 0);
    EXPECT_EQ(advanceSteeredClock(clock, 51000, 10000), 10000);
    EXPECT_EQ(advanceSteeredClock(clock, 61000, 20000), 20000);
}

// Per reading: wall time advanced, audio estimate = wall + offset; the shown clock never goes
// back, moves at most 1/8 off the wall rate while near the estimate, and ends up on it.
TEST(SteeredClock, FollowsAJitteryEstimateSmoothlyAndMonotonically)
{
    SteeredClock clock;
    int64_t wall = 1000000, previous = 0;
    for (int i = 0; i < 2000; ++i) {
        wall += 16667;                                   // 60 readings a second
        int64_t jitter = (i * 7919) % 23 * 1000 - 11000; // +-11 ms, as buffers arrive
        int64_t shown = advanceSteeredClock(clock, wall, wall - 50000 + jitter);
        ASSERT_GE(shown, previous);
        if (i > 0) {
            ASSERT_LE(shown - previous, 16667 + 16667 / 8);
            ASSERT_GE(shown - previous, 16667 - 16667 / 8);
        }
        previous = shown;
    }
    EXPECT_NEAR(static_cast<double>(previous), static_cast<double>(wall - 50000), 12000.0);
}

TEST(SteeredClock, JumpsAheadAfterAStallAndWaitsForAudioThatFellBehind)
{
    SteeredClock clock;
    advanceSteeredClock(clock, 0, 1000000);
    // The caller stalled for 0.2 s but the audio played 0.5 s: take the audio's word.
    EXPECT_EQ(advanceSteeredClock(clock, 200000, 1500000), 1500000);
    // The audio restarted behind the shown time: hold, never run backwards.
    EXPECT_EQ(advanceSteeredClock(clock, 300000, 1200000), 1500000);
    EXPECT_EQ(advanceSteeredClock(clock, 400000, 1300000), 1500000);
    // Once it is close again the clock runs on.
    EXPECT_GT(advanceSteeredClock(clock, 500000, 1480000), 1500000);
}

TEST(SongMix, VolumeScalesTheSongAndZeroIsSilence)
{
    EXPECT_EQ(gainForVolume(0), 0.0f);
    EXPECT_EQ(gainForVolume(-5), 0.0f);
    EXPECT_EQ(gainForVolume(128), 0.5f);
    EXPECT_EQ(gainForVolume(256), 1.0f);
    EXPECT_EQ(gainForVolume(1000), 1.0f);

    // Two seconds in, where the opening has long begun.
    const size_t frames = 2 * songSampleRate;
    std::vector<float> full(2 * frames), silent(2 * frames), louder(2 * frames);
    openmpt_module* a = loadSoundtrack();
    openmpt_module* b = loadSoundtrack();
    openmpt_module* c = loadSoundtrack();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(mixSongFrames(a, full.data(), frames, 256), frames);
    EXPECT_EQ(mixSongFrames(b, silent.data(), frames, 0), frames);
    EXPECT_EQ(mixSongFrames(c, louder.data(), frames, 300), frames);
    openmpt_module_destroy(a);
    openmpt_module_destroy(b);
    openmpt_module_destroy(c);
    float loudest = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        loudest = std::max(loudest, std::abs(full[i]));
        ASSERT_EQ(silent[i], 0.0f);
        ASSERT_EQ(louder[i], full[i]);
    }
    EXPECT_GT(loudest, 0.05f);
}

TEST(SongMix, PastTheEndAndWithoutASongIsSilence)
{
    std::vector<float> out(2 * 512, 1.0f);
    EXPECT_EQ(mixSongFrames(nullptr, out.data(), 512, 256), 0u);
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

// Runs f with standard output and error sent to a file; returns what was written.
template <typename F> std::string captureOutput(F f)
{
    char path[] = "/tmp/vantrel_music_outXXXXXX";
    int file = mkstemp(path);
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    dup2(file, 1);
    dup2(file, 2);
    f();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::string text;
    char buffer[4096];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(file);
    unlink(path);
    return text;
}

// On this machine there may be no sound device at all (CI has none): the player then starts
// quietly and the clock runs by the wall clock from playMusic on, at any volume.
TEST(MusicPlayer, ClockRunsFromPlayMusicAtVolumeZeroWithNothingPrinted)
{
    int32_t result = -1;
    std::string printed = captureOutput([&] { result = startMusic(); });
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(result == musicOk || result == musicStartFailed) << result;
    setMusicVolume(0);
    EXPECT_EQ(demoClock(), 0);

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(captureOutput([] { playMusic(); }), "");
    int32_t previous = demoClock();
    EXPECT_LT(previous, 2000);
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int32_t now = demoClock();
        ASSERT_GE(now, previous);
        previous = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int32_t clock = demoClock();
    double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    double expected = elapsedMs * 25 / 3;
    if (result == musicStartFailed) {
        EXPECT_NEAR(clock, expected, 250); // the wall clock, within 30 ms of scheduling
    } else {
        EXPECT_GT(clock, 0); // audio: the song is heard after the output latency
        EXPECT_LE(clock, expected + 1000);
    }
    std::string stopped = captureOutput([] { stopMusic(); });
    EXPECT_EQ(stopped, "");
    stopMusic(); // twice is harmless
}

} // namespace
