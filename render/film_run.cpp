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

// The most memory the rays look's pictures may take on the frame crew (1440 x 1080 on 15 threads
// takes 0.23 GB).
constexpr size_t kMostCrewPictureBytes = size_t{3} << 29;
constexpr int kFewestCrewPicturesPerThread = 4;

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
    bool picturesOnCrew = false; // ... and the rays look's pictures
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

// Whether an output takes the rays look's picture of frame k. The crew asks the same from its
// threads.
bool takesRaysPicture(const OutputRun& outputs, int64_t k, int32_t clock)
{
    const bool selected = outputs.options.selects(k, clock);
    for (const auto& output : outputs.all)
        if (output->takesRaysPictures() && output->takesFrame(k, clock, selected)) return true;
    return false;
}

// Takes the current frame from the crew: its shades when shaded, and its rays picture.
bool takeCrewFrame(ScheduleRun& run, FilmFrame& frame, bool shaded, uint32_t* shades, uint32_t* cells,
                   std::string& error)
{
    const CrewFrame* rendered = nextCrewFrame(*run.crew);
    if (rendered == nullptr || rendered->number != frame.number || rendered->shaded != shaded) {
        error = "the render threads lost step with the film at frame " + std::to_string(frame.number);
        return false;
    }
    if (shaded) {
        std::memcpy(shades, rendered->shades, kFrameWords * sizeof *shades);
        if (run.mapsCells) std::memcpy(cells, rendered->cells, kFrameWords * sizeof *cells);
    }
    frame.picture = rendered->picture;  // the crew keeps it until the next frame is taken
    return true;
}

// Renders the current frame as far as the outputs need it, or takes it from the crew.
bool renderFrame(ScheduleRun& run, FilmFrame& frame, std::string& error)
{
    static uint32_t shades[kFrameWords];
    static uint32_t cells[kFrameWords];
    const bool shaded = run.rendersFrames && rendersFrame(run.outputs, frame.number, frame.clock);
    const bool pictured = run.picturesOnCrew && takesRaysPicture(run.outputs, frame.number, frame.clock);
    if (!shaded && !pictured) return true;
    if (run.crew != nullptr) {
        if (!takeCrewFrame(run, frame, shaded, shades, cells, error)) return false;
        if (!shaded) return true;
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
        if (!renderFrame(run, frame, error)) return false;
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

// Whether an output renders pictures on the still crew; the rays look's pictures do not when the
// frame crew draws them.
bool anyUsesStillCrew(const OutputRun& outputs, bool picturesOnCrew)
{
    for (const auto& output : outputs.all)
        if (output->usesStillCrew() && !(picturesOnCrew && output->takesRaysPictures())) return true;
    return false;
}

bool anyTakesRaysPictures(const OutputRun& outputs)
{
    for (const auto& output : outputs.all)
        if (output->takesRaysPictures()) return true;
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
    ScheduleRun run{outputs, film, nullptr, false, false, false, false, ProgressLine{}, 0, 0};
    run.mapsCells = mapsCells;
    run.rendersFrames = mapsCells || anyNeeds(outputs, FrameNeed::Shades);
    run.countsFrames = anyWritesPlannedFrames(outputs);

    // More than one thread: the frames and the rays look's pictures on a crew, whole frames on
    // each thread; the still on a crew of its own (rows across the threads).
    const int threads = renderThreads(options.threads);
    const bool pictures = anyTakesRaysPictures(outputs);
    FrameCrew crew;
    if (threads > 1 && (run.rendersFrames || pictures)) {
        CrewPlan plan;
        plan.fps = options.fps;
        plan.mapsCells = mapsCells;
        if (run.rendersFrames)
            plan.rendersFrame = [&outputs](int64_t k, int32_t clock) { return rendersFrame(outputs, k, clock); };
        if (pictures) {
            plan.pictureWidth = uint16_t(options.raysWidth);
            plan.pictureHeight = uint16_t(options.raysHeight);
            plan.pictureFlashes = options.beat;
            plan.takesPicture = [&outputs](int64_t k, int32_t clock) { return takesRaysPicture(outputs, k, clock); };
            // Very large pictures, and runs of so few that threads would wait at the end for the
            // last few, stay on the still crew: one picture at a time, rows across the threads.
            if (crewPictureBytes(plan, threads) > kMostCrewPictureBytes ||
                options.plan.partFrames < kFewestCrewPicturesPerThread * threads)
                plan.takesPicture = nullptr;
        }
        if ((plan.rendersFrame || plan.takesPicture) && startFrameCrew(crew, plan, threads)) {
            run.crew = &crew;
            run.picturesOnCrew = plan.takesPicture != nullptr;
        }
    }
    if (anyUsesStillCrew(outputs, run.picturesOnCrew)) startStillCrew(threads);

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
