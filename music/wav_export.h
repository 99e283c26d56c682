// Offline rendering of the soundtrack.
#pragma once

/// Renders the whole soundtrack through libopenmpt into a WAV file.
/**
  The file is 16-bit PCM, stereo, 44100 Hz, from the song's first row to its end. It is written to
  a temporary file in the same folder and renamed over \p path, so a failed export never leaves a
  partial file behind and an existing link at \p path is replaced, not followed.
  \param path The WAV file to write.
  \return true when the file was written completely; false on any failure (nothing is printed).
*/
bool writeSoundtrackWav(const char* path);
