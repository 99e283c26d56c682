// --asciicast FILE: the bytes the demo sends to an 80 x 50 terminal, one event per frame of the
// plan. A later --segment part starts from the screen of the frame before it.
#include "render/asciicast.h"
#include "render/output.h"
#include "render/run_options.h"

namespace {

struct AsciicastOutput final : Output {
    AsciicastOutput(const OutputRequest& request, const RenderOptions& options)
        : Output(request), fps_(options.fps), every_(options.every)
    {
    }

    FrameNeed need() const override { return FrameNeed::Cells; }
    // Besides its own frames, a later part takes the one before it, which sets the encoder's
    // picture of the terminal but makes no event.
    bool takesFrame(int64_t number, int32_t, bool selected) const override
    {
        return selected || number == previousFrame_;
    }

    bool openTarget(const OutputRun& run, std::string& error) override
    {
        previousFrame_ = run.options.plan.previousFrame;
        return Output::openTarget(run, error);
    }

    bool start(const OutputRun& run, std::string& error) override
    {
        const FramePlan& plan = run.options.plan;
        // Times count from plan.originFrame, not from this part's first frame, so the events of
        // joined parts stay on one time line.
        cast_.begin(run.options.trueColour, frameMillisecond(plan.originFrame, fps_));
        if (plan.previousFrame >= 0) return true;
        return write(cast_.header(), error);
    }

    // Each event holds only the change from the frame passed in before, so frames have to come in
    // film order, with previousFrame_ ahead of the selected ones.
    bool takeFrame(const FilmFrame& frame, const OutputRun&, std::string& error) override
    {
        if (!frame.selected) {
            cast_.seen(frame.cells);
            return true;
        }
        static char line[kMaxEventBytes];
        const size_t length = cast_.frame(frame.cells, frameMillisecond(frame.number, fps_), line);
        // Length 0 means the screen did not change: no event is written, and that counts as
        // success.
        if (length == 0 || file_.write(line, length)) return true;
        error = file_.errorText();
        return false;
    }

    bool finish(const OutputRun& run, const ProgressReport&, std::string& error) override
    {
        const FramePlan& plan = run.options.plan;
        // The end is timed one step after the last frame, so that frame keeps its time on screen:
        // with lastFrame 100 and every_ 2 it falls at frame 102.
        return !plan.lastPart || write(cast_.end(frameMillisecond(plan.lastFrame + every_, fps_)), error);
    }

    bool write(const std::string& text, std::string& error)
    {
        if (file_.write(text.data(), text.size())) return true;
        error = file_.errorText();
        return false;
    }

    int32_t fps_;
    int32_t every_;
    int64_t previousFrame_ = -1;  // set before the render threads start, read by them
    AsciicastWriter cast_;
};

}  // namespace

std::unique_ptr<Output> makeAsciicastOutput(const OutputRequest& request, const RenderOptions& options)
{
    return std::make_unique<AsciicastOutput>(request, options);
}
