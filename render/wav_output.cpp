// --wav FILE: the soundtrack; with --from, --to or --segment the sound of exactly the plan's
// frames, the same samples a video of them carries.
#include <vector>

#include "render/output.h"
#include "render/run_options.h"
#include "render/soundtrack_clip.h"
#ifdef VANTREL_HAVE_MUSIC
#include "music/wav_export.h"
#endif

namespace {

struct WavOutput final : Output {
    using Output::Output;
    FrameNeed need() const override { return FrameNeed::Nothing; }
    // Written whole before the first frame, so that a missing soundtrack fails at once.
    bool start(const OutputRun& run, std::string& error) override
    {
        const RenderOptions& options = run.options;
        if (!options.plan.wholeFilm) {
            std::vector<uint8_t> wav;
            const int64_t first = frameSample(options.plan.firstFrame, options.fps);
            const int64_t end = frameSample(options.plan.lastFrame + options.every, options.fps);
            if (!soundtrackClip(first, end, wav, error)) {
                error = "cannot write " + file_.path() + ": " + error;
                return false;
            }
            if (file_.write(wav.data(), wav.size())) return true;
            error = file_.errorText();
            return false;
        }
#ifdef VANTREL_HAVE_MUSIC
        if (writeSoundtrackWav(file_)) return true;
        error = file_.errorText().empty() ? "cannot render the soundtrack for " + file_.path() : file_.errorText();
        return false;
#else
        error = "cannot write " + file_.path() + ": this build has no soundtrack";
        return false;
#endif
    }
    bool takeFrame(const FilmFrame&, const OutputRun&, std::string&) override { return true; }
};

}  // namespace

std::unique_ptr<Output> makeWavOutput(const OutputRequest& request, const RenderOptions&)
{
    return std::make_unique<WavOutput>(request);
}
