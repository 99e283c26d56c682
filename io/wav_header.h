// The 44-byte header of the soundtrack's WAV files: 16-bit PCM, stereo, 44100 Hz. Written by the
// whole song's export and by the clips and joins of vantrel-render, so every WAV starts alike.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr int kWavHeaderBytes = 44;
inline constexpr uint32_t kWavSampleRate = 44100;
inline constexpr uint32_t kWavFrameBytes = 4;  // two channels of 16 bits

/// Fills header[0..43] for a file holding dataBytes of samples after the header.
inline void fillWavHeader(uint8_t* header, uint32_t dataBytes)
{
    const auto putLe = [](uint8_t* at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
    };
    std::memcpy(header, "RIFF", 4);
    putLe(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLe(header + 16, 16, 4);  // fmt chunk size
    putLe(header + 20, 1, 2);   // PCM
    putLe(header + 22, 2, 2);   // channels
    putLe(header + 24, kWavSampleRate, 4);
    putLe(header + 28, kWavSampleRate * kWavFrameBytes, 4);
    putLe(header + 32, kWavFrameBytes, 2);
    putLe(header + 34, 16, 2);  // bits per sample
    std::memcpy(header + 36, "data", 4);
    putLe(header + 40, dataBytes, 4);
}
