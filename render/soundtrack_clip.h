// A stretch of the soundtrack as a WAV file in memory, for a video whose sound must start and end
// with its pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The first sample (44100 Hz) heard with frame k of a schedule at fps frames per second:
/// floor(k * 44100 / fps). Consecutive frames' stretches tile the song without gap or overlap.
int64_t frameSample(int64_t frame, int32_t fps);

/// Renders samples [firstSample, endSample) of the soundtrack (16-bit stereo 44100 Hz, the same
/// samples as the whole song's WAV; silence past the song's end) as a WAV file into wav. False
/// with a message.
bool soundtrackClip(int64_t firstSample, int64_t endSample, std::vector<uint8_t>& wav, std::string& error);

/// Renders samples [firstSample, endSample) of the soundtrack (16-bit stereo 44100 Hz, the same
/// samples as --wav; silence past the song's end) as a WAV file into an anonymous memory file.
/// Returns its descriptor (close-on-exec, at offset 0), or -1 with a message in error.
int soundtrackClipFile(int64_t firstSample, int64_t endSample, std::string& error);
