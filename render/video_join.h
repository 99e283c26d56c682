// vantrel-render --join OUTPUT PART...: video parts made with --segment joined into one file.
// The pictures are copied as they are, part after part. The sound is decoded from every part,
// each part's stretch cut to exactly the samples its frames cover (a lossy coder's start-up
// samples and its padding at the end dropped), and encoded once for the whole: the sound stays
// in step at every join, however many parts there are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// What a part holds, as ffprobe tells it.
struct VideoPart {
    std::string codec;  // of the pictures
    int width = 0;
    int height = 0;
    int32_t rateNumerator = 0;  // frames per second as a fraction
    int32_t rateDenominator = 1;
    int64_t frames = 0;
    bool sound = false;
};

/// Reads ffprobe's report (its default output of -show_entries stream=codec_type,codec_name,
/// width,height,r_frame_rate,nb_read_packets) into part. False with a message when it names no
/// pictures.
bool readPartReport(const std::string& report, VideoPart& part, std::string& error);

/// The sample (44100 Hz) at which frame `frames` of a video of the given rate starts, counted from
/// its first frame: floor(frames * 44100 * denominator / numerator).
int64_t joinSample(int64_t frames, int32_t rateNumerator, int32_t rateDenominator);

/// The ffconcat script that lists the parts (absolute names) one after the other, each exactly as
/// long as its frames; false with a message for a name the script cannot hold (a line break).
bool concatScript(const std::vector<std::string>& names, const std::vector<VideoPart>& parts, std::string& script,
                  std::string& error);

/// Joins the parts into output; exit status 0 on success, 1 with a message on standard error.
int joinVideoParts(const std::string& output, const std::vector<std::string>& parts);
