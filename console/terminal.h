// The terminal layer: turns the terminal the demo runs in into its 80 x 50 cell screen, writes
// frames of console cells, and hands the terminal back intact on every way out.
//
// Set-up (when standard output is a terminal): alternate screen, cursor hidden, autowrap off, the
// title "Vantrel", a request to resize to the picture's size (160 x 50 for usual cells, 80 x 50 for
// square ones; none when there is room for 160 x 50 already), colours as chooseColourMode picks
// them (256 where TERM=xterm tells 8 but the terminal tells the colour of palette entry 255).
// When standard input is a terminal too: raw mode (Ctrl+C is an ordinary key), mouse reports (any
// motion, SGR coordinates), and the kitty keyboard protocol with key-release reports where the
// terminal answers for it. When standard output is not a terminal, or a terminal that cannot place
// the cursor (TERM=dumb; then one line on standard error says so), no frame is ever written; the
// demo still runs.
//
// The picture is centred in a larger terminal and clipped to a smaller one (both follow a resize);
// a clipped last frame is told in one line on standard output after the hand-back. Where the
// terminal has room for 160 x 50 cells and its cells are about twice as tall as wide (as most
// are; CSI 16 t or the pixel size of TIOCGWINSZ tells), each picture cell is drawn two columns
// wide, which gives the picture its shape; VANTREL_PICTURE=wide or narrow forces either. Frames
// are synchronized updates unless the terminal answered that it does not know mode 2026.
//
// Hand-back (normal end, clearScreen, exit, SIGTERM, SIGHUP, SIGINT, SIGQUIT and the fatal
// signals) restores every mode and the terminal settings; a signal then acts as it would have.
// An ending signal or SIGTSTP that lands on another thread is passed on to the thread that called
// initConsole, which writes the frames, so that its wait in a write never locks the hand-back out.
// SIGTSTP hands the terminal back before the process stops; it is taken again on continue and the
// next frame is drawn in full.
#pragma once

#include <cstdint>

#include "cells/cell_tables.h"

/// Sets up the terminal as the demo's screen of width x height cells (the demo passes 80 and 50).
/// Registers the hand-back with the exit-time functions. Waits at most a few hundred milliseconds
/// for the terminal's answer to the keyboard-protocol query. Call once, first of all.
void initConsole(int32_t width, int32_t height);

/// Shows the 80 x 50 cells (row-major): one write of the cells that changed since the last frame,
/// as a synchronized update, clipped to the terminal's current size, leaving the text cursor where
/// messages print. Returns the number of bytes written (0 when nothing changed or no terminal).
int writeFrame(const ConsoleCell* cells);

/// Fills the 4000 cells with blanks in light grey on black, writes them, and hands the terminal
/// back, so that later messages appear on the user's own screen.
void clearScreen(ConsoleCell* cells);

/// Prints " use alt+enter? " at the message cursor.
void showHint();

/// The exit-time handler: prints "CTRL C !!!!!!!!!!!!!!!!!!!!!" and a line break. It signals no
/// other process.
void onProcessExit();

/// Where the picture's cell (0, 0) sits on the terminal (0-based) and how many columns a cell
/// takes, as the last frame was placed: the mouse reports are mapped back to picture cells by it.
void picturePlacement(int& top, int& left, int& cellWidth);

/// Prints a message (no line break added) to standard output at the message cursor: on the top
/// row of the demo's screen while it is shown (the next frame is then drawn in full, covering it),
/// else on the user's screen.
void printMessage(const char* text);

/// Hands the terminal back now: every mode off, terminal settings as before. Idempotent.
void releaseConsole();

/// Mouse reports serve only the free camera. GNU screen holds a lone Escape back while they are
/// on (until the next key or mouse report comes), so there initConsole leaves them off and this
/// turns them on; elsewhere they are on from the start and this changes nothing.
void enableMouseForFreeCamera();
