#include "render/film_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "cells/cell_tables.h"
#include "cells/overlay_picture.h"
#include "driver/film.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "driver/still_crew.h"
#include "render/file_pattern.h"
#include "render/frame_crew.h"
#include "render/frame_records.h"
#include "render/picture_writers.h"
#include "render/share_run.h"
#ifdef VANTREL_HAVE_MUSIC
#include "music/wav_export.h"
#endif

namespace {

struct Outputs {
    OutputFile shades;
    OutputFile cells;
    OutputFile state;
    OutputFile still;
    OutputFile wav;
    ShareOutputs share;
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantrel-render: %s\n", message.c_str());
    return 1;
}

// An output that was asked for, with the option that named it.
struct AskedOutput {
    const char* option;
    const std::string& path;
    OutputFile& file;
};

// Opens every output asked for, so that a wrong folder or name fails before the first frame, and
// refuses two outputs on one file (the later one would silently take the place of the earlier).
bool openOutputs(const RenderOptions& options, Outputs& outputs, std::string& error)
{
    const AskedOutput asked[] = {
        {"--shades", options.shadesPath, outputs.shades}, {"--cells", options.cellsPath, outputs.cells},
        {"--state", options.statePath, outputs.state},    {"--still", options.stillPath, outputs.still},
        {"--wav", options.wavPath, outputs.wav},
    };
    for (const AskedOutput& output : asked) {
        if (output.path.empty()) continue;
        if (!output.file.open(output.path)) {
            error = output.file.errorText();
            return false;
        }
        for (const AskedOutput& earlier : asked) {
            if (&earlier == &output) break;
            if (earlier.file.sameTargetAs(output.file)) {
                error = std::string(earlier.option) + " " + earlier.path + " and " + output.option + " " +
                        output.path + " are the same file";
                return false;
            }
        }
    }
    if (!openShareOutputs(options, outputs.share, error)) return false;
    for (const AskedOutput& output : asked)
        if (output.file.isOpen() && !checkShareTarget(outputs.share, output.option, output.file, error)) return false;
    return true;
}

// A picture of the --png sequence must not land on the file of another output.
bool checkPictureTarget(const OutputFile& picture, Outputs& outputs, std::string& error)
{
    const std::pair<const char*, const OutputFile*> others[] = {
        {"--shades", &outputs.shades}, {"--cells", &outputs.cells}, {"--state", &outputs.state},
        {"--still", &outputs.still},   {"--wav", &outputs.wav},
    };
    for (const auto& [option, other] : others) {
        if (other->sameTargetAs(picture)) {
            error = std::string(option) + " " + other->path() + " and the --png picture " + picture.path() +
                    " are the same file";
            return false;
        }
    }
    return true;
}

// Fails early when the first picture of a sequence could not be created.
bool probePictureFolder(const std::string& pattern, Outputs& outputs, std::string& error)
{
    OutputFile probe;
    if (!probe.open(formatFilePattern(pattern, 0))) {
        error = probe.errorText();
        return false;
    }
    return checkPictureTarget(probe, outputs, error);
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

bool writeSoundtrack(OutputFile& wav, std::string& error)
{
#ifdef VANTREL_HAVE_MUSIC
    if (writeSoundtrackWav(wav)) return true;
    error = wav.errorText().empty() ? "cannot render the soundtrack for " + wav.path() : wav.errorText();
    return false;
#else
    error = "cannot write " + wav.path() + ": this build has no soundtrack";
    return false;
#endif
}

// One pass of the schedule: the film, its frame buffer, and what has been written so far.
struct ScheduleRun {
    const RenderOptions& options;
    Outputs& outputs;
    Film& film;
    uint32_t* frame;
    FrameCrew* crew = nullptr;   // renders the frames on other threads when set
    bool mapsCells = false;      // cells or pictures are asked for, or --bench times the whole frame
    bool rendersFrames = false;  // ... or the shades alone
    bool stillDone = false;
    int64_t pictureCount = 0;
    int64_t benchFrames = 0;
};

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

// The still, at the first frame at or after its clock.
bool takeStillIfDue(ScheduleRun& run, std::string& error)
{
    const RenderOptions& options = run.options;
    if (!options.stillWanted || run.stillDone || run.film.clock < options.stillClock) return true;
    renderStill(run.film.scene);
    run.stillDone = true;
    return writeStill(run.outputs.still, namesPng(options.stillPath), error);
}

bool writePicture(ScheduleRun& run, std::string& error)
{
    OutputFile picture;
    if (!picture.open(formatFilePattern(run.options.pngPattern, run.pictureCount))) {
        error = picture.errorText();
        return false;
    }
    if (!checkPictureTarget(picture, run.outputs, error) || !writeConsolePng(picture, run.frame, error)) return false;
    if (!picture.commit()) {
        error = picture.errorText();
        return false;
    }
    ++run.pictureCount;
    return true;
}

// The frame the crew rendered for the current frame: its shades into run.frame; the cells stay
// with the crew frame.
const CrewFrame* takeCrewFrame(ScheduleRun& run, int64_t k, std::string& error)
{
    const CrewFrame* rendered = nextCrewFrame(*run.crew);
    if (rendered == nullptr || rendered->number != k) {
        error = "the render threads lost step with the film at frame " + std::to_string(k);
        return nullptr;
    }
    std::memcpy(run.frame, rendered->shades, sizeof rendered->shades);
    return rendered;
}

// Renders the current frame (frame number k) as far as the outputs need it, or takes it from the
// crew, and writes those that are due: the state and the shades before the cells are mapped, the
// cells and the picture after.
bool renderAndWrite(ScheduleRun& run, int64_t k, bool output, std::string& error)
{
    const RenderOptions& options = run.options;
    const int32_t clock = run.film.clock;
    const CrewFrame* rendered = nullptr;
    if (run.crew != nullptr) {
        rendered = takeCrewFrame(run, k, error);
        if (rendered == nullptr) return false;
    } else if (run.rendersFrames) {
        renderFilmShades(run.film, run.frame);
    }
    if (output && !options.statePath.empty() && !writeStateLine(run.outputs.state, run.film.scene, clock, error))
        return false;
    if (output && !options.shadesPath.empty() && !writeFrameRecord(run.outputs.shades, clock, run.frame, error))
        return false;
    if (!run.mapsCells) return true;
    if (rendered != nullptr)
        std::memcpy(run.frame, rendered->cells, sizeof rendered->cells);
    else
        mapFilmCells(run.film, run.frame);
    if (output && !options.cellsPath.empty() && !writeFrameRecord(run.outputs.cells, clock, run.frame, error))
        return false;
    return !output || options.pngPattern.empty() || writePicture(run, error);
}

bool isOutputFrame(const RenderOptions& options, int64_t k, int32_t clock)
{
    return options.wantsFrames() && clock >= options.fromClock && clock < options.toClock && k % options.every == 0;
}

bool isTimedFrame(const RenderOptions& options, int32_t clock)
{
    return options.bench && clock >= options.fromClock && clock < options.toClock;
}

// The frame loop. Every frame runs the timeline; only frames that are output (or timed by
// --bench) are rendered: rendering changes nothing the next frame depends on.
bool playSchedule(ScheduleRun& run, std::string& error)
{
    const RenderOptions& options = run.options;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, options.fps);
        if (filmHasEnded(clock)) return true;
        advanceFilm(run.film, clock);
        if (!takeStillIfDue(run, error)) return false;
        const bool output = isOutputFrame(options, k, clock);
        const bool timed = isTimedFrame(options, clock);
        const bool shareSeen = shareNeedsFrame(options, k);
        if (!output && !timed && !shareSeen) continue;
        run.benchFrames += timed;
        if (!renderAndWrite(run, k, output, error)) return false;
        if (!shareFrame(options, run.outputs.share, run.film.scene, k, run.mapsCells ? run.frame : nullptr, output,
                        error))
            return false;
    }
}

void printBenchResult(const RenderOptions& options, int64_t frames, double seconds)
{
    std::printf("vantrel-render: %lld frames at %d fps in %.3f s: %.1f frames per second\n",
                static_cast<long long>(frames), options.fps, seconds, seconds > 0 ? double(frames) / seconds : 0.0);
}

int runSchedule(const RenderOptions& options, Outputs& outputs)
{
    std::string error;
    const bool mapsCells =
        !options.cellsPath.empty() || !options.pngPattern.empty() || options.bench || options.share.wantsCells();
    if (mapsCells && !prepareCells(options, error)) return fail(error);

    static Scene scene;
    setupScene(scene);
    Film film{scene};
    startFilm(film);
    static uint32_t frame[kFrameWords];
    ScheduleRun run{options, outputs, film, frame};
    run.mapsCells = mapsCells;
    run.rendersFrames = mapsCells || !options.shadesPath.empty();
    run.pictureCount = options.share.plan.firstIndex;  // a later segment numbers on from the ones before

    // More than one thread: the frames on a crew, the still and the rays look's pictures on a
    // crew of their own (rows across the threads).
    const int threads = renderThreads(options.threads);
    FrameCrew crew;
    if (threads > 1 && run.rendersFrames) {
        CrewPlan plan;
        plan.fps = options.fps;
        plan.mapsCells = mapsCells;
        plan.rendersFrame = [&options](int64_t k, int32_t clock) {
            return isOutputFrame(options, k, clock) || isTimedFrame(options, clock) || shareNeedsFrame(options, k);
        };
        if (startFrameCrew(crew, plan, threads)) run.crew = &crew;
    }
    const bool raysLook = options.share.look == VideoLook::Rays && options.share.wantsPictures();
    if (options.stillWanted || raysLook) startStillCrew(threads);

    const auto start = std::chrono::steady_clock::now();
    const bool played = playSchedule(run, error) && finishShareOutputs(options, outputs.share, error);
    endShareProgress(outputs.share, played);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    stopFrameCrew(crew);
    stopStillCrew();
    scene.release();
    if (!played) return fail(error);
    if (options.stillWanted && !run.stillDone)
        return fail("the film has no frame at or after clock " + std::to_string(options.stillClock));
    if (options.bench) printBenchResult(options, run.benchFrames, seconds.count());
    return 0;
}

}  // namespace

int runFilm(const RenderOptions& options)
{
    std::string error;
    Outputs outputs;
    if ((!options.overlayPath.empty() && !checkOverlayFile(options.overlayPath, error)) ||
        !openOutputs(options, outputs, error) ||
        (!options.pngPattern.empty() && !probePictureFolder(options.pngPattern, outputs, error)))
        return fail(error);
    if (!options.wavPath.empty() && !writeSoundtrack(outputs.wav, error)) return fail(error);

    if (options.wantsSchedule()) {
        int status = runSchedule(options, outputs);
        if (status != 0) return status;
    }
    for (OutputFile* file : {&outputs.shades, &outputs.cells, &outputs.state, &outputs.still, &outputs.wav})
        if (file->isOpen() && !file->commit()) return fail(file->errorText());
    if (!commitShareOutputs(outputs.share, error)) return fail(error);
    return 0;
}
