// --state, --shades and --cells: a record per frame of the plan, into one file.
#include "render/frame_records.h"
#include "render/output.h"

namespace {

// need() and takeFrame() must agree: takeFrame dereferences frame.scene without a check, so it
// relies on the scene that need() asks for.
struct StateOutput final : Output {
    using Output::Output;
    FrameNeed need() const override { return FrameNeed::Scene; }
    bool takeFrame(const FilmFrame& frame, const OutputRun&, std::string& error) override
    {
        return writeStateLine(file_, *frame.scene, frame.clock, error);
    }
};

// Uses the same record layout as CellsOutput, the clock and then the words. Nothing in a record
// tells shades from cells.
struct ShadesOutput final : Output {
    using Output::Output;
    FrameNeed need() const override { return FrameNeed::Shades; }
    bool takeFrame(const FilmFrame& frame, const OutputRun&, std::string& error) override
    {
        return writeFrameRecord(file_, frame.clock, frame.shades, error);
    }
};

struct CellsOutput final : Output {
    using Output::Output;
    // Must stay Cells, because takeFrame reads frame.cells and not the shades.
    FrameNeed need() const override { return FrameNeed::Cells; }
    bool takeFrame(const FilmFrame& frame, const OutputRun&, std::string& error) override
    {
        return writeFrameRecord(file_, frame.clock, frame.cells, error);
    }
};

}  // namespace

// The output types are local to this file, so these three functions are the way to create them.
// The options go unused, as the request alone sets up each output.
std::unique_ptr<Output> makeStateOutput(const OutputRequest& request, const RenderOptions&)
{
    return std::make_unique<StateOutput>(request);
}
std::unique_ptr<Output> makeShadesOutput(const OutputRequest& request, const RenderOptions&)
{
    return std::make_unique<ShadesOutput>(request);
}
std::unique_ptr<Output> makeCellsOutput(const OutputRequest& request, const RenderOptions&)
{
    return std::make_unique<CellsOutput>(request);
}
