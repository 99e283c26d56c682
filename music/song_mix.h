// Rendering the song into output buffers.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <cstddef>
#include <cstdint>

/// The player's output rate in frames per second.
inline constexpr int32_t songSampleRate = 44100;

/// The linear gain of a master volume: 0 (silence) to 256 (full); values outside are clamped.
float gainForVolume(int32_t volume);

/// Loads the embedded soundtrack quietly, set to stop at the song's end.
/**
  \return The module, or null when it does not load. Free it with openmpt_module_destroy().
*/
openmpt_module* loadSoundtrack();

/// Fills \p out with \p frames interleaved stereo float frames of the song at \p volume.
/**
  Past the song's end (or without a song) the frames are silence. Allocates nothing and takes no
  lock of its own, so the audio callback calls it.
  \return The number of frames that came from the song.
*/
size_t mixSongFrames(openmpt_module* song, float* out, size_t frames, int32_t volume);
