// The options of vantrel-render that make the film shareable: video, GIF and asciicast files,
// the progress line and segments of the schedule.
#pragma once

#include <cstdint>
#include <string>

enum class VideoLook { Console, Rays };

// The frames a run writes, worked out from the schedule and --segment once options are read.
struct FramePlan {
    int64_t totalFrames = 0;     // frames of the whole selection (every part)
    int64_t originFrame = -1;    // schedule number of its first frame
    int64_t firstFrame = -1;     // first and last frame of this part (-1: none)
    int64_t lastFrame = -1;
    int64_t partFrames = 0;
    int64_t firstIndex = 0;      // index of the part's first frame in the whole selection
    int64_t previousFrame = -1;  // the selected frame before the part; -1 in the first part
    bool lastPart = true;
};

struct ShareOptions {
    std::string videoPath;      // empty: not asked for
    std::string gifPath;
    std::string webpPath;
    std::string asciicastPath;
    VideoLook look = VideoLook::Console;
    int32_t scale = 0;          // 0: not given (2 for the console look)
    int32_t raysWidth = 0;      // --size, for the rays look
    int32_t raysHeight = 0;
    bool trueColour = true;     // --colours 24bit (default) or 16
    bool quiet = false;
    bool beat = true;           // the rays look shows the beat flashes (--no-beat: as the still)
    int32_t segment = 1;        // --segment K/N: the K-th (1..N) of N parts
    int32_t segments = 1;
    FramePlan plan;

    bool wantsPictures() const { return !videoPath.empty() || !gifPath.empty() || !webpPath.empty(); }
    bool wantsAnimation() const { return !gifPath.empty() || !webpPath.empty(); }
    bool wantsFrames() const { return wantsPictures() || !asciicastPath.empty(); }
    bool wantsCells() const { return !asciicastPath.empty() || (wantsPictures() && look == VideoLook::Console); }
    // The console look enlarged by the chosen factor, or the rays look's size.
    int32_t effectiveScale() const { return scale > 0 ? scale : 2; }
};

struct ShareOptionSpec {
    const char* name;
    int arguments;  // 0 or 1
};

/// The option named name (without "--") when it is one of these, else null.
const ShareOptionSpec* findShareOption(const std::string& name);

/// Reads one of these options (value null for one without a value). False with a message naming
/// the option.
bool applyShareOption(const std::string& name, const char* value, ShareOptions& options, std::string& error);

/// Checks the combination once every option is read. False with a message.
bool checkShareOptions(const ShareOptions& options, std::string& error);

/// The frame rate of a run that gave no --fps: 25 with a GIF or WebP (a rate a GIF keeps), 30
/// with a video (the pictures change on the music: 60 would double the size for little), else
/// fallback.
int32_t defaultShareRate(const ShareOptions& options, int32_t fallback);

/// False with the reason when a GIF cannot keep fps / every frames a second: its delays are
/// whole hundredths of a second, and players show a delay below 2 as 10.
bool checkGifRate(int32_t fps, int32_t every, std::string& error);

/// The help text of these options.
extern const char kShareUsage[];
