// The rays look's picture of a frame: the frame renderer at the picture's size, each row turned
// into its still colours (or, on a beat flash, the flash's colours) as soon as it is rendered.
#pragma once

#include <cstdint>

#include "raytrace/renderer.h"
#include "raytrace/scene.h"

// Where a picture goes: width * height ShadeValues and 3 * width * height RGB bytes.
struct RaysPictureTarget {
    uint16_t width = 0;
    uint16_t height = 0;
    bool flashes = true;  // a frame of the beat flash shows it (--no-beat: as the still)
    uint32_t* shades = nullptr;
    uint8_t* rgb = nullptr;
};

// Renders the picture of scene's current state on the calling thread alone with scratch: the
// same bytes as renderFrame followed by shadesToRgb (and flashedShadesToRgb on a flash frame).
void renderRaysPicture(Scene& scene, const RaysPictureTarget& target, RenderScratch& scratch);

// The RGB bytes of the rendered rows first to first + count - 1 of target (their shades are
// rendered), as the scene's flash shows them.
void colourRaysRows(const Scene& scene, const RaysPictureTarget& target, uint32_t first, uint32_t count);
