#include "render/film_run.h"

#include <chrono>
#include <cstdio>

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

bool openIfAsked(OutputFile& file, const std::string& path, std::string& error)
{
    return path.empty() || file.open(path, error);
}

// Fails early when the first picture of a sequence could not be created.
bool probePictureFolder(const std::string& pattern, std::string& error)
{
    OutputFile probe;
    return probe.open(formatFilePattern(pattern, 0), error);
}

bool writeSoundtrack(OutputFile& wav, std::string& error)
{
#ifdef VANTREL_HAVE_MUSIC
    if (!wav.closeStream(error)) return false;
    if (writeSoundtrackWav(wav.temporaryPath().c_str())) return true;
    error = "cannot write the soundtrack to " + wav.path();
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
    bool mapsCells = !options.cellsPath.empty() || !options.pngPattern.empty() || options.bench ||
                     options.share.wantsCells();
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
    int64_t pictureCount = options.share.plan.firstIndex, benchFrames = 0;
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
        bool shareSeen = shareNeedsFrame(options, k);
        if (!output && !timed && !shareSeen) continue;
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
        if (!mapsCells) {
            if (!shareFrame(options, outputs.share, scene, k, nullptr, output, error)) {
                status = fail(error);
                break;
            }
            continue;
        }
        mapCells(frame, scene.flash);
        applyOverlays(frame, clock);
        if (output && !options.cellsPath.empty() && !writeFrameRecord(outputs.cells, clock, frame, error)) {
            status = fail(error);
            break;
        }
        if (output && !options.pngPattern.empty()) {
            OutputFile picture;
            if (!picture.open(formatFilePattern(options.pngPattern, pictureCount), error) ||
                !writeConsolePng(picture, frame, error) || !picture.commit(error)) {
                status = fail(error);
                break;
            }
            ++pictureCount;
        }
        if (!shareFrame(options, outputs.share, scene, k, frame, output, error)) {
            status = fail(error);
            break;
        }
    }
    if (status == 0 && !finishShareOutputs(options, outputs.share, error)) status = fail(error);
    endShareProgress(outputs.share, status == 0);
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
    if (!openIfAsked(outputs.shades, options.shadesPath, error) ||
        !openIfAsked(outputs.cells, options.cellsPath, error) ||
        !openIfAsked(outputs.state, options.statePath, error) ||
        !openIfAsked(outputs.still, options.stillPath, error) ||
        !openIfAsked(outputs.wav, options.wavPath, error) ||
        (!options.pngPattern.empty() && !probePictureFolder(options.pngPattern, error)) ||
        !openShareOutputs(options, outputs.share, error))
        return fail(error);
    if (!options.wavPath.empty() && !writeSoundtrack(outputs.wav, error)) return fail(error);

    if (options.wantsSchedule()) {
        int status = runSchedule(options, outputs);
        if (status != 0) return status;
    }
    for (OutputFile* file : {&outputs.shades, &outputs.cells, &outputs.state, &outputs.still, &outputs.wav})
        if (file->isOpen() && !file->commit(error)) return fail(error);
    if (!commitShareOutputs(outputs.share, error)) return fail(error);
    return 0;
}
