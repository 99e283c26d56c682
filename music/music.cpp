#include "music/music.h"

#include "music/audio_quiet.h"
#include "music/song_mix.h"
#include "music/steered_clock.h"

#include <libopenmpt/libopenmpt.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

// libopenmpt 0.3 brought the play.at_end control the player relies on.
constexpr uint32_t oldestLibopenmpt = (0u << 24) | (3u << 16);

openmpt_module* songHandle = nullptr;
PaStream* outputStream = nullptr;
bool portAudioStarted = false;
bool playing = false;

// Written by the main thread only before the stream starts, then read by the callback.
double streamLatencySeconds = 0.0;
int64_t framesRendered = 0;

std::atomic<int32_t> masterVolume{256};
// Song time heard now = wall time now + songOffsetMicros. The audio callback refreshes it per
// buffer; the silent clock sets it once in playMusic.
std::atomic<int64_t> songOffsetMicros{0};

SteeredClock shownClock;
// The wall time of playMusic: no song can be heard further than the time since.
int64_t playStartMicros = 0;

int64_t wallMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Seconds from the callback's start to the moment its first frame reaches the speaker.
double outputDelaySeconds(const PaStreamCallbackTimeInfo* time)
{
    if (time && time->currentTime > 0.0 && time->outputBufferDacTime > 0.0) {
        double delay = time->outputBufferDacTime - time->currentTime;
        if (delay >= 0.0 && delay < 1.0) return delay;
    }
    // Stream times on some back ends stall or read 0: use the latency the stream reported.
    return streamLatencySeconds;
}

int renderAudio(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
                PaStreamCallbackFlags, void*)
{
    int64_t now = wallMicros();
    double delay = outputDelaySeconds(time);
    // The first frame of this buffer is song frame framesRendered and is heard after delay.
    int64_t songMicros = framesRendered * 1000000 / songSampleRate;
    songOffsetMicros.store(songMicros - static_cast<int64_t>(delay * 1e6) - now, std::memory_order_relaxed);
    mixSongFrames(songHandle, static_cast<float*>(output), frameCount,
                  masterVolume.load(std::memory_order_relaxed));
    framesRendered += static_cast<int64_t>(frameCount);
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
    // The clock compensates for latency, so the safer high latency costs nothing in sync.
    parameters.suggestedLatency = info->defaultHighOutputLatency;
    if (Pa_OpenStream(&outputStream, nullptr, &parameters, songSampleRate, paFramesPerBufferUnspecified,
                      paNoFlag, renderAudio, nullptr) != paNoError) {
        outputStream = nullptr;
        return false;
    }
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
    return static_cast<int32_t>((static_cast<int64_t>(ms) * 25) / 3);
}

int32_t startMusic()
{
    if (songHandle || portAudioStarted) return musicOk;
    if (openmpt_get_library_version() < oldestLibopenmpt) return musicLibraryTooOld;
    quietAudioStack();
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
    return musicOk;
}

void playMusic()
{
    if (playing) return;
    playing = true;
    shownClock = SteeredClock{};
    framesRendered = 0;
    // Until the first buffer reports its timing, expect the song's start to be heard after the
    // stream's latency (the silent clock has none).
    double expectedDelay = outputStream ? streamLatencySeconds : 0.0;
    playStartMicros = wallMicros();
    songOffsetMicros.store(-playStartMicros - static_cast<int64_t>(expectedDelay * 1e6));
    if (outputStream && Pa_StartStream(outputStream) == paNoError) return;
    // No sound: the silent clock is the wall clock from now on.
    closeAudio();
}

int32_t demoClock()
{
    if (!playing) return 0;
    int64_t now = wallMicros();
    // A device that swallows buffers faster than it plays them must not rush the film.
    int64_t target = std::min(now + songOffsetMicros.load(std::memory_order_relaxed), now - playStartMicros);
    int64_t shown = advanceSteeredClock(shownClock, now, target);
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
