#include "render/film_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "cells/cell_tables.h"
#include "cells/overlay_picture.h"
#include "driver/film.h"
#include "driver/scene_setup.h"
#include "driver/still_crew.h"
#include "render/frame_crew.h"
#include "render/frame_records.h"
#include "render/output_set.h"
#include "render/progress_line.h"

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantrel-render: %s\n", message.c_str());
    return 1;
}

// The overlay picture is read only from a regular file: a folder, a FIFO or a pipe such as
// <(cat varad.dat) would give no picture or never end.
bool checkOverlayFile(const std::string& path, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "cannot read the overlay picture " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    error = "cannot read the overlay picture " + path + ": " +
            (S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file");
    return false;
}

// The cell tables and the overlay picture, for runs that map cells.
bool prepareCells(const RenderOptions& options, std::string& error)
{
    fillCellTables();
    if (!options.overlayPath.empty()) {
        int pixelBytes = 0;
        if (!loadOverlayPictureFrom(options.overlayPath.c_str(), &pixelBytes)) {
            error = "cannot read the overlay picture " + options.overlayPath;
            return false;
        }
        // As good as no picture: say so, as for a missing varad.dat.
        if (pixelBytes == 0)
            std::fprintf(stderr,
                         "vantrel-render: warning: the overlay picture %s holds no pixels (it is empty or ends "
                         "before byte %ld, where they begin); the texts' windows are drawn as black bars\n",
                         options.overlayPath.c_str(), kOverlayPixelOffset);
        return true;
    }
    // Not fatal, but the pictures differ from the demo's: the user should know.
    if (!loadOverlayPicture())
        std::fprintf(stderr,
                     "vantrel-render: warning: no overlay picture: varad.dat is neither in the current folder, nor "
                     "beside the program, nor in %s; the texts' windows are drawn as black bars (--overlay FILE "
                     "names a picture)\n",
                     installedOverlayFolder());
    return true;
}

// One pass of the schedule: the film, its frame buffers, and what has been written so far.
struct ScheduleRun {
    const OutputRun& outputs;
    Film& film;
    FrameCrew* crew = nullptr;   // renders the frames on other threads when set
    bool mapsCells = false;      // an output reads cells, or --bench times the whole frame
    bool rendersFrames = false;  // ... or one reads the shades alone
    bool countsFrames = false;   // an output writes the plan's frames: the progress line counts them
    ProgressLine progress;
    int64_t handed = 0;          // frames of the plan handed to the outputs
    int64_t benchFrames = 0;
};

bool isTimedFrame(const RenderOptions& options, int32_t clock)
{
    return options.bench && clock >= options.fromClock && clock < options.toClock;
}

// Whether frame k is rendered (by the crew or here): an output reads its shades or cells, or
// --bench times it. The crew asks the same from its threads.
bool rendersFrame(const OutputRun& outputs, int64_t k, int32_t clock)
{
    const RenderOptions& options = outputs.options;
    return isTimedFrame(options, clock) ||
           anyOutputTakes(outputs, k, clock, options.selects(k, clock), FrameNeed::Shades);
}

// Renders the current frame as far as the outputs need it, or takes it from the crew.
bool renderFrame(ScheduleRun& run, FilmFrame& frame, std::string& error)
{
    static uint32_t shades[kFrameWords];
    static uint32_t cells[kFrameWords];
    if (run.crew != nullptr) {
        const CrewFrame* rendered = nextCrewFrame(*run.crew);
        if (rendered == nullptr || rendered->number != frame.number) {
            error = "the render threads lost step with the film at frame " + std::to_string(frame.number);
            return false;
        }
        std::memcpy(shades, rendered->shades, sizeof shades);
        if (run.mapsCells) std::memcpy(cells, rendered->cells, sizeof cells);
    } else {
        renderFilmShades(run.film, shades);
        if (run.mapsCells) {
            std::memcpy(cells, shades, sizeof cells);
            mapFilmCells(run.film, cells);
        }
    }
    frame.shades = shades;
    if (run.mapsCells) frame.cells = cells;
    return true;
}

// The frame loop. Every frame runs the timeline; only frames that an output takes (or --bench
// times) are rendered: rendering changes nothing the next frame depends on.
bool playSchedule(ScheduleRun& run, std::string& error)
{
    const RenderOptions& options = run.outputs.options;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, options.fps);
        if (filmHasEnded(clock)) return true;
        advanceFilm(run.film, clock);
        FilmFrame frame{k, clock, options.selects(k, clock), &run.film.scene, nullptr, nullptr};
        const bool timed = isTimedFrame(options, clock);
        if (!timed && !anyOutputTakes(run.outputs, k, clock, frame.selected, FrameNeed::Scene)) continue;
        run.benchFrames += timed;
        if (run.rendersFrames && rendersFrame(run.outputs, k, clock) && !renderFrame(run, frame, error)) return false;
        if (!handFrame(run.outputs, frame, error)) return false;
        if (frame.selected && run.countsFrames) showProgress(run.progress, framesDone(run.outputs, ++run.handed));
    }
}

void printBenchResult(const RenderOptions& options, int64_t frames, double seconds)
{
    std::printf("vantrel-render: %lld frames at %d fps in %.3f s: %.1f frames per second\n",
                static_cast<long long>(frames), options.fps, seconds, seconds > 0 ? double(frames) / seconds : 0.0);
}

bool anyNeeds(const OutputRun& outputs, FrameNeed need)
{
    for (const auto& output : outputs.all)
        if (output->need() >= need) return true;
    return false;
}

bool anyWritesPlannedFrames(const OutputRun& outputs)
{
    for (const auto& output : outputs.all)
        if (output->followsPlan() && output->need() != FrameNeed::Nothing) return true;
    return false;
}

bool anyUsesStillCrew(const OutputRun& outputs)
{
    for (const auto& output : outputs.all)
        if (output->usesStillCrew()) return true;
    return false;
}

int runSchedule(const OutputRun& outputs)
{
    const RenderOptions& options = outputs.options;
    std::string error;
    const bool mapsCells = anyNeeds(outputs, FrameNeed::Cells) || options.bench;
    if (mapsCells && !prepareCells(options, error)) return fail(error);

    static Scene scene;
    setupScene(scene);
    Film film{scene};
    startFilm(film);
    ScheduleRun run{outputs, film, nullptr, false, false, false, ProgressLine{}, 0, 0};
    run.mapsCells = mapsCells;
    run.rendersFrames = mapsCells || anyNeeds(outputs, FrameNeed::Shades);
    run.countsFrames = anyWritesPlannedFrames(outputs);

    // More than one thread: the frames on a crew, the still and the rays look's pictures on a
    // crew of their own (rows across the threads).
    const int threads = renderThreads(options.threads);
    FrameCrew crew;
    if (threads > 1 && run.rendersFrames) {
        CrewPlan plan;
        plan.fps = options.fps;
        plan.mapsCells = mapsCells;
        plan.rendersFrame = [&outputs](int64_t k, int32_t clock) { return rendersFrame(outputs, k, clock); };
        if (startFrameCrew(crew, plan, threads)) run.crew = &crew;
    }
    if (anyUsesStillCrew(outputs)) startStillCrew(threads);

    if (run.countsFrames) startProgress(run.progress, options.plan.partFrames, options.quiet);
    const auto start = std::chrono::steady_clock::now();
    const bool played = playSchedule(run, error) && finishOutputs(outputs, run.progress, error);
    endProgress(run.progress, played);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    stopFrameCrew(crew);
    stopStillCrew();
    scene.release();
    if (!played) return fail(error);
    if (options.bench) printBenchResult(options, run.benchFrames, seconds.count());
    return 0;
}

// Opens the outputs, plays the schedule when it is needed and commits the files. The exit status.
int writeOutputs(const OutputRun& outputs)
{
    const RenderOptions& options = outputs.options;
    std::string error;
    if ((!options.overlayPath.empty() && !checkOverlayFile(options.overlayPath, error)) ||
        !openOutputs(outputs, error))
        return fail(error);
    if (options.wantsSchedule()) {
        int status = runSchedule(outputs);
        if (status != 0) return status;
    } else {
        ProgressLine none;
        if (!finishOutputs(outputs, none, error)) return fail(error);
    }
    return commitOutputs(outputs, error) ? 0 : fail(error);
}

}  // namespace

int runFilm(const RenderOptions& options)
{
    const OutputRun outputs{options, options.outputs};
    const int status = writeOutputs(outputs);
    if (status != 0) abandonOutputs(outputs);
    return status;
}
