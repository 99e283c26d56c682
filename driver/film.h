// The film: the one sequence of frames the demo plays live and vantrel-render plays offline.
// Both programs start it here and take every frame through the same steps, so they cannot drift
// apart. A Film is a plain record over a Scene; a caller with its own Scene (a worker thread, a
// test) plays its own Film.
#pragma once

#include <cstdint>

#include "raytrace/renderer.h"
#include "raytrace/scene.h"
#include "timeline/clock_units.h"  // kFilmEndClock, kFilmSetupClock

// A film in play: the scene it is played in, and the clock of its current frame.
struct Film {
    Scene& scene;
    int32_t clock = 0;  // 0 before the first frame: the first catch-up counts from clock 0
};

// Whether a frame at clock lies past the end. A negative clock also ends the film (the clock is
// read as unsigned), which only a broken clock can give.
constexpr bool filmHasEnded(int32_t clock)
{
    return static_cast<uint32_t>(clock) >= static_cast<uint32_t>(kFilmEndClock);
}

// Readies a scene that setupScene has built for the first frame: runs the timeline's set-up call
// at kFilmSetupClock and puts the film before its first frame (clock 0).
void startFilm(Film& film);

// Moves the film on to the frame at clock: the timeline's catch-up over a long step from the
// current frame, then the scene as it stands at clock. Renders nothing, so a caller may step
// over frames it does not show; it must still advance through every frame's clock in order to
// see the same scenes, as the timeline's catch-up counts from the frame before.
void advanceFilm(Film& film, int32_t clock);

// Renders the current frame into frame (kScreenCells words, row-major) as ShadeValues. Changes
// nothing in the scene but the objects' hit records.
void renderFilmShades(Film& film, uint32_t* frame);
// The same with the caller's renderer memory, for a thread that plays a film of its own.
void renderFilmShades(Film& film, uint32_t* frame, RenderScratch& scratch);

// Turns a frame of ShadeValues from renderFilmShades into console cells in place, with the
// flash of the current frame, and lays the overlay picture open at its clock over them.
void mapFilmCells(const Film& film, uint32_t* frame);

// The current frame as the screen shows it: renderFilmShades, then mapFilmCells.
void drawFilmFrame(Film& film, uint32_t* frame);
