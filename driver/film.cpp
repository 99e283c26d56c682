/*
 * Moves a film's scene from clock to clock and draws it in two passes, shades first and console
 * cells second, within the same buffer.
 */
#include "driver/film.h"

#include "cells/cell_mapping.h"
#include "raytrace/renderer.h"
#include "timeline/timeline.h"

void startFilm(Film& film)
{
    updateTimeline(film.scene, kFilmSetupClock);
    film.clock = 0;
}

void advanceFilm(Film& film, int32_t clock)
{
    // film.clock must still hold the previous frame's clock here.
    advanceTimeline(film.scene, film.clock, clock);
    film.clock = clock;
}

void renderFilmShades(Film& film, uint32_t* frame)
{
    renderFrame(film.scene, frame, kScreenColumns, kScreenRows);
}

void mapFilmCells(const Film& film, uint32_t* frame)
{
    mapCells(frame, film.scene.flash);
    applyOverlays(frame, film.clock);
}

void drawFilmFrame(Film& film, uint32_t* frame)
{
    renderFilmShades(film, frame);
    mapFilmCells(film, frame);
}
