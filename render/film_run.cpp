#include "render/film_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cells/cell_mapping.h"
#include "cells/cell_tables.h"
#include "cells/overlay_picture.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "raytrace/renderer.h"
#include "timeline/timeline.h"
#include "render/file_pattern.h"
#include "render/frame_records.h"
#include "render/picture_writers.h"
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
};

// An output that was asked for, with the option that named it.
struct AskedOutput {
    const char* option;
    const std::string& path;
    OutputFile& file;
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantrel-render: %s\n", message.c_str());
    return 1;
}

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

bool writePicture(const std::string& path, const uint32_t* cells, Outputs& outputs, std::string& error)
{
    OutputFile picture;
    if (!picture.open(path)) {
        error = picture.errorText();
        return false;
    }
    if (!checkPictureTarget(picture, outputs, error) || !writeConsolePng(picture, cells, error)) return false;
    if (picture.commit()) return true;
    error = picture.errorText();
    return false;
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

// The frame loop. Every frame runs the timeline; only frames that are output (or timed by
// --bench) are rendered: rendering changes nothing the next frame depends on.
int runSchedule(const RenderOptions& options, Outputs& outputs)
{
    std::string error;
    bool mapsCells = !options.cellsPath.empty() || !options.pngPattern.empty() || options.bench;
    bool rendersFrames = mapsCells || !options.shadesPath.empty();
    if (mapsCells) {
        buildCellTables();
        if (!options.overlayPath.empty() && !loadOverlayPictureFrom(options.overlayPath.c_str()))
            return fail("cannot read the overlay picture " + options.overlayPath);
    }

    static Scene scene;
    setupScene(scene);
    updateTimeline(scene, kSetupClock);

    static uint32_t frame[kFrameWords];
    bool stillDone = false;
    int64_t pictureCount = 0, benchFrames = 0;
    int32_t previousClock = 0;  // before the first frame the catch-up counts from clock 0
    int status = 0;
    auto benchStart = std::chrono::steady_clock::now();
    for (int64_t k = 0;; ++k) {
        int32_t clock = scheduleClock(k, options.fps);
        if (clock >= kFilmEndClock) break;
        advanceTimeline(scene, previousClock, clock);
        previousClock = clock;

        if (options.stillWanted && !stillDone && clock >= options.stillClock) {
            renderStill(scene);
            if (!writeStill(outputs.still, namesPng(options.stillPath), error)) {
                status = fail(error);
                break;
            }
            stillDone = true;
        }

        bool inRange = clock >= options.fromClock && clock < options.toClock;
        bool output = options.wantsFrames() && inRange && k % options.every == 0;
        bool timed = options.bench && inRange;
        if (!output && !timed) continue;
        benchFrames += timed;
        if (rendersFrames) renderFrame(scene, frame, 80, 50);
        if (output && !options.statePath.empty() && !writeStateLine(outputs.state, scene, clock, error)) {
            status = fail(error);
            break;
        }
        if (output && !options.shadesPath.empty() && !writeFrameRecord(outputs.shades, clock, frame, error)) {
            status = fail(error);
            break;
        }
        if (!mapsCells) continue;
        mapCells(frame, scene.flash);
        applyOverlays(frame, clock);
        if (output && !options.cellsPath.empty() && !writeFrameRecord(outputs.cells, clock, frame, error)) {
            status = fail(error);
            break;
        }
        if (output && !options.pngPattern.empty()) {
            if (!writePicture(formatFilePattern(options.pngPattern, pictureCount), frame, outputs, error)) {
                status = fail(error);
                break;
            }
            ++pictureCount;
        }
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - benchStart;
    scene.release();
    if (status == 0 && options.stillWanted && !stillDone)
        status = fail("the film has no frame at or after clock " + std::to_string(options.stillClock));
    if (status == 0 && options.bench) {
        std::printf("vantrel-render: %lld frames at %d fps in %.3f s: %.1f frames per second\n",
                    static_cast<long long>(benchFrames), options.fps, seconds.count(),
                    seconds.count() > 0 ? double(benchFrames) / seconds.count() : 0.0);
    }
    return status;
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
    return 0;
}
