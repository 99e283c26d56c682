// The web page's entry points: the film, the free camera, the still and the clock, called from the
// page's JavaScript (browser/page.js) once per animation frame. The page owns the canvas, the sound and
// the keys; this side owns everything the terminal demo and vantrel-render share.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>

#include "cells/cell_mapping.h"
#include "cells/cell_tables.h"
#include "cells/console_palette.h"
#include "cells/overlay_picture.h"
#include "console/input_state.h"
#include "driver/film.h"
#include "driver/manual_camera.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "music/steered_clock.h"
#include "raytrace/scene.h"
#include "raytrace/scene_object.h"
#include "render/console_picture.h"
#include "render/frame_schedule.h"
#include "timeline/clock_units.h"

namespace {

Scene scene;
Film film{scene};
bool sceneBuilt = false;

uint32_t frameCells[kScreenCells];
uint8_t pictureIndices[kPictureWidth * kPictureHeight];
uint32_t pictureRgba[kPictureWidth * kPictureHeight];  // what the canvas takes: R, G, B, A bytes
uint8_t stillRgb[kStillBytes];
uint8_t stillRgba[kStillPixels * 4];

InputState input;
FpsRing fpsRing;
uint32_t frameCounter = 1;

OutputTracker outputTracker;
SteeredClock steeredClock;
int64_t latestHeardStreamMicros = 0;  // the stream time the latest report said is heard

constexpr uint32_t rgbaOf(int colour)
{
    return 0xFF000000u | uint32_t{paletteBlue(colour)} << 16 | uint32_t{paletteGreen(colour)} << 8 |
           uint32_t{paletteRed(colour)};
}

// The 1024 x 768 still of the current view, as the canvas takes it.
void grabStill()
{
    renderStill(scene);
    stillToRgb(stillRgb);
    for (size_t i = 0; i < kStillPixels; ++i) {
        std::memcpy(stillRgba + 4 * i, stillRgb + 3 * i, 3);
        stillRgba[4 * i + 3] = 0xFF;
    }
}

void drawPicture()
{
    drawConsolePicture(frameCells, pictureIndices);
    uint32_t palette[16];
    for (int colour = 0; colour < 16; ++colour) palette[colour] = rgbaOf(colour);
    for (int i = 0; i < kPictureWidth * kPictureHeight; ++i) pictureRgba[i] = palette[pictureIndices[i]];
}

}  // namespace

extern "C" {

// Once, before anything else: the cell tables and the overlay picture built into the page.
EMSCRIPTEN_KEEPALIVE int vantrelInit()
{
    buildCellTables();
    return loadOverlayPictureFrom("/varad.dat") ? 1 : 0;
}

// The film from its start: the scenes built afresh (with the ids a first build draws, so every
// showing is the same film), the set-up timeline call, the frame-rate ring and the keys cleared.
EMSCRIPTEN_KEEPALIVE void vantrelStartFilm()
{
    if (sceneBuilt) scene.release();
    scene = Scene{};
    objectIdCounter = 0;
    setupScene(scene);
    sceneBuilt = true;
    startFilm(film);
    fpsRing = FpsRing{};
    frameCounter = 1;
    std::memset(&input, 0, sizeof input);
    outputTracker = OutputTracker{};
    steeredClock = SteeredClock{};
    latestHeardStreamMicros = 0;
}

// The keys and the mouse as the page last saw them: the page writes the bytes of this record.
EMSCRIPTEN_KEEPALIVE InputState* vantrelInput() { return &input; }

// One frame of the film at clock, as the terminal demo's frame loop takes it: the film moved on,
// the still (grab; vantrelStillPicture then has it), the free camera (manual), the cells, the
// frame-rate readout (showFps), the status line (manual); then the 640 x 400 picture. Returns the
// picture's RGBA bytes.
EMSCRIPTEN_KEEPALIVE uint32_t* vantrelFrame(int32_t clock, int manual, int showFps, int grab)
{
    const int32_t delta = clock - film.clock;
    advanceFilm(film, clock);
    if (grab) grabStill();
    if (manual) updateManualCamera(delta, input, scene);
    drawFilmFrame(film, frameCells);
    drawFrameRate(frameCells, fpsRing, clock, frameCounter, showFps != 0);
    if (manual) drawDebugLine(frameCells, scene, clock);
    ++frameCounter;
    drawPicture();
    return pictureRgba;
}

// The cells of the frame at clock exactly as vantrel-render --cells writes them (no readout, no
// status line): the film moved on, the frame rendered and mapped. Returns the 4000 words.
EMSCRIPTEN_KEEPALIVE uint32_t* vantrelCells(int32_t clock)
{
    advanceFilm(film, clock);
    drawFilmFrame(film, frameCells);
    return frameCells;
}

// The 640 x 400 picture of the cells vantrelCells left, for a benchmark that draws each frame.
EMSCRIPTEN_KEEPALIVE uint32_t* vantrelPicture()
{
    drawPicture();
    return pictureRgba;
}

EMSCRIPTEN_KEEPALIVE int32_t vantrelScheduleClock(int32_t frame, int32_t fps) { return scheduleClock(frame, fps); }
EMSCRIPTEN_KEEPALIVE int32_t vantrelEndClock() { return kFilmEndClock; }
EMSCRIPTEN_KEEPALIVE int32_t vantrelTicks(int32_t milliseconds)
{
    return static_cast<int32_t>(ticksFromSongMilliseconds(milliseconds));
}

// The last still as RGBA bytes, rows from the top.
EMSCRIPTEN_KEEPALIVE uint8_t* vantrelStillPicture() { return stillRgba; }

// One report of the output: at wall time wallMicros the song's stream time heardMicros is heard.
EMSCRIPTEN_KEEPALIVE void vantrelOutputReport(double wallMicros, double heardMicros)
{
    trackOutput(outputTracker, static_cast<int64_t>(wallMicros), static_cast<int64_t>(heardMicros));
    latestHeardStreamMicros = static_cast<int64_t>(heardMicros);
}

// The shown song time in microseconds at wall time wallMicros, steered towards what the output
// reports, as the terminal demo's clock is. songStartStreamMicros is the stream time at which the
// song was started, songStartWallMicros the wall time then, reportWallMicros the wall time of the
// latest report (0: none yet), songMicros the song's length: Web Audio holds the whole song from
// the start, so all of it counts as handed to the output.
EMSCRIPTEN_KEEPALIVE double vantrelSteeredClock(double wallMicros, double reportWallMicros, double songStartStreamMicros,
                                                double songStartWallMicros, double songMicros)
{
    const auto songStartStream = static_cast<int64_t>(songStartStreamMicros);
    OutputTiming timing;
    timing.reportWallMicros = static_cast<int64_t>(reportWallMicros);
    timing.pace = outputTracker.pace;
    timing.songStarted = true;
    timing.songStartWallMicros = static_cast<int64_t>(songStartWallMicros);
    timing.haveSongOffset = outputTracker.haveGoodOffset;
    timing.songOffsetMicros = outputTracker.goodOffset - songStartStream;
    timing.songHandedMicros = static_cast<int64_t>(songMicros);
    timing.reportHeardMicros = latestHeardStreamMicros - songStartStream;
    return static_cast<double>(advanceSteeredClock(steeredClock, static_cast<int64_t>(wallMicros), timing));
}

}  // extern "C"
