// The player with a sound device that takes audio faster than it plays it (ALSA's null device,
// set up through a private ~/.asoundrc): the audio callback runs on its own thread, and the clock
// runs with the wall clock since playMusic, never ahead of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "music/music.h"

namespace {

TEST(MusicPlayerWithDevice, ClockKeepsToTheWallClockWhenTheDeviceRushes)
{
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("vantrel_alsa_" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\n";
    setenv("HOME", home.c_str(), 1);

    int32_t result = startMusic();
    std::filesystem::remove_all(home);
    if (result != musicOk) {
        stopMusic();
        GTEST_SKIP() << "no null device here (start result " << result << ")";
    }
    setMusicVolume(128);
    auto started = std::chrono::steady_clock::now();
    playMusic();
    int32_t previous = 0;
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int32_t now = demoClock();
        ASSERT_GE(now, previous);
        previous = now;
    }
    double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Neither racing with the swallowed audio nor frozen waiting for it to be heard.
    EXPECT_GE(previous, (elapsedMs - 100) * 25 / 3);
    EXPECT_LE(previous, elapsedMs * 25 / 3 + 9);
    stopMusic();
}

} // namespace
