/*
 * Carries the frames of a run to its video, GIF, WebP and asciicast files. planFrames comes first,
 * since it fixes the part's frames and narrows the clock range that the later steps use.
 * openShareOutputs then opens the files and starts the encoders, and shareFrame is called for each
 * frame in rising order. finishShareOutputs ends the recording and waits for the encoders, after
 * which commitShareOutputs can commit the files. A video goes one of two ways: console cells to a
 * chunked encoder, or finished RGB pictures to a single ffmpeg, which also serves GIF and WebP.
 */
#include "render/share_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "driver/still.h"
#include "driver/still_crew.h"
#include "raytrace/renderer.h"
#include "render/console_picture.h"
#include "render/frame_schedule.h"
#include "render/rays_beat.h"
#include "render/soundtrack_clip.h"

namespace {

bool selected(const RenderOptions& options, int64_t frame, int32_t clock)
{
    // The range is half open, so ranges that meet at a clock share no frame. Multiples of every
    // count from frame 0 of the schedule, not from the start of the range: with every 2, a range
    // starting at frame 5 begins with frame 6.
    return clock >= options.fromClock && clock < options.toClock && frame % options.every == 0;
}

// Worked out from the frame number each time, so rounding down never adds up: at 60 frames a
// second, frames 1, 2 and 3 give 16, 33 and 50.
int64_t frameMillisecond(int64_t frame, int32_t fps) { return frame * 1000 / fps; }

// The 16 console colours as a 16 x 16 RGB palette picture, for GIFs of the console look.
int paletteFile(std::string& error)
{
    uint8_t palette[256 * 3];
    // Repeats the 16 colours to fill all 256 entries, so entry 17 is colour 1 again.
    for (int i = 0; i < 256; ++i) std::memcpy(palette + 3 * i, &kConsolePalette[3 * (i % 16)], 3);
    int fd = memfd_create("vantrel-palette.rgb", MFD_CLOEXEC);
    // The write leaves the position at the end; without going back to 0 the reader would find no
    // data. On success the caller owns the descriptor and must close it.
    if (fd < 0 || ::write(fd, palette, sizeof palette) != ssize_t(sizeof palette) || lseek(fd, 0, SEEK_SET) != 0) {
        error = std::string("cannot hold the GIF palette: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// Videos of the console look are encoded in chunks on every core; the rays look renders far
// slower than one ffmpeg encodes, and GIF and WebP go through one ffmpeg as well.
bool encodesInChunks(const ShareOptions& share, const VideoFormat& format)
{
    // Needs format.container to be set already. The rays look is excluded whatever the container.
    return share.look == VideoLook::Console && format.container != VideoContainer::Gif &&
           format.container != VideoContainer::Webp;
}

// Opens --video (animation null: the container by the name), --gif or --webp (animation: that
// container).
bool openVideo(const RenderOptions& options, const std::string& path, const VideoContainer* animation,
               VideoOutput& video, std::string& error)
{
    const ShareOptions& share = options.share;
    const FramePlan& plan = share.plan;
    VideoFormat format;
    if (animation) format.container = *animation;
    else if (!videoContainerFor(path, format.container, error)) return false;
    // True for WebP as well as GIF, in spite of the name. That does no harm below, because a WebP
    // has no extra input and both names handed to ffmpegArguments are then empty.
    const bool gif = animation != nullptr;  // no sound; a GIF's extra input is its palette
    if (share.look == VideoLook::Rays) {
        format.pictureWidth = share.raysWidth;
        format.pictureHeight = share.raysHeight;
        format.scale = 1;
    } else {
        format.pictureWidth = kPictureWidth;
        format.pictureHeight = kPictureHeight;
        format.scale = share.effectiveScale();
        format.fixedPalette = true;
    }
    // Kept as a fraction so that rates like 25/3 stay exact; 60 with every 2 is 60/2, or 30
    // pictures a second.
    format.rateNumerator = options.fps;
    format.rateDenominator = options.every;
    // Opened before the arguments are built, because whether ffmpeg may seek depends on what kind
    // of file this turned out to be.
    if (!video.file.open(path)) {
        error = video.file.errorText();
        return false;
    }
    // A file to be replaced is written by ffmpeg through its own opening of the descriptor, which
    // it can seek; a pipe, device or standard output gets the video as a stream.
    format.seekableOutput = !video.file.writesInPlace();

    // ffmpeg's descriptor 3 is the output, 4 the sound or the palette.
    const std::string outputName = format.seekableOutput ? "file:/dev/fd/3" : "pipe:3";
    // The sound of exactly the part's frames: it starts and ends with them.
    const int64_t firstSample = frameSample(plan.firstFrame, options.fps);
    // The last picture stays up for every schedule frames, so the sound runs to the start of the
    // next selected frame. With every 2 and frames 0 to 58, it ends at frame 60. The next segment
    // begins at that same sample, so the parts meet without gap or overlap.
    const int64_t endSample = frameSample(plan.lastFrame + options.every, options.fps);
    if (encodesInChunks(share, format)) {
        ChunkedVideoSetup setup;
        setup.format = format;
        setup.output = video.file.descriptor();
        setup.outputName = outputName;
        // The sample numbers are captured by value, so the function stays valid after openVideo
        // has returned.
        setup.sound = [firstSample, endSample](std::string& error) {
            return soundtrackClipFile(firstSample, endSample, error);
        };
        setup.encoders = renderThreads(options.threads);
        setup.frames = plan.partFrames;
        if (video.chunked.start(setup, error)) return true;
        error = path + ": " + error;
        return false;
    }

    // Stays -1 when there is nothing to add: for a WebP, and for a GIF of the rays look, which has
    // no fixed palette.
    int extra = -1;
    if (format.container == VideoContainer::Gif) {
        if (format.fixedPalette && (extra = paletteFile(error)) < 0) return false;
    } else if (format.container != VideoContainer::Webp) {
        extra = soundtrackClipFile(firstSample, endSample, error);
        if (extra < 0) return false;
    }
    const std::string extraName = extra >= 0 ? "pipe:4" : "";
    // The order matters: the first descriptor is the child's 3 and the second its 4, as outputName
    // and extraName spell them.
    std::vector<int> fds = {video.file.descriptor()};
    if (extra >= 0) fds.push_back(extra);
    const bool started =
        video.encoder.start(ffmpegArguments(format, gif ? "" : extraName, gif ? extraName : "", outputName), fds, error);
    // This process has no more use for its copy, whether or not the start worked; keeping it would
    // leak a descriptor.
    if (extra >= 0) close(extra);
    if (!started) error = path + ": " + error;
    return started;
}

bool sendPicture(VideoOutput& video, const std::vector<uint8_t>& picture, std::string& error)
{
    // An encoder that is not running belongs to an output nobody asked for or to a chunked video,
    // so skipping it counts as success.
    if (!video.encoder.running()) return true;
    if (video.encoder.write(picture.data(), picture.size(), error)) return true;
    error = "cannot write " + video.file.path() + ": " + error;
    return false;
}

bool finishVideo(VideoOutput& video, ProgressLine& progress, std::string& error)
{
    if (video.chunked.running()) {
        // Chunks are still being encoded after the last push, so the progress line keeps moving
        // during the wait; the final count is then stored for the closing line.
        if (video.chunked.finish([&progress](int64_t encoded) { showProgress(progress, encoded); }, error)) {
            progress.done = video.chunked.encodedFrames();
            return true;
        }
        error = "cannot write " + video.file.path() + ": " + error;
        return false;
    }
    if (!video.encoder.running()) return true;
    if (video.encoder.finish(error)) return true;
    error = "cannot write " + video.file.path() + ": " + error;
    return false;
}

}  // namespace

// Goes through the schedule twice: the first pass counts the selected frames, and the second finds
// the part's bounds, which depend on that count. Call it once per run: with segments it narrows
// options' own range, so a second call would split the part again.
bool planFrames(RenderOptions& options, std::string& error)
{
    FramePlan& plan = options.share.plan;
    plan = FramePlan{};
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, options.fps);
        if (filmHasEnded(clock)) break;
        if (!selected(options, k, clock)) continue;
        if (plan.originFrame < 0) plan.originFrame = k;
        ++plan.totalFrames;
    }
    const int64_t parts = options.share.segments, part = options.share.segment;
    // An empty range is an error only when some output wants frames; otherwise the run goes on
    // with an empty plan.
    if (plan.totalFrames == 0 && (options.wantsFrames() || options.share.wantsFrames())) {
        error = "no frame of the film lies in the range asked for";
        return false;
    }
    // With at least as many frames as parts, the rounding below gives each part one frame or more.
    if (parts > 1 && plan.totalFrames < parts) {
        error = "--segment " + std::to_string(part) + "/" + std::to_string(parts) + ": the range has only " +
                std::to_string(plan.totalFrames) + " frames to split";
        return false;
    }
    // Part K holds the selected frames with index floor((K-1) M / N) up to below floor(K M / N).
    const int64_t firstIndex = (part - 1) * plan.totalFrames / parts;
    // One part's end is the next part's start, so no frame is lost or doubled. Ten frames in 3
    // parts give the indices 0 to 2, 3 to 5 and 6 to 9.
    const int64_t endIndex = part * plan.totalFrames / parts;
    plan.firstIndex = firstIndex;
    plan.partFrames = endIndex - firstIndex;
    plan.lastPart = part == parts;
    int64_t index = 0, nextFrame = -1;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, options.fps);
        if (filmHasEnded(clock)) break;
        if (!selected(options, k, clock)) continue;
        // For part 2 of 3 over ten frames, the previous frame is index 2, the first 3, the last 5
        // and the next 6. In part 1 the index sought is -1, which never matches, so previousFrame
        // stays -1.
        if (index == firstIndex - 1) plan.previousFrame = k;
        if (index == firstIndex) plan.firstFrame = k;
        if (index == endIndex - 1) plan.lastFrame = k;
        if (index == endIndex) nextFrame = k;
        ++index;
    }
    // From here on the range itself selects the part. The last part has no next frame and keeps
    // the toClock asked for.
    if (parts > 1 && plan.firstFrame >= 0) {
        options.fromClock = scheduleClock(plan.firstFrame, options.fps);
        if (nextFrame >= 0) options.toClock = scheduleClock(nextFrame, options.fps);
    }
    return true;
}

bool openShareOutputs(const RenderOptions& options, ShareOutputs& outputs, std::string& error)
{
    const ShareOptions& share = options.share;
    if (share.wantsPictures()) {
        if (share.look == VideoLook::Rays) {
            outputs.rays.assign(size_t(share.raysWidth) * size_t(share.raysHeight), 0);
            outputs.picture.assign(outputs.rays.size() * 3, 0);
        } else {
            // The console picture is held unenlarged; the scale is passed on in the video format.
            outputs.picture.assign(size_t(kPictureWidth) * kPictureHeight * 3, 0);
        }
    }
    static const VideoContainer gif = VideoContainer::Gif, webp = VideoContainer::Webp;
    if (!share.videoPath.empty() && !openVideo(options, share.videoPath, nullptr, outputs.video, error)) return false;
    if (!share.gifPath.empty() && !openVideo(options, share.gifPath, &gif, outputs.gif, error)) return false;
    // Runs right after each opening, against the files open so far; outputs opened later make
    // their own check.
    if (outputs.gif.file.isOpen() && !checkShareTarget(outputs, "--gif", outputs.gif.file, error)) return false;
    if (!share.webpPath.empty() && !openVideo(options, share.webpPath, &webp, outputs.webp, error)) return false;
    if (outputs.webp.file.isOpen() && !checkShareTarget(outputs, "--webp", outputs.webp.file, error)) return false;
    if (!share.asciicastPath.empty()) {
        if (!outputs.asciicast.open(share.asciicastPath)) {
            error = outputs.asciicast.errorText();
            return false;
        }
        // Time starts at the first frame of the whole selection, not of this part, so the events
        // of a later part carry on from those before it.
        outputs.cast.begin(share.trueColour, frameMillisecond(share.plan.originFrame, options.fps));
        // Only the first part has no previous frame, so joined parts contain a single header.
        if (share.plan.previousFrame < 0) {
            const std::string header = outputs.cast.header();
            if (!outputs.asciicast.write(header.data(), header.size())) {
                error = outputs.asciicast.errorText();
                return false;
            }
        }
    }
    if (outputs.asciicast.isOpen() && !checkShareTarget(outputs, "--asciicast", outputs.asciicast, error)) return false;
    if (options.wantsFrames() || share.wantsFrames()) startProgress(outputs.progress, share.plan.partFrames, share.quiet);
    return true;
}

bool checkShareTarget(const ShareOutputs& outputs, const char* option, const OutputFile& other, std::string& error)
{
    const std::pair<const char*, const OutputFile*> mine[] = {
        {"--video", &outputs.video.file},
        {"--gif", &outputs.gif.file},
        {"--webp", &outputs.webp.file},
        {"--asciicast", &outputs.asciicast}};
    for (const auto& [name, file] : mine) {
        // An output of this very set may be passed as other, so it must not be compared with
        // itself.
        if (!file->isOpen() || file == &other || !file->sameTargetAs(other)) continue;
        error = std::string(option) + " " + other.path() + " and " + name + " " + file->path() + " are the same file";
        return false;
    }
    return true;
}

bool shareNeedsFrame(const RenderOptions& options, int64_t frame)
{
    // A recording holds changed cells only, so a later part needs the picture just before it to
    // compare with. That frame lies outside the narrowed range and has to be asked for separately.
    // In the first part previousFrame is -1, which no frame number equals.
    return !options.share.asciicastPath.empty() && frame == options.share.plan.previousFrame;
}

bool shareFrame(const RenderOptions& options, ShareOutputs& outputs, Scene& scene, int64_t frame,
                const uint32_t* cells, bool output, std::string& error)
{
    const ShareOptions& share = options.share;
    // A frame that is not output serves at most as the recording's starting picture; it writes
    // nothing and does not move the progress line.
    if (!output) {
        if (cells && shareNeedsFrame(options, frame)) outputs.cast.seen(cells);
        return true;
    }
    if (!share.asciicastPath.empty()) {
        // The static buffers in this function are shared between calls, so frames must come from
        // one thread at a time.
        static char line[kMaxEventBytes];
        const size_t length = outputs.cast.frame(cells, frameMillisecond(frame, options.fps), line);
        if (length > 0 && !outputs.asciicast.write(line, length)) {
            error = outputs.asciicast.errorText();
            return false;
        }
    }
    if (share.wantsPictures()) {
        uint8_t* rgb = outputs.picture.data();
        if (share.look == VideoLook::Rays) {
            const uint16_t width = uint16_t(share.raysWidth), height = uint16_t(share.raysHeight);
            // When the crew does not render the picture, it is rendered here instead; both fill
            // the same buffer.
            if (!renderPictureOnCrew(scene, outputs.rays.data(), width, height))
                renderFrame(scene, outputs.rays.data(), width, height);
            // The beat flashes as the console shows them, turned into pixels (render/rays_beat.h).
            const bool flash = share.beat && scene.flash != 0;
            for (uint32_t shade : outputs.rays) {
                const StillColour colour = stillColour(flash ? flashedShade(shade) : shade);
                *rgb++ = colour.red;
                *rgb++ = colour.green;
                *rgb++ = colour.blue;
            }
        } else if (outputs.gif.encoder.running() || outputs.webp.encoder.running() ||
                   outputs.video.encoder.running()) {
            // Reached only when a single ffmpeg takes pictures. With just a chunked video this
            // drawing is skipped, as that encoder is given the cells.
            static uint8_t indices[kPictureWidth * kPictureHeight];
            drawConsolePicture(cells, indices);
            for (uint8_t index : indices) {
                std::memcpy(rgb, &kConsolePalette[3 * index], 3);
                rgb += 3;
            }
        }
        // One picture serves all three outputs; the first failure stops the rest.
        if (!sendPicture(outputs.video, outputs.picture, error) || !sendPicture(outputs.gif, outputs.picture, error) ||
            !sendPicture(outputs.webp, outputs.picture, error))
            return false;
    }
    if (outputs.video.chunked.running()) {
        if (!outputs.video.chunked.push(cells, error)) {
            error = "cannot write " + outputs.video.file.path() + ": " + error;
            return false;
        }
        // The encoders set the pace: the line counts the frames they have taken.
        showProgress(outputs.progress, outputs.video.chunked.encodedFrames());
        // Returns before advanceProgress, which would count the frame a second time.
        return true;
    }
    advanceProgress(outputs.progress);
    return true;
}

bool finishShareOutputs(const RenderOptions& options, ShareOutputs& outputs, std::string& error)
{
    const FramePlan& plan = options.share.plan;
    if (outputs.asciicast.isOpen() && plan.lastPart) {
        // The recording closes when the last frame's time is over, not when it appears: at 50
        // frames a second with every 2, a last frame of 98 gives 2000 milliseconds.
        const std::string end = outputs.cast.end(frameMillisecond(plan.lastFrame + options.every, options.fps));
        if (!outputs.asciicast.write(end.data(), end.size())) {
            error = outputs.asciicast.errorText();
            return false;
        }
    }
    return finishVideo(outputs.video, outputs.progress, error) && finishVideo(outputs.gif, outputs.progress, error) &&
           finishVideo(outputs.webp, outputs.progress, error);
}

// Call it after finishShareOutputs has succeeded, when the encoders are done with the files. They
// are committed one by one, so a failure leaves the earlier ones committed and the later ones not.
bool commitShareOutputs(ShareOutputs& outputs, std::string& error)
{
    for (OutputFile* file : {&outputs.video.file, &outputs.gif.file, &outputs.webp.file, &outputs.asciicast}) {
        if (file->isOpen() && !file->commit()) {
            error = file->errorText();
            return false;
        }
    }
    return true;
}

void endShareProgress(ShareOutputs& outputs, bool finished) { endProgress(outputs.progress, finished); }
