// The frames a run writes: the schedule's frames in --from .. --to that are a multiple of --every,
// of them the part that --segment asks for. Worked out once, when the options are read; every
// output that writes frames follows it.
#pragma once

#include <cstdint>
#include <string>

/// The frames asked for: frame k at clock is selected when fromClock <= clock < toClock and k is
/// a multiple of every; --segment K/N asks for part K of N.
struct FrameSelection {
    int32_t fps = 60;
    int32_t fromClock = 0;
    int32_t toClock = 0;
    int32_t every = 1;
    int32_t segment = 1;
    int32_t segments = 1;
};

/// Whether frame k at clock is in the selection's range and a multiple of its every.
bool inSelection(const FrameSelection& selection, int64_t frame, int32_t clock);

struct FramePlan {
    int64_t totalFrames = 0;     // frames of the whole selection (every part)
    int64_t originFrame = -1;    // schedule number of its first frame
    int64_t firstFrame = -1;     // first and last frame of this part (-1: none)
    int64_t lastFrame = -1;
    int64_t partFrames = 0;
    int64_t firstIndex = 0;      // index of the part's first frame in the whole selection
    int64_t previousFrame = -1;  // the selected frame before the part; -1 in the first part
    bool lastPart = true;
    bool wholeFilm = true;       // neither --from, --to nor --segment narrows the film
};

/// Works out the plan of selection and narrows its fromClock and toClock to the part that its
/// segment asks for. False with a message when the selection has no frame although frames are
/// wanted, or cannot be split that way.
bool planFrames(FrameSelection& selection, bool framesWanted, FramePlan& plan, std::string& error);

/// Song millisecond of frame k at fps frames per second.
inline int64_t frameMillisecond(int64_t frame, int32_t fps) { return frame * 1000 / fps; }
