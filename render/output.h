// One output of vantrel-render (a file of frame records, a picture sequence, a video, ...): every
// kind is one type behind this interface, made by its row of the option table. The rules that hold
// for all of them (two outputs never on one file, nothing started before every target is checked,
// the files committed only when the whole run succeeded, the progress line, the frame plan) live
// once in render/output_set.h and render/film_run.cpp; a kind only says what it needs and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "raytrace/scene.h"

struct OptionRow;
struct RenderOptions;
class Output;

/// An output as the command line asked for it.
struct OutputRequest {
    const OptionRow* row = nullptr;
    std::string option;  // as written: "--shades"
    std::string path;    // its FILE or PATTERN
    int32_t clock = 0;   // the CLOCK of an option that takes one (--still)
};

/// What an output reads of the frames it takes; each level includes the ones before.
enum class FrameNeed { Nothing, Scene, Shades, Cells };

/// One frame of the schedule as the outputs see it.
struct FilmFrame {
    int64_t number = 0;
    int32_t clock = 0;
    bool selected = false;             // one of the frames the plan writes
    Scene* scene = nullptr;            // after the frame's timeline call
    const uint32_t* shades = nullptr;  // the 80 x 50 ShadeValues; null when not rendered
    const uint32_t* cells = nullptr;   // the console cells; null when not mapped
    const uint8_t* picture = nullptr;  // the rays look's RGB picture when the render threads drew it
};

/// What an output sees of the run once it is opened.
struct OutputRun {
    const RenderOptions& options;
    const std::vector<std::unique_ptr<Output>>& all;  // every output of the run, itself too
};

/// Reports how many frames are finished, for the progress line.
using ProgressReport = std::function<void(int64_t done)>;

class Output {
public:
    explicit Output(OutputRequest request) : request_(std::move(request)) {}
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    const OutputRequest& request() const { return request_; }

    /// Checks the request against the whole command line once every option is read. False with
    /// a message (bad usage, exit 2).
    virtual bool check(const RenderOptions& options, std::string& error) const;

    /// What it reads of the frames it takes (Nothing: it takes no frames).
    virtual FrameNeed need() const = 0;
    /// Whether it writes the plan's frames (and so follows --from, --to, --every and --segment).
    virtual bool followsPlan() const { return true; }
    /// Whether it takes frame number of the schedule at clock; selected: the plan writes it.
    /// Called from the render threads too: depends on the options only.
    virtual bool takesFrame(int64_t number, int32_t clock, bool selected) const;
    /// Whether it renders pictures of its own on the still crew (--still, the rays look).
    virtual bool usesStillCrew() const { return false; }
    /// Whether it takes the rays look's picture of each frame it takes (the render threads can
    /// draw them ahead: FilmFrame::picture).
    virtual bool takesRaysPictures() const { return false; }
    /// Whether --look, --scale and --size shape its pictures.
    virtual bool usesLook() const { return false; }

    /// Opens and checks its target before anything starts: no process is started and nothing
    /// written yet. False with a message.
    virtual bool openTarget(const OutputRun& run, std::string& error);
    /// The file it writes, for the same-file check; null when it has none of its own (a picture
    /// sequence opens its files one by one).
    virtual const OutputFile* target() const { return file_.isOpen() ? &file_ : nullptr; }
    /// False with a message when a file it will write is the target of other (for outputs
    /// without a target() of their own).
    virtual bool avoids(const Output& other, const OutputRun& run, std::string& error) const;
    /// Starts writing once every target is checked: headers, encoders, a whole soundtrack.
    virtual bool start(const OutputRun& run, std::string& error);
    /// Takes one frame it asked for (takesFrame). False with a message.
    virtual bool takeFrame(const FilmFrame& frame, const OutputRun& run, std::string& error) = 0;
    /// How many of the handed frames are really done; an encoder that sets the pace says less.
    virtual int64_t framesDone(int64_t handed) const { return handed; }
    /// Ends it after the last frame (trailers, encoders finished). False with a message.
    virtual bool finish(const OutputRun& run, const ProgressReport& report, std::string& error);
    /// Puts the file in place once the whole run succeeded. False with a message.
    virtual bool commit(std::string& error);
    /// Drops what it wrote after a failed run: a file to be replaced stays as it was (its
    /// destructor does the same; a running encoder is stopped there).
    virtual void abandon() { file_.abandon(); }
    /// Whether its target can still be put in place (its folder has not been removed). False with
    /// a message.
    virtual bool stillPlaceable(std::string& error) const;

protected:
    OutputRequest request_;
    OutputFile file_;
};

/// Makes the output of a request once every option is read; each kind's file defines one (see the
/// option table).
using OutputMaker = std::unique_ptr<Output> (*)(const OutputRequest& request, const RenderOptions& options);

/// The message for two outputs on one file: "--state a and --shades a are the same file".
std::string sameFileMessage(const Output& earlier, const std::string& laterText);
