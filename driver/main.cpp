// The demo: start-up in its fixed order, the frame loop on the music's clock, the shutdown.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "cells/cell_mapping.h"
#include "cells/cell_tables.h"
#include "console/input.h"
#include "console/terminal.h"
#include "driver/command_line.h"
#include "driver/film.h"
#include "driver/manual_camera.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "driver/still_crew.h"
#include "io/output_file.h"
#include "music/music.h"
#include "raytrace/scene.h"

namespace {

uint32_t FrameBuffer[kScreenCells];

// Set when a still could not be written; told once the user's screen is back.
bool stillFailed = false;

// Builds the still's crew beside the first frames: its scene copies take a while (longer on a
// small or busy machine), and the film should not wait for them. No other code builds scene
// objects meanwhile, so the copies draw their ids as they would on this thread. Held by pointer
// and never destroyed: an exit with the builder still running must not end in std::terminate.
std::thread* crewStarter = nullptr;

void waitForStillCrew()
{
    if (crewStarter && crewStarter->joinable()) crewStarter->join();
}

// The texts printed here are the demo's fixed ones, kept word for word (see console/terminal.cpp).
void grabStill(Scene& scene)
{
    waitForStillCrew();
    printMessage("grabbing...");
    renderStill(scene);
    printMessage("dumping...");
    if (!writeStillFile("dump.raw")) stillFailed = true;
}

// Told once the user's screen is back: key trace lines standard error did not take.
void tellDroppedTrace()
{
    const uint64_t dropped = droppedTraceEvents();
    if (dropped == 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "the key trace dropped %llu events: standard error did not take them\n",
                  static_cast<unsigned long long>(dropped));
    printMessage(text);
}

void runFrames(Film& film, InputState& input, const DemoOptions& options)
{
    Scene& scene = film.scene;
    uint32_t frameCounter = 1;
    FpsRing fpsRing;
    for (;;) {
        const int32_t clock = demoClock();
        if (filmHasEnded(clock)) return;
        const int32_t delta = clock - film.clock;
        if (pollInput(input)) return;
        advanceFilm(film, clock);
        if (input.keyGrab) grabStill(scene);
        if (options.manual) updateManualCamera(delta, input, scene);
        drawFilmFrame(film, FrameBuffer);
        drawFrameRate(FrameBuffer, fpsRing, clock, frameCounter, options.showFps);
        if (options.manual) drawDebugLine(FrameBuffer, scene, clock);
        writeFrame(FrameBuffer);
        if (++frameCounter == 0) return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    initConsole(kScreenColumns, kScreenRows);
    DemoOptions options;
    if (!readCommandLine(argc, argv, options)) {
        // The message goes to the user's own screen, not to the demo's, which is about to vanish.
        releaseConsole();
        printMessage("unknown commandline parameter");
        printMessage("\n");
        return 0;
    }
    if (options.manual) enableMouseForFreeCamera();
    std::atexit(onProcessExit);
    // After the console's own handlers: a signal during a still write removes its temporary file.
    cleanUpOutputsOnSignals();
    printMessage("init..");
    buildCellTables();
    startMusic();
    InputState input;
    resetInput(input);
    Scene scene;
    try {
        setupScene(scene);
    } catch (const std::bad_alloc&) {
        scene.release();
        stopMusic();
        releaseConsole();
        printMessage("\nnot enough memory to build the scenes; the demo cannot start\n");
        return 1;
    }
    // The still key renders on every core; the film's own frames stay on this thread.
    crewStarter = new std::thread([] { startStillCrew(static_cast<int>(std::thread::hardware_concurrency())); });
    setMusicVolume(options.volume);
    showHint();
    Film film{scene};
    startFilm(film);
    playMusic();

    runFrames(film, input, options);

    stopMusic();
    clearScreen(FrameBuffer);
    if (stillFailed) printMessage("the still could not be written to dump.raw\n");
    tellDroppedTrace();
    printMessage("releasing objects:");
    waitForStillCrew();
    stopStillCrew();
    scene.release();
    return 0;
}
