#include "music/music.h"

#include "music/alsa_check.h"
#include "music/audio_quiet.h"
#include "music/song_mix.h"
#include "music/steered_clock.h"
#include "timeline/clock_units.h"

#include <libopenmpt/libopenmpt.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

// libopenmpt 0.3 brought the play.at_end control the player relies on.
constexpr uint32_t oldestLibopenmpt = (0u << 24) | (3u << 16);

// The output buffer asked for at least (seconds).
constexpr double minimumLatencySeconds = 0.15;

openmpt_module* songHandle = nullptr;
PaStream* outputStream = nullptr;
bool portAudioStarted = false;
bool playing = false;

std::atomic<int32_t> masterVolume{256};

// Set by playMusic, read by the audio callback: the song is wanted from requestWallMicros on.
std::atomic<bool> songRequested{false};
std::atomic<int64_t> requestWallMicros{0};

// The audio callback's own state (before the stream starts only the main thread touches it).
double streamLatencySeconds = 0.0;
int64_t framesHanded = 0;
OutputClock outputClock;
int64_t firstCallbackWallMicros = -1;

// An output this far ahead of the wall clock swallows audio as fast as it is made (ALSA's null
// device): nothing of it is heard, so the stream ends rather than keep a core busy, and the clock
// runs on the wall.
constexpr int64_t swallowedMicros = 5000000;

// The latest OutputTiming, handed from the audio callback to the main thread (a sequence lock: the
// writer makes the version odd while it writes).
struct PublishedTiming {
    std::atomic<uint32_t> version{0};
    std::atomic<int64_t> reportWallMicros{0}, pace{0}, songStarted{0}, songStartWallMicros{0},
        haveSongOffset{0}, songOffsetMicros{0}, songHandedMicros{0}, reportHeardMicros{0};
};
PublishedTiming published;

SteeredClock shownClock;
int64_t playStartMicros = 0;

int64_t wallMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void publish(const OutputTiming& t)
{
    const uint32_t v = published.version.load(std::memory_order_relaxed);
    published.version.store(v + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    published.reportWallMicros.store(t.reportWallMicros, std::memory_order_relaxed);
    published.pace.store(static_cast<int64_t>(t.pace), std::memory_order_relaxed);
    published.songStarted.store(t.songStarted, std::memory_order_relaxed);
    published.songStartWallMicros.store(t.songStartWallMicros, std::memory_order_relaxed);
    published.haveSongOffset.store(t.haveSongOffset, std::memory_order_relaxed);
    published.songOffsetMicros.store(t.songOffsetMicros, std::memory_order_relaxed);
    published.songHandedMicros.store(t.songHandedMicros, std::memory_order_relaxed);
    published.reportHeardMicros.store(t.reportHeardMicros, std::memory_order_relaxed);
    published.version.store(v + 2, std::memory_order_release);
}

OutputTiming readPublished()
{
    OutputTiming t;
    for (;;) {
        const uint32_t before = published.version.load(std::memory_order_acquire);
        t.reportWallMicros = published.reportWallMicros.load(std::memory_order_relaxed);
        t.pace = static_cast<OutputPace>(published.pace.load(std::memory_order_relaxed));
        t.songStarted = published.songStarted.load(std::memory_order_relaxed) != 0;
        t.songStartWallMicros = published.songStartWallMicros.load(std::memory_order_relaxed);
        t.haveSongOffset = published.haveSongOffset.load(std::memory_order_relaxed) != 0;
        t.songOffsetMicros = published.songOffsetMicros.load(std::memory_order_relaxed);
        t.songHandedMicros = published.songHandedMicros.load(std::memory_order_relaxed);
        t.reportHeardMicros = published.reportHeardMicros.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && published.version.load(std::memory_order_relaxed) == before) return t;
    }
}

// Seconds from the callback to the moment the first frame of its buffer is heard.
double outputDelaySeconds(const PaStreamCallbackTimeInfo* time)
{
    if (time && (time->currentTime != 0.0 || time->outputBufferDacTime != 0.0)) {
        double delay = time->outputBufferDacTime - time->currentTime;
        if (delay >= 0.0 && delay < 2.0) return delay;
    }
    // Some back ends give no times: use the latency the stream reported.
    return streamLatencySeconds;
}

int64_t microsFromFrames(int64_t frames)
{
    return frames * 1000000 / songSampleRate;
}

int renderAudio(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
                PaStreamCallbackFlags, void*)
{
    const int64_t now = wallMicros();
    if (firstCallbackWallMicros < 0) firstCallbackWallMicros = now;
    const bool swallowing = outputClock.tracker.pace == OutputPace::notRealTime &&
                            microsFromFrames(framesHanded) - (now - firstCallbackWallMicros) > swallowedMicros;
    if (swallowing) return paComplete;
    const bool song = takeBufferReport(outputClock, now, microsFromFrames(framesHanded),
                                       microsFromFrames(static_cast<int64_t>(frameCount)),
                                       static_cast<int64_t>(outputDelaySeconds(time) * 1e6),
                                       songRequested.load(std::memory_order_acquire),
                                       requestWallMicros.load(std::memory_order_relaxed));
    float* out = static_cast<float*>(output);
    if (song) {
        mixSongFrames(songHandle, out, frameCount, masterVolume.load(std::memory_order_relaxed));
    } else {
        // Silence while the output settles, so that the song's opening is heard.
        std::fill(out, out + 2 * frameCount, 0.0f);
    }
    framesHanded += static_cast<int64_t>(frameCount);
    publish(outputClock.timing);
    return paContinue;
}

bool openOutputStream()
{
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info) return false;
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 2;
    parameters.sampleFormat = paFloat32;
    // The clock follows the reported output times, so a generous buffer costs nothing in sync and
    // keeps a busy machine from running the output dry.
    parameters.suggestedLatency = std::max(info->defaultHighOutputLatency, minimumLatencySeconds);
    if (Pa_OpenStream(&outputStream, nullptr, &parameters, songSampleRate, paFramesPerBufferUnspecified,
                      paNoFlag, renderAudio, nullptr) != paNoError) {
        outputStream = nullptr;
        return false;
    }
    // No real-time scheduling for the callback: where the system refuses it, PortAudio's ALSA
    // stream fails to start, prints its own assertions onto the screen and leaks; the generous
    // buffer is what keeps a busy machine from running the output dry.
    const PaStreamInfo* streamInfo = Pa_GetStreamInfo(outputStream);
    streamLatencySeconds = streamInfo ? streamInfo->outputLatency : 0.0;
    return true;
}

void closeAudio()
{
    if (outputStream) {
        Pa_AbortStream(outputStream);
        Pa_CloseStream(outputStream);
        outputStream = nullptr;
    }
    if (portAudioStarted) {
        Pa_Terminate();
        portAudioStarted = false;
    }
}

} // namespace

int32_t ticksFromMilliseconds(int32_t ms)
{
    return static_cast<int32_t>(ticksFromSongMilliseconds(ms));
}

int32_t startMusic()
{
    if (songHandle || portAudioStarted) return musicOk;
    if (openmpt_get_library_version() < oldestLibopenmpt) return musicLibraryTooOld;
    quietAudioStack();
    // PortAudio's ALSA scan aborts the process on some configurations; those play silently.
    if (!alsaConfigurationIsSafe()) return musicStartFailed;
    if (Pa_Initialize() != paNoError) return musicStartFailed;
    portAudioStarted = true;
    if (!openOutputStream()) {
        closeAudio();
        return musicStartFailed;
    }
    songHandle = loadSoundtrack();
    if (!songHandle) {
        closeAudio();
        return musicNotLoaded;
    }
    // The stream runs (silent) from now on, so that it has settled into real time when the song
    // starts.
    framesHanded = 0;
    firstCallbackWallMicros = -1;
    outputClock = OutputClock{};
    publish(outputClock.timing);
    songRequested.store(false);
    if (Pa_StartStream(outputStream) != paNoError) {
        closeAudio();
        return musicStartFailed;
    }
    return musicOk;
}

void playMusic()
{
    if (playing) return;
    playing = true;
    shownClock = SteeredClock{};
    playStartMicros = wallMicros();
    shownClock.lastWallMicros = playStartMicros;
    if (!outputStream) return; // no sound: the silent clock is the wall clock from now on
    requestWallMicros.store(playStartMicros, std::memory_order_relaxed);
    songRequested.store(true, std::memory_order_release);
}

int32_t demoClock()
{
    if (!playing) return 0;
    const int64_t now = wallMicros();
    const int64_t shown = outputStream ? advanceSteeredClock(shownClock, now, readPublished()) : now - playStartMicros;
    return ticksFromMilliseconds(static_cast<int32_t>(shown / 1000));
}

void setMusicVolume(int32_t volume)
{
    masterVolume.store(std::clamp<int32_t>(volume, 0, 256));
}

void stopMusic()
{
    closeAudio();
    if (songHandle) {
        openmpt_module_destroy(songHandle);
        songHandle = nullptr;
    }
    playing = false;
}
