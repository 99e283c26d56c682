/*
 * Loads the embedded module and renders it into interleaved stereo floats, padded with silence and
 * scaled by the volume. The caller owns the module and passes it to each mix.
 */
#include "music/song_mix.h"

#include "music/soundtrack.h"

#include <algorithm>

float gainForVolume(int32_t volume)
{
    return static_cast<float>(std::clamp<int32_t>(volume, 0, 256)) / 256.0f;
}

openmpt_module* loadSoundtrack()
{
    openmpt_module* song = openmpt_module_create_from_memory2(
        soundtrackModule, soundtrackModuleSize, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (song) {
        openmpt_module_set_log_func(song, openmpt_log_func_silent, nullptr);
        openmpt_module_set_error_func(song, openmpt_error_func_ignore, nullptr);
        openmpt_module_ctl_set_text(song, "play.at_end", "stop");
    }
    return song;
}

size_t mixSongFrames(openmpt_module* song, float* out, size_t frames, int32_t volume)
{
    size_t rendered = 0;
    if (song) {
        // libopenmpt renders at most what it is asked for; loop in case it returns in pieces.
        while (rendered < frames) {
            size_t got = openmpt_module_read_interleaved_float_stereo(song, songSampleRate, frames - rendered,
                                                                      out + 2 * rendered);
            // No frames means the song has ended; without this exit the loop would never finish.
            if (got == 0) break;
            rendered += got;
        }
    }
    // Each frame takes two floats: with 200 of 512 frames rendered, floats 400 to 1023 become
    // silence, and the gain below needs to touch only the first 400.
    std::fill(out + 2 * rendered, out + 2 * frames, 0.0f);
    float gain = gainForVolume(volume);
    if (gain != 1.0f) {
        for (size_t i = 0; i < 2 * rendered; ++i) out[i] *= gain;
    }
    return rendered;
}
