// The still: the current view rendered once more at 1024 x 768 and kept as a raw true-colour
// picture ("dump.raw": no header, rows top to bottom, 3 bytes a pixel in the order blue, green, red).
#pragma once

#include <cstddef>
#include <cstdint>

#include "raytrace/scene.h"

constexpr int kStillWidth = 1024;
constexpr int kStillHeight = 768;
constexpr size_t kStillPixels = size_t{kStillWidth} * kStillHeight;
constexpr size_t kStillBytes = kStillPixels * 3;  // 2359296

// The last still rendered: ShadeValues, row-major, row 0 at the top.
extern uint32_t StillBuffer[kStillPixels];

struct StillColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The true colour of one ShadeValue: lvl = intensity * 255 / 960, and each channel of the bright
// console colour 8 + colour index becomes min(255, channel * lvl / 160). Intensity 0 is black;
// 960 lifts a channel of 84 to 133 and one of 252 to 255; intensities above 960 count as 960.
StillColour stillColour(uint32_t shade);

// stillColour of count ShadeValues as red, green, blue bytes (3 * count at rgb), from a table.
void shadesToRgb(const uint32_t* shades, size_t count, uint8_t* rgb);

// Renders the scene at 1024 x 768 into StillBuffer with the frame renderer, with the scene's
// current wobble: across the still crew's threads when one is started (driver/still_crew.h),
// else on the calling thread; the picture is the same. The scene is left as it was but for the
// objects' hit records.
void renderStill(Scene& scene);

// Converts StillBuffer into kStillBytes bytes at bgr, in the order of the "dump.raw" file
// (blue, green, red; rows top to bottom).
void stillToBgr(uint8_t* bgr);

// Converts StillBuffer into kStillBytes bytes at rgb, in the order red, green, blue, rows top to
// bottom: the pixel rows of a 1024 x 768 8-bit RGB picture, ready for a PNG writer.
void stillToRgb(uint8_t* rgb);

// Writes StillBuffer as raw BGR bytes to path through OutputFile: a regular file at path is
// replaced whole or not at all (a reader never sees a half-written still), and a symbolic link at
// path is replaced, never followed; a device, FIFO or socket there is written in place (a FIFO
// only when someone reads it already). A new file gets the mode a new file would get. Returns true
// when the still is written; on any failure an old file at path is left as it was, no temporary
// file stays, and false is returned. Prints nothing.
bool writeStillFile(const char* path);
