// --still CLOCK FILE: the 1024 x 768 still at the first frame whose clock is at least CLOCK.
#include "driver/still.h"
#include "render/frame_schedule.h"
#include "render/output.h"
#include "render/picture_writers.h"
#include "render/run_options.h"

namespace {

// Picks one frame by its clock, independently of the frame plan, and remembers in taken_ whether
// that frame came.
struct StillOutput final : Output {
    StillOutput(const OutputRequest& request, int32_t fps) : Output(request), fps_(fps) {}

    bool check(const RenderOptions& options, std::string& error) const override
    {
        // A clock beyond the last frame is refused here, since takesFrame could not match it.
        if (request_.clock <= lastScheduleClock(options.fps)) return true;
        error = "--still " + std::to_string(request_.clock) + " lies after the last frame of the film (clock " +
                std::to_string(lastScheduleClock(options.fps)) + ")";
        return false;
    }
    FrameNeed need() const override { return FrameNeed::Scene; }
    bool followsPlan() const override { return false; }
    bool usesStillCrew() const override { return true; }
    bool takesFrame(int64_t number, int32_t clock, bool) const override
    {
        // The previous frame must lie before the requested clock, so later frames are turned down:
        // for clock 100 and frames at 98, 101 and 104, only 101 passes. Frame 0 has no predecessor
        // to ask about.
        return clock >= request_.clock && (number == 0 || scheduleClock(number - 1, fps_) < request_.clock);
    }
    bool takeFrame(const FilmFrame& frame, const OutputRun&, std::string& error) override
    {
        renderStill(*frame.scene);
        // Set before writing, so a failed write is not also reported by finish as a missing frame.
        taken_ = true;
        return writeStill(file_, namesPng(request_.path), error);
    }
    bool finish(const OutputRun&, const ProgressReport&, std::string& error) override
    {
        // A run that ends without reaching the frame fails instead of passing without a picture.
        if (taken_) return true;
        error = "the film has no frame at or after clock " + std::to_string(request_.clock);
        return false;
    }

    int32_t fps_;
    bool taken_ = false;
};

}  // namespace

std::unique_ptr<Output> makeStillOutput(const OutputRequest& request, const RenderOptions& options)
{
    return std::make_unique<StillOutput>(request, options.fps);
}
