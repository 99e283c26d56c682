/*
 * Cuts a stretch of the song into a complete WAV. frameSample turns frame numbers into range ends,
 * soundtrackClip decodes and keeps what lies inside, and soundtrackClipFile moves the bytes into a
 * memory file. Without VANTREL_HAVE_MUSIC both clip functions fail with a message.
 */
#include "render/soundtrack_clip.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "io/wav_header.h"
#include "io/write_all.h"

#ifdef VANTREL_HAVE_MUSIC
#include "music/song_mix.h"
#endif

namespace {

constexpr int32_t kSampleRate = 44100;

}  // namespace

// Multiplying before dividing keeps rounding from adding up: at 24 fps frames 1 and 2 start at
// 1837 and 3675, stretches of 1837 and 1838 samples.
int64_t frameSample(int64_t frame, int32_t fps) { return frame * kSampleRate / fps; }

bool soundtrackClip(int64_t firstSample, int64_t endSample, std::vector<uint8_t>& wav, std::string& error)
{
#ifdef VANTREL_HAVE_MUSIC
    openmpt_module* song = loadSoundtrack();
    if (!song) {
        error = "cannot load the soundtrack";
        return false;
    }
    // No dither, as --wav: the same song always gives the same samples.
    openmpt_module_ctl_set_integer(song, "dither", 0);
    // An empty or reversed range leaves a bare 44-byte header.
    const int64_t count = endSample > firstSample ? endSample - firstSample : 0;
    // Four bytes hold one stereo sample; the zeros stay as silence where the song ends early.
    wav.assign(44 + static_cast<size_t>(count) * 4, 0);
    uint8_t* samples = wav.data() + 44;
    // Rendered from the start and the lead-in dropped: the samples are those of the whole song.
    std::vector<int16_t> chunk(2 * 4096);
    int64_t position = 0;
    while (position < endSample) {
        size_t frames = openmpt_module_read_interleaved_stereo(song, kSampleRate, 4096, chunk.data());
        if (frames == 0) break;
        // The last chunk can run past endSample, so each sample is tested against both ends.
        for (size_t i = 0; i < frames; ++i, ++position)
            if (position >= firstSample && position < endSample)
                std::memcpy(samples + static_cast<size_t>(position - firstSample) * 4, &chunk[i * 2], 4);
    }
    openmpt_module_destroy(song);

    uint8_t* header = wav.data();
    const uint32_t dataBytes = static_cast<uint32_t>(count * 4);
    fillWavHeader(header, dataBytes);
    // Samples are little endian in the file; this host is too (x86-64, ARM64).
    return true;
#else
    (void)firstSample;
    (void)endSample;
    (void)wav;
    error = "this build has no soundtrack";
    return false;
#endif
}

int soundtrackClipFile(int64_t firstSample, int64_t endSample, std::string& error)
{
    std::vector<uint8_t> wav;
    if (!soundtrackClip(firstSample, endSample, wav, error)) return -1;
    int fd = memfd_create("vantrel-soundtrack.wav", MFD_CLOEXEC);
    if (fd < 0 || !writeAll(fd, wav.data(), wav.size()) || lseek(fd, 0, SEEK_SET) != 0) {
        // The message is built before close, which may change errno.
        error = std::string("cannot hold the soundtrack for the video: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}
