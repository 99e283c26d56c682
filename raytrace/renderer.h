// The frame renderer: one ray per cell from the camera, nearest hit, lights with shadows, one
// level of reflection and the glow of light spheres, packed as ShadeValues.
#pragma once

#include <atomic>
#include <cstdint>

#include "raytrace/scene.h"

// Largest intensity of a ShadeValue.
constexpr uint32_t kMaxIntensity = 960;

// Renders the scene into buffer[y * width + x] for every cell, row 0 at the top, as ShadeValues:
// min(trunc(intensity), 960) * 8 + colour (0..7; 7 where the view ray hits nothing). buffer must
// hold width * height words. A height or width of 0 writes nothing. Changes nothing in the scene
// but the objects' hit records and what the scene's planners ready for the call (the groups' view
// hulls). Not re-entrant; allocates nothing.
void renderFrame(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height);

// Working memory of one renderer call: the yaw turn of every column. A thread that renders on its
// own keeps one of these (512 KiB) for its calls.
struct RenderScratch {
    struct ColumnTurn {
        float c;
        float s;
    };
    ColumnTurn columns[65536];
};

// As renderFrame, but writes only the rows firstRow, firstRow + rowStep, ... of the frame, each
// exactly as renderFrame would (rowStep 0 counts as 1). Uses scratch instead of the renderer's
// own memory, so calls with different scenes and scratch may run at once on different threads.
void renderRows(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height, uint32_t firstRow,
                uint32_t rowStep, RenderScratch& scratch);

// As renderRows, but each next row is the one *nextRow names, taking it (fetch and add 1), until
// that is past the last row. Threads rendering one frame on their own scenes share the counter,
// so each row is rendered once, by whichever thread is free first, exactly as renderFrame would.
// rowDone, when given, is called with each row this call has rendered, right after it.
struct RowDone {
    void (*call)(void* context, uint32_t row) = nullptr;
    void* context = nullptr;
};
void renderSharedRows(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height,
                      std::atomic<uint32_t>& nextRow, RenderScratch& scratch, RowDone rowDone = {});
