#include "render/rays_picture.h"

#include <atomic>

#include "driver/still.h"
#include "render/rays_beat.h"

namespace {

struct RowColouring {
    const Scene* scene;
    const RaysPictureTarget* target;
};

void colourRow(void* context, uint32_t row)
{
    const auto& colouring = *static_cast<const RowColouring*>(context);
    colourRaysRows(*colouring.scene, *colouring.target, row, 1);
}

}  // namespace

void colourRaysRows(const Scene& scene, const RaysPictureTarget& target, uint32_t first, uint32_t count)
{
    const size_t start = size_t{first} * target.width, pixels = size_t{count} * target.width;
    // flashedShadesToRgb writes every byte of each pixel, so it stands in for the still colours.
    if (target.flashes && scene.flash != 0) flashedShadesToRgb(target.shades + start, pixels, target.rgb + 3 * start);
    else shadesToRgb(target.shades + start, pixels, target.rgb + 3 * start);
}

void renderRaysPicture(Scene& scene, const RaysPictureTarget& target, RenderScratch& scratch)
{
    // One thread takes every row in order: each row is rendered exactly as renderFrame renders it.
    std::atomic<uint32_t> nextRow{0};
    RowColouring colouring{&scene, &target};
    renderSharedRows(scene, target.shades, target.width, target.height, nextRow, scratch, RowDone{colourRow, &colouring});
}
