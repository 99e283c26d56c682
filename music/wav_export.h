// Offline rendering of the soundtrack.
#pragma once

#include "io/output_file.h"

/// Renders the whole soundtrack through libopenmpt into a WAV file.
/**
  The file is 16-bit PCM, stereo, 44100 Hz, from the song's first row to its end. It goes through
  OutputFile: a file at \p path is replaced whole or not at all (a link is followed to the file it
  names), a device, FIFO or "-" (standard output) is written in place.
  \param path The WAV file to write.
  \return true when the file was written completely; false on any failure (nothing is printed).
*/
bool writeSoundtrackWav(const char* path);

/// Renders the whole soundtrack as a WAV file into an open output, without committing it.
/**
  \param file An open OutputFile.
  \return true when every byte was written; false when the song cannot be rendered or a write
  failed (then file.errorText() says why; it is empty when the song itself failed).
*/
bool writeSoundtrackWav(OutputFile& file);
