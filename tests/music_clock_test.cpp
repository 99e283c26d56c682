// The demo clock: the tick formula, the steered clock that follows the audio, and the player on
// a machine without a sound device (the clock then runs on the wall clock from playMusic on).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// A simulated output played through the clock logic exactly as the player drives it: the audio
// callback reports each buffer (takeBufferReport) and the frame loop reads the clock 60 times a
// second (advanceSteeredClock). The output holds up to 35 ms of audio and asks for 8.7 ms buffers;
// what it has consumed is what is heard.
// An asleep output (a suspended sink waking up) takes buffers until it is full and plays nothing.
enum class Pace { normal, rush, stall, asleep };

constexpr int64_t kBufferMicros = 8685, kLatencyMicros = 35000, kPlayAt = 100000, kEnd = 10000000;

struct Timeline {
    const char* name;
    Pace startPace = Pace::normal;  // until paceChangeAt
    int64_t paceChangeAt = 0;       // then Pace::normal, or thenPace
    Pace thenPace = Pace::normal;
    int64_t paceBackAt = kEnd;      // and Pace::normal again from here
    int64_t jitterMicros = 0;       // each reported delay off by up to this
    int64_t dropAt = -1, dropMicros = 0;   // audio dropped: the heard position jumps ahead
    int64_t lateAt = -1, lateMicros = 0;   // the callback is late: the output runs dry
    int64_t suspendAt = -1, suspendMicros = 0; // the whole process stopped (SIGTSTP ... fg)
    // Where the clock must be within 1 ms of the heard song time.
    int64_t settledFrom = 0, settledUntil = 0, settledAgainFrom = -1;
    bool wallRateAtEnd = false;     // the output is no use at the end: the clock runs with the wall
    bool openingHeard = false;      // no song audio may be swallowed
    bool neverAhead = true;         // never more than 5 ms ahead of what is heard (not on a useless output)
    int64_t rushCallbackMicros = 100; // a rushing output asks for a buffer this often
    int64_t playAt = kPlayAt;       // when the song is asked for (the demo's start-up before it)
    int64_t movingBy = -1;          // the clock has left zero by then
};

struct Outcome {
    std::string failures;
    int64_t lostSongMicros = 0; // song audio consumed while the output threw audio away
};


Outcome runTimeline(const Timeline& t)
{
    Outcome out;
    auto fail = [&](int64_t wall, const std::string& what) {
        if (out.failures.size() < 400) out.failures += "at " + std::to_string(wall / 1000) + " ms: " + what + "\n";
    };
    OutputClock output;
    SteeredClock clock;
    clock.lastWallMicros = t.playAt;
    int64_t handed = 0, heard = 0, lateUntil = -1, nextReading = t.playAt, previousShown = 0;
    int64_t previousReadingWall = t.playAt, wallAtEndStart = -1, shownAtEndStart = 0, lastTruth = 0;
    uint32_t noise = 12345;
    for (int64_t wall = 0; wall < kEnd; wall += 100) {
        const Pace pace = wall < t.paceChangeAt ? t.startPace : wall < t.paceBackAt ? t.thenPace : Pace::normal;
        const bool suspended = t.suspendAt >= 0 && wall >= t.suspendAt && wall < t.suspendAt + t.suspendMicros;
        if (pace == Pace::rush) {
            if (output.timing.songStarted) out.lostSongMicros += std::max<int64_t>(0, handed - std::max(heard, output.songStartStreamMicros));
            heard = handed; // swallowed at once, never heard
        } else if (pace == Pace::normal) {
            heard = std::min(handed, heard + 100);
        }
        if (wall == t.dropAt) {
            heard += t.dropMicros;
            handed = std::max(handed, heard);
        }
        if (wall == t.lateAt) lateUntil = wall + t.lateMicros;
        const bool room = pace == Pace::rush || handed - heard <= kLatencyMicros - kBufferMicros;
        if (!suspended && wall >= lateUntil && room && pace != Pace::stall &&
            (pace != Pace::rush || wall % t.rushCallbackMicros == 0)) {
            noise = noise * 1103515245u + 12345u;
            const int64_t jitter =
                t.jitterMicros ? static_cast<int64_t>(noise >> 8) % (2 * t.jitterMicros + 1) - t.jitterMicros : 0;
            takeBufferReport(output, wall, handed, kBufferMicros, handed - heard + jitter, wall >= t.playAt, t.playAt);
            handed += kBufferMicros;
        }
        if (suspended || wall < nextReading) continue;
        nextReading = wall + 16667;
        const int64_t shown = advanceSteeredClock(clock, wall, output.timing);
        const int64_t truth = output.timing.songStarted ? std::max<int64_t>(0, heard - output.songStartStreamMicros) : 0;
        const int64_t elapsed = wall - previousReadingWall;
        if (shown < previousShown) fail(wall, "ran backwards");
        // Never races: at most an eighth faster than the wall, unless it jumps to what is heard.
        if (shown - previousShown > elapsed + elapsed / 8 + 1000 && (shown > truth + 1000 || pace == Pace::rush))
            fail(wall, "raced from " + std::to_string(previousShown) + " to " + std::to_string(shown));
        if (pace == Pace::rush && shown > wall - t.playAt + 1000) fail(wall, "ahead of the wall clock");
        if (t.movingBy >= 0 && wall >= t.movingBy && shown == 0) fail(wall, "still at zero");
        if (t.neverAhead && shown > truth + 5000)
            fail(wall, "shows " + std::to_string(shown) + " ahead of " + std::to_string(truth) + " heard");
        const bool settled = (wall >= t.settledFrom && wall < t.settledUntil) ||
                             (t.settledAgainFrom >= 0 && wall >= t.settledAgainFrom);
        if (settled && std::llabs(shown - truth) > 1000)
            fail(wall, "shows " + std::to_string(shown) + " while " + std::to_string(truth) + " is heard");
        if (t.wallRateAtEnd && wall >= kEnd - 3000000) {
            if (wallAtEndStart < 0) {
                wallAtEndStart = wall;
                shownAtEndStart = shown;
            } else if (std::llabs((shown - shownAtEndStart) - (wall - wallAtEndStart)) > 1000) {
                fail(wall, "does not run with the wall clock");
            }
        }
        previousShown = shown;
        previousReadingWall = wall;
        lastTruth = truth;
    }
    if (!t.wallRateAtEnd && previousShown < lastTruth - 1000) fail(kEnd, "fell behind what is heard");
    return out;
}

TEST(SteeredClock, FollowsWhatIsHeardThroughEveryKindOfOutput)
{
    const Timeline timelines[] = {
        {.name = "steady real time", .settledFrom = 600000, .settledUntil = kEnd},
        // Four times real time, as the PulseAudio plugin does at the start with high latency.
        {.name = "a rush of swallowed buffers at the start", .startPace = Pace::rush, .paceChangeAt = 250000,
         .settledFrom = 900000, .settledUntil = kEnd, .openingHeard = true, .rushCallbackMicros = 2000},
        {.name = "jittery delay reports", .jitterMicros = 3000, .settledFrom = 1500000, .settledUntil = kEnd},
        {.name = "audio dropped mid-way", .dropAt = 3000000, .dropMicros = 200000, .settledFrom = 600000,
         .settledUntil = 3000000, .settledAgainFrom = 3500000},
        {.name = "a late callback runs the output dry", .lateAt = 3000000, .lateMicros = 300000,
         .settledFrom = 600000, .settledUntil = 3000000, .settledAgainFrom = 4200000},
        {.name = "a device that rushes forever", .startPace = Pace::rush, .paceChangeAt = kEnd, .wallRateAtEnd = true,
         .neverAhead = false},
        // ALSA's null device: the player ends a stream that swallows audio, so its reports stop.
        {.name = "a device that swallows audio, then its stream ends", .startPace = Pace::rush,
         .paceChangeAt = 2000000, .thenPace = Pace::stall, .wallRateAtEnd = true, .neverAhead = false},
        {.name = "a device whose stream ends before the song is asked for", .startPace = Pace::rush,
         .paceChangeAt = 1200000, .thenPace = Pace::stall, .wallRateAtEnd = true, .neverAhead = false,
         .playAt = 1500000, .movingBy = 1600000},
        {.name = "a device that stalls for good", .paceChangeAt = 3000000, .thenPace = Pace::stall,
         .settledFrom = 600000, .settledUntil = 3000000, .wallRateAtEnd = true, .neverAhead = false},
        {.name = "a rush mid-way, then real time again", .paceChangeAt = 3000000, .thenPace = Pace::rush,
         .paceBackAt = 3500000, .settledFrom = 600000, .settledUntil = 3000000, .settledAgainFrom = 4000000,
         .rushCallbackMicros = 2000},
        {.name = "resumed after a suspend", .suspendAt = 3000000, .suspendMicros = 3000000, .settledFrom = 600000,
         .settledUntil = 3000000, .settledAgainFrom = 6600000},
        {.name = "resumed after a short suspend", .suspendAt = 2000000, .suspendMicros = 200000, .settledFrom = 600000,
         .settledUntil = 2000000, .settledAgainFrom = 2800000},
        // A suspended PulseAudio sink: the first buffers fill it at once, then nothing is asked for
        // or heard for about two seconds, then it runs in real time.
        {.name = "a sleeping sink that wakes up", .startPace = Pace::asleep, .paceChangeAt = 1950000,
         .settledFrom = 2700000, .settledUntil = kEnd, .openingHeard = true},
        // The same, and on waking it swallows buffers faster than it plays them for a moment.
        {.name = "a sleeping sink that wakes up in a rush", .startPace = Pace::asleep, .paceChangeAt = 2000000,
         .thenPace = Pace::rush, .paceBackAt = 2200000, .settledFrom = 3000000, .settledUntil = kEnd,
         .rushCallbackMicros = 2000},
    };
    for (const Timeline& t : timelines) {
        Outcome outcome = runTimeline(t);
        EXPECT_EQ(outcome.failures, "") << t.name;
        if (t.openingHeard) {
            EXPECT_EQ(outcome.lostSongMicros, 0) << t.name << ": the song's audio was swallowed";
        }
    }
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
