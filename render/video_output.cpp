// --video FILE, --gif FILE and --webp FILE: the pictures through ffmpeg (the console look's
// videos through the chunk encoders on every core), a video with the sound of exactly its frames.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "driver/still.h"
#include "driver/still_crew.h"
#include "raytrace/renderer.h"
#include "render/chunked_video.h"
#include "render/console_picture.h"
#include "render/output.h"
#include "render/rays_beat.h"
#include "render/run_options.h"
#include "render/soundtrack_clip.h"
#include "render/video_encoder.h"

namespace {

// The 16 console colours as a 16 x 16 RGB palette picture, for GIFs of the console look.
int paletteFile(std::string& error)
{
    uint8_t palette[256 * 3];
    for (int i = 0; i < 256; ++i) std::memcpy(palette + 3 * i, &kConsolePalette[3 * (i % 16)], 3);
    int fd = memfd_create("vantrel-palette.rgb", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, palette, sizeof palette) != ssize_t(sizeof palette) || lseek(fd, 0, SEEK_SET) != 0) {
        error = std::string("cannot hold the GIF palette: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// Videos of the console look are encoded in chunks on every core; the rays look renders far
// slower than one ffmpeg encodes, and GIF and WebP go through one ffmpeg as well.
bool encodesInChunks(VideoLook look, const VideoFormat& format)
{
    switch (look) {
    case VideoLook::Console:
        return format.container != VideoContainer::Gif && format.container != VideoContainer::Webp;
    case VideoLook::Rays: return false;
    }
    return false;
}

// The pictures' size and how ffmpeg enlarges them.
void setPictureSize(const RenderOptions& options, VideoFormat& format)
{
    switch (options.look) {
    case VideoLook::Console:
        format.pictureWidth = kPictureWidth;
        format.pictureHeight = kPictureHeight;
        format.scale = options.effectiveScale();
        format.fixedPalette = true;
        return;
    case VideoLook::Rays:
        format.pictureWidth = options.raysWidth;
        format.pictureHeight = options.raysHeight;
        format.scale = 1;
        return;
    }
}

// The RGB picture of a frame, drawn once however many outputs send it.
struct FramePicture {
    int64_t number = -1;
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> rays;  // the rays look's shade values
};

struct PictureBytes {
    const uint8_t* data;
    size_t size;
};

PictureBytes framePicture(const FilmFrame& frame, const RenderOptions& options)
{
    static FramePicture picture;
    const bool rays = options.look == VideoLook::Rays;
    // The render threads have drawn it ahead, whole pictures on each thread.
    if (rays && frame.picture != nullptr) return {frame.picture, size_t(options.raysWidth) * options.raysHeight * 3};
    if (picture.number == frame.number) return {picture.rgb.data(), picture.rgb.size()};
    picture.number = frame.number;
    switch (options.look) {
    case VideoLook::Rays: {
        const uint16_t width = uint16_t(options.raysWidth), height = uint16_t(options.raysHeight);
        picture.rays.resize(size_t(width) * height);
        picture.rgb.resize(picture.rays.size() * 3);
        // The crew colours each row as it renders it; alone, the picture is coloured after.
        if (!renderPictureOnCrew(*frame.scene, picture.rays.data(), width, height, picture.rgb.data())) {
            renderFrame(*frame.scene, picture.rays.data(), width, height);
            shadesToRgb(picture.rays.data(), picture.rays.size(), picture.rgb.data());
        }
        // The beat flashes as the console shows them, turned into pixels (render/rays_beat.h): a
        // flash frame is coloured again from its shades.
        if (options.beat && frame.scene->flash != 0)
            flashedShadesToRgb(picture.rays.data(), picture.rays.size(), picture.rgb.data());
        break;
    }
    case VideoLook::Console: {
        static uint8_t indices[kPictureWidth * kPictureHeight];
        picture.rgb.resize(sizeof indices * 3);
        drawConsolePicture(frame.cells, indices);
        uint8_t* rgb = picture.rgb.data();
        for (uint8_t index : indices) {
            std::memcpy(rgb, &kConsolePalette[3 * index], 3);
            rgb += 3;
        }
        break;
    }
    }
    return {picture.rgb.data(), picture.rgb.size()};
}

// What a VideoOutput writes: a video (the container by the name), a GIF or a WebP.
enum class Animation { None, Gif, Webp };

class VideoOutput final : public Output {
public:
    VideoOutput(const OutputRequest& request, const RenderOptions& options, Animation animation)
        : Output(request), animation_(animation), look_(options.look)
    {
    }

    bool check(const RenderOptions& options, std::string& error) const override
    {
        const std::string& path = request_.path;
        const bool gif = animation_ == Animation::Gif, webp = animation_ == Animation::Webp;
        VideoContainer container = VideoContainer::Gif;
        if (!(gif && path == "-") && !videoContainerFor(path, container, error)) {
            error = request_.option + ": " + (webp ? "'" + path + "' must end in .webp" : error);
            return false;
        }
        if (gif && !checkGifRate(options.fps, options.every, error)) return false;
        if (webp && container == VideoContainer::Webp) return true;
        if (!webp && gif == (container == VideoContainer::Gif) && container != VideoContainer::Webp) return true;
        error = request_.option + ": '" + path + "'" +
                (gif    ? " must end in .gif"
                 : webp ? " must end in .webp"
                 : container == VideoContainer::Webp ? " is an animated picture: give it to --webp"
                                                     : " names no video container (.mp4, .webm, .mkv)");
        return false;
    }
    FrameNeed need() const override
    {
        switch (look_) {
        case VideoLook::Console: return FrameNeed::Cells;
        case VideoLook::Rays: return FrameNeed::Scene;  // it renders pictures of its own
        }
        return FrameNeed::Cells;
    }
    bool usesStillCrew() const override { return look_ == VideoLook::Rays; }
    bool takesRaysPictures() const override { return look_ == VideoLook::Rays; }
    bool usesLook() const override { return true; }

    bool start(const OutputRun& run, std::string& error) override
    {
        const RenderOptions& options = run.options;
        const FramePlan& plan = options.plan;
        const std::string& path = request_.path;
        VideoFormat format;
        if (animation_ == Animation::Gif) format.container = VideoContainer::Gif;
        else if (animation_ == Animation::Webp) format.container = VideoContainer::Webp;
        else if (!videoContainerFor(path, format.container, error)) return false;
        const bool gif = animation_ != Animation::None;  // no sound; a GIF's extra input is its palette
        setPictureSize(options, format);
        format.rateNumerator = options.fps;
        format.rateDenominator = options.every;
        // A file to be replaced is written by ffmpeg through its own opening of the descriptor,
        // which it can seek; a pipe, device or standard output gets the video as a stream.
        format.seekableOutput = !file_.writesInPlace();

        // ffmpeg's descriptor 3 is the output, 4 the sound or the palette.
        const std::string outputName = format.seekableOutput ? "file:/dev/fd/3" : "pipe:3";
        // The sound of exactly the part's frames: it starts and ends with them.
        const int64_t firstSample = frameSample(plan.firstFrame, options.fps);
        const int64_t endSample = frameSample(plan.lastFrame + options.every, options.fps);
        if (encodesInChunks(look_, format)) {
            ChunkedVideoSetup setup;
            setup.format = format;
            setup.output = file_.descriptor();
            setup.outputName = outputName;
            setup.sound = [firstSample, endSample](std::string& error) {
                return soundtrackClipFile(firstSample, endSample, error);
            };
            setup.encoders = renderThreads(options.threads);
            setup.frames = plan.partFrames;
            if (chunked_.start(setup, error)) return true;
            error = path + ": " + error;
            return false;
        }

        int extra = -1;
        if (format.container == VideoContainer::Gif) {
            if (format.fixedPalette && (extra = paletteFile(error)) < 0) return false;
        } else if (format.container != VideoContainer::Webp) {
            extra = soundtrackClipFile(firstSample, endSample, error);
            if (extra < 0) return false;
        }
        const std::string extraName = extra >= 0 ? "pipe:4" : "";
        std::vector<int> fds = {file_.descriptor()};
        if (extra >= 0) fds.push_back(extra);
        const bool started = encoder_.start(
            ffmpegArguments(format, gif ? "" : extraName, gif ? extraName : "", outputName), fds, error);
        if (extra >= 0) close(extra);
        if (!started) error = path + ": " + error;
        return started;
    }

    bool takeFrame(const FilmFrame& frame, const OutputRun& run, std::string& error) override
    {
        if (chunked_.running()) {
            if (chunked_.push(frame.cells, error)) return true;
        } else {
            const PictureBytes picture = framePicture(frame, run.options);
            if (encoder_.write(picture.data, picture.size, error)) return true;
        }
        error = "cannot write " + file_.path() + ": " + error;
        return false;
    }

    // The chunk encoders set the pace: the line counts the frames they have taken.
    int64_t framesDone(int64_t handed) const override
    {
        return chunked_.running() ? chunked_.encodedFrames() : handed;
    }

    bool finish(const OutputRun&, const ProgressReport& report, std::string& error) override
    {
        if (chunked_.running()) {
            if (chunked_.finish(report, error)) {
                report(chunked_.encodedFrames());
                return true;
            }
        } else if (!encoder_.running() || encoder_.finish(error)) {
            return true;
        }
        error = "cannot write " + file_.path() + ": " + error;
        return false;
    }

    // The encoders may still be writing into the file: the destructor stops them first and then
    // drops the file.
    void abandon() override {}

private:
    Animation animation_;
    VideoLook look_;
    FfmpegProcess encoder_;
    ChunkedVideo chunked_;
};

}  // namespace

std::unique_ptr<Output> makeVideoOutput(const OutputRequest& request, const RenderOptions& options)
{
    return std::make_unique<VideoOutput>(request, options, Animation::None);
}

std::unique_ptr<Output> makeGifOutput(const OutputRequest& request, const RenderOptions& options)
{
    return std::make_unique<VideoOutput>(request, options, Animation::Gif);
}

std::unique_ptr<Output> makeWebpOutput(const OutputRequest& request, const RenderOptions& options)
{
    return std::make_unique<VideoOutput>(request, options, Animation::Webp);
}
