// The sharing outputs in a run of vantrel-render: video and GIF files through ffmpeg, the
// asciicast, the progress line, and the plan of frames that --segment cuts out of the schedule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "raytrace/scene.h"
#include "render/asciicast.h"
#include "render/chunked_video.h"
#include "render/progress_line.h"
#include "render/render_options.h"
#include "render/video_encoder.h"

/// Works out which frames the run writes (FramePlan) and narrows --from and --to to the part that
/// --segment asks for. Called once every option is read. False with a message when the frames
/// asked for cannot be split that way.
bool planFrames(RenderOptions& options, std::string& error);

/// A video or GIF being written: its file and its ffmpeg, or its chunk encoders (the console
/// look's H.264 videos).
struct VideoOutput {
    OutputFile file;
    FfmpegProcess encoder;
    ChunkedVideo chunked;
};

struct ShareOutputs {
    VideoOutput video;
    VideoOutput gif;
    VideoOutput webp;
    OutputFile asciicast;
    AsciicastWriter cast;
    ProgressLine progress;
    std::vector<uint8_t> picture;  // one RGB picture of the video
    std::vector<uint32_t> rays;    // the rays look's shade values
};

/// Opens the files and starts ffmpeg for each output asked for, before the first frame. False
/// with a message (nothing is left behind).
bool openShareOutputs(const RenderOptions& options, ShareOutputs& outputs, std::string& error);

/// False with a message when one of the sharing outputs is open on the same file as other (the
/// output of option).
bool checkShareTarget(const ShareOutputs& outputs, const char* option, const OutputFile& other, std::string& error);

/// True when the schedule must render and map frame k although it writes nothing for it: the
/// screen that the first frame of a later part of an asciicast is drawn over.
bool shareNeedsFrame(const RenderOptions& options, int64_t frame);

/// Hands frame k over: scene after its timeline call, cells its console cells (null when no
/// cells were mapped), output whether the frame is written. False with a message.
bool shareFrame(const RenderOptions& options, ShareOutputs& outputs, Scene& scene, int64_t frame,
                const uint32_t* cells, bool output, std::string& error);

/// Ends the outputs after the last frame: the asciicast's hand-back, ffmpeg finished; the files
/// are then committed with the others. False with a message.
bool finishShareOutputs(const RenderOptions& options, ShareOutputs& outputs, std::string& error);

/// Commits the files. False with a message.
bool commitShareOutputs(ShareOutputs& outputs, std::string& error);

/// Ends the progress line; finished says whether the run succeeded.
void endShareProgress(ShareOutputs& outputs, bool finished);
