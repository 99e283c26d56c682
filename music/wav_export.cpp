#include "music/wav_export.h"

#include "io/wav_header.h"
#include "music/song_mix.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int channels = 2;
constexpr int bytesPerSample = 2;

// Renders the whole song, then writes the header and the samples: the sizes go first, so the
// file can also go to a pipe.
bool renderInto(OutputFile& file, openmpt_module* song)
{
    std::vector<int16_t> samples;
    int16_t buffer[2 * 4096];
    for (;;) {
        size_t frames = openmpt_module_read_interleaved_stereo(song, songSampleRate, 4096, buffer);
        if (frames == 0) break;
        samples.insert(samples.end(), buffer, buffer + frames * channels);
        if (samples.size() * bytesPerSample > 0xFFFFFF00u) return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * bytesPerSample);
    uint8_t header[kWavHeaderBytes];
    fillWavHeader(header, dataBytes);
    // Samples are little endian in the file; this host is too (x86-64, ARM64).
    return file.write(header, sizeof header) && file.write(samples.data(), dataBytes);
}

} // namespace

bool writeSoundtrackWav(OutputFile& file)
{
    openmpt_module* song = loadSoundtrack();
    if (!song) return false;
    // No dither: the same song always gives the same file.
    openmpt_module_ctl_set_integer(song, "dither", 0);
    const bool written = renderInto(file, song);
    openmpt_module_destroy(song);
    return written;
}

bool writeSoundtrackWav(const char* path)
{
    if (!path || !*path) return false;
    OutputFile file;
    return file.open(path) && writeSoundtrackWav(file) && file.commit();
}
