#include "music/wav_export.h"

#include "music/song_mix.h"

#include <libopenmpt/libopenmpt.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int channels = 2;
constexpr int bytesPerSample = 2;

void putLe(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 44-byte header of a 16-bit PCM stereo WAV holding dataBytes of samples.
void fillWavHeader(unsigned char* header, uint32_t dataBytes)
{
    std::memcpy(header, "RIFF", 4);
    putLe(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLe(header + 16, 16, 4); // fmt chunk size
    putLe(header + 20, 1, 2);  // PCM
    putLe(header + 22, channels, 2);
    putLe(header + 24, songSampleRate, 4);
    putLe(header + 28, songSampleRate * channels * bytesPerSample, 4);
    putLe(header + 32, channels * bytesPerSample, 2);
    putLe(header + 34, 8 * bytesPerSample, 2);
    std::memcpy(header + 36, "data", 4);
    putLe(header + 40, dataBytes, 4);
}

bool writeAll(int fd, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Renders the whole song after a placeholder header, then writes the real header.
bool renderInto(int fd, openmpt_module* song)
{
    unsigned char header[44];
    fillWavHeader(header, 0);
    if (!writeAll(fd, header, sizeof header)) return false;
    int16_t buffer[2 * 4096];
    uint64_t dataBytes = 0;
    for (;;) {
        size_t frames = openmpt_module_read_interleaved_stereo(song, songSampleRate, 4096, buffer);
        if (frames == 0) break;
        size_t bytes = frames * channels * bytesPerSample;
        // Samples are little endian in the file; this host is too (x86-64, ARM64).
        if (!writeAll(fd, buffer, bytes)) return false;
        dataBytes += bytes;
        if (dataBytes > 0xFFFFFF00u) return false;
    }
    fillWavHeader(header, static_cast<uint32_t>(dataBytes));
    return pwrite(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

// Creates a new file beside path with a name nobody else uses; -1 on failure.
int createTemporaryBeside(const std::string& path, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

bool writeSoundtrackWav(const char* path)
{
    if (!path || !*path) return false;
    openmpt_module* song = loadSoundtrack();
    if (!song) return false;
    // No dither: the same song always gives the same file.
    openmpt_module_ctl_set_integer(song, "dither", 0);
    std::string temporary;
    int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) {
        openmpt_module_destroy(song);
        return false;
    }
    bool ok = renderInto(fd, song);
    openmpt_module_destroy(song);
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temporary.c_str(), path) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}
