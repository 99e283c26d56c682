/*
 * Takes the outputs of a run through their stages together: open, compare in pairs, start, take
 * frames, finish, then commit or abandon. Each function walks run.all in order, and those that can
 * fail stop at the first failure. Nothing is undone here at that point; that is left to
 * abandonOutputs.
 */
#include "render/output_set.h"

#include <algorithm>

#include "render/run_options.h"

namespace {

// Two outputs on one file: earlier comes before later in the option table.
bool sharesNoFile(const Output& earlier, const Output& later, const OutputRun& run, std::string& error)
{
    const OutputFile* a = earlier.target();
    const OutputFile* b = later.target();
    // A target can be null, as for the PNG pictures, which have no one fixed file; this test then
    // says nothing.
    if (a && b && a->sameTargetAs(*b)) {
        error = sameFileMessage(earlier, later.request().option + " " + later.request().path);
        return false;
    }
    // Asked both ways, since the PNG output compares its numbered pictures with the other's file
    // only in its own avoids.
    return earlier.avoids(later, run, error) && later.avoids(earlier, run, error);
}

}  // namespace

bool openOutputs(const OutputRun& run, std::string& error)
{
    for (const auto& output : run.all)
        if (!output->openTarget(run, error)) return false;
    for (size_t i = 0; i < run.all.size(); ++i)
        for (size_t j = i + 1; j < run.all.size(); ++j)
            if (!sharesNoFile(*run.all[i], *run.all[j], run, error)) return false;
    for (const auto& output : run.all)
        if (!output->start(run, error)) return false;
    return true;
}

bool anyOutputTakes(const OutputRun& run, int64_t number, int32_t clock, bool selected, FrameNeed need)
{
    return std::any_of(run.all.begin(), run.all.end(), [&](const auto& output) {
        // Relies on FrameNeed values rising with how much of a frame is needed.
        return output->need() >= need && output->takesFrame(number, clock, selected);
    });
}

bool handFrame(const OutputRun& run, const FilmFrame& frame, std::string& error)
{
    for (const auto& output : run.all) {
        if (!output->takesFrame(frame.number, frame.clock, frame.selected)) continue;
        if (!output->takeFrame(frame, run, error) || !output->stillPlaceable(error)) return false;
    }
    return true;
}

int64_t framesDone(const OutputRun& run, int64_t handed)
{
    // The slowest output sets the count: with 120 handed and one output at 112 the result is 112.
    // Without outputs it is handed itself.
    int64_t done = handed;
    for (const auto& output : run.all) done = std::min(done, output->framesDone(handed));
    return done;
}

bool finishOutputs(const OutputRun& run, ProgressLine& progress, std::string& error)
{
    const ProgressReport report = [&progress](int64_t done) { showProgress(progress, done); };
    for (const auto& output : run.all)
        if (!output->finish(run, report, error)) return false;
    return true;
}

bool commitOutputs(const OutputRun& run, std::string& error)
{
    for (const auto& output : run.all)
        if (!output->commit(error)) return false;
    return true;
}

void abandonOutputs(const OutputRun& run)
{
    for (const auto& output : run.all) output->abandon();
}
