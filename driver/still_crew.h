// The still (and any picture of the frame renderer) rendered on every core: helper threads, each with its own copy of the scene built
// once at start-up, render the rows of the still beside the calling thread, each taking the next
// row that nobody has taken yet. The result is
// the same picture, bit for bit, as one thread renders.
#pragma once

#include <cstdint>

#include "raytrace/scene.h"

// Readies the crew for stills on `threads` threads in all (the caller's and threads - 1 helpers),
// each helper with a scene of its own built by setupScene. Builds every scene before any helper
// starts, on the calling thread, as the scenes' objects draw their ids from one counter. Returns
// the number of threads a still will use: 1 when threads <= 1 or when nothing could be built or
// started (then stills render on the calling thread alone). A crew already running is stopped
// first.
int startStillCrew(int threads);

// Stops and joins the helpers and destroys their scenes. Safe to call when none run.
void stopStillCrew();

// Renders the still of scene into StillBuffer across the crew, the caller rendering its share on
// scene itself while the helpers render theirs on copies brought to scene's state. Returns false,
// having rendered nothing, when the crew has no helpers or the scene cannot be copied. Waits for
// every helper; the helpers only block between stills.
bool renderStillOnCrew(Scene& scene);

// As renderStillOnCrew, for a picture of width x height into buffer (width * height words),
// rendered exactly as renderFrame renders it.
// With rgb (3 bytes a pixel), each thread also turns the rows it renders into their still colours
// there (shadesToRgb), so the picture's bytes are ready when it returns.
bool renderPictureOnCrew(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height, uint8_t* rgb = nullptr);
