#include "render/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/write_all.h"

extern char** environ;

namespace {

std::string lowerExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

void add(std::vector<std::string>& arguments, std::initializer_list<const char*> words)
{
    for (const char* word : words) arguments.emplace_back(word);
}

}  // namespace

bool videoContainerFor(const std::string& path, VideoContainer& container, std::string& error)
{
    const std::string extension = lowerExtension(path);
    if (path == "-") container = VideoContainer::Mkv;  // standard output: the container that streams
    else if (extension == "mp4") container = VideoContainer::Mp4;
    else if (extension == "webm") container = VideoContainer::Webm;
    else if (extension == "mkv") container = VideoContainer::Mkv;
    else if (extension == "gif") container = VideoContainer::Gif;
    else if (extension == "webp") container = VideoContainer::Webp;
    else {
        error = "'" + path + "' names no video container (.mp4, .webm, .mkv)";
        return false;
    }
    return true;
}

bool checkGifRate(int32_t fps, int32_t every, std::string& error)
{
    // fps / every frames a second are 100 * every / fps hundredths a frame.
    const int64_t hundredths = 100 * int64_t(every);
    if (hundredths % fps == 0 && hundredths / fps >= 2) return true;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.4g", double(fps) / every);
    error = std::string("--gif: ") + rate +
            " frames a second cannot be kept: a GIF's frames last whole hundredths of a second, and players "
            "show one shorter than 2 hundredths for 10, so its rate is 100 / N for a whole N of at least 2 "
            "(50, 33.33, 25, 20, 16.67, 12.5, 10, ...; e.g. --fps 25, or --fps 50 --every 2)";
    return false;
}

bool halvesChroma(const VideoFormat& format)
{
    const int width = format.pictureWidth * format.scale, height = format.pictureHeight * format.scale;
    const bool evenSize = width % 2 == 0 && height % 2 == 0;
    return evenSize && (format.scale % 2 == 0 || (format.scale == 1 && !format.fixedPalette));
}

namespace {

std::string frameRate(const VideoFormat& format)
{
    return std::to_string(format.rateNumerator) + "/" + std::to_string(format.rateDenominator);
}

std::string enlargement(const VideoFormat& format)
{
    const int width = format.pictureWidth * format.scale, height = format.pictureHeight * format.scale;
    return "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=neighbor";
}

// The raw RGB pictures on standard input.
void addPictureInput(std::vector<std::string>& a, const VideoFormat& format)
{
    add(a, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
    add(a, {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size"});
    a.push_back(std::to_string(format.pictureWidth) + "x" + std::to_string(format.pictureHeight));
    add(a, {"-framerate"});
    a.push_back(frameRate(format));
    add(a, {"-i", "pipe:0"});
}

// The enlargement, the colour conversion and its tags.
void addPictureFilter(std::vector<std::string>& a, const VideoFormat& format)
{
    add(a, {"-vf"});
    a.push_back(enlargement(format) + ":out_color_matrix=bt709:out_range=tv,format=" +
                (halvesChroma(format) ? "yuv420p" : "yuv444p"));
    add(a, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
}

// The pictures' codec. H.264 High profile (CABAC, x264's settings for animation) with a ceiling
// on the quantiser that keeps the finest shade patterns above 40 dB, the uneven-hexagon motion
// search (it finds the moving shade patterns: half the size of the faster preset's own search
// for 10% more time), and no B-frames, so that a
// chunk's frames come out in the order they are shown and the joiner can time them by their
// order alone. AV1 through libaom, which finds the film's flat colours and repeated patterns
// itself (palette and intra block copy): without look-ahead it takes half the time for the
// same size and quality. oneThread: the chunks, whose streams are then the same for any
// --threads.
void addPictureCodec(std::vector<std::string>& a, const VideoFormat& format, bool oneThread)
{
    if (format.container == VideoContainer::Webm) {
        add(a, {"-c:v", "libaom-av1", "-cpu-used", "6", "-crf", "30", "-b:v", "0", "-lag-in-frames", "0"});
        if (oneThread) {
            add(a, {"-threads", "1", "-row-mt", "0"});
            return;
        }
        // Tiles are coded side by side: up to 4 x 4 (ffmpeg alone a third faster than 2 x 2 at 1440 x 1080, 2%
        // larger), each at least 64 pixels each way, which libaom needs.
        const int width = format.pictureWidth * format.scale, height = format.pictureHeight * format.scale;
        int columns = 1, rows = 1;
        while (columns < 4 && width >= 128 * columns) columns *= 2;
        while (rows < 4 && height >= 128 * rows) rows *= 2;
        add(a, {"-row-mt", "1", "-tiles"});
        a.push_back(std::to_string(columns) + "x" + std::to_string(rows));
        return;
    }
    add(a, {"-c:v", "libx264", "-preset", "faster", "-tune", "animation", "-crf", "18", "-x264-params",
            "qpmax=18:me=umh", "-bf", "0"});
    if (oneThread) add(a, {"-threads", "1"});
}

// The container around pictures that are already encoded or encoded here, and the sound.
void addContainer(std::vector<std::string>& a, const VideoFormat& format, bool sound, const std::string& outputName)
{
    if (format.container == VideoContainer::Mp4) {
        // The fast coder keeps the sound ahead of pictures that arrive at thousands a second.
        if (sound) add(a, {"-c:a", "aac", "-b:a", "192k", "-aac_coder", "fast"});
        add(a, {"-movflags"});
        a.push_back(format.seekableOutput ? "+faststart" : "frag_keyframe+empty_moov");
        add(a, {"-f", "mp4"});
    } else if (format.container == VideoContainer::Webm) {
        if (sound) add(a, {"-c:a", "libopus", "-b:a", "128k"});
        // Without it the Matroska muxer draws its identifiers at random: the same film, other bytes.
        add(a, {"-fflags", "+bitexact", "-f", "webm"});
    } else {
        if (sound) add(a, {"-c:a", "flac"});
        add(a, {"-fflags", "+bitexact", "-f", "matroska"});
    }
    a.push_back(outputName);
}

}  // namespace

std::vector<std::string> ffmpegArguments(const VideoFormat& format, const std::string& soundInput,
                                         const std::string& paletteInput, const std::string& outputName)
{
    const bool gif = format.container == VideoContainer::Gif;
    const bool webp = format.container == VideoContainer::Webp;
    std::vector<std::string> a;
    addPictureInput(a, format);
    const bool sound = !gif && !webp && !soundInput.empty();
    if (sound) {
        add(a, {"-f", "wav", "-i"});
        a.push_back(soundInput);
    }

    if (gif) {
        if (format.fixedPalette) {
            add(a, {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", "16x16", "-i"});
            a.push_back(paletteInput);
            add(a, {"-filter_complex"});
            a.push_back("[0:v]" + enlargement(format) + "[v];[v][1:v]paletteuse=dither=none");
        } else {
            add(a, {"-filter_complex"});
            a.push_back("[0:v]" + enlargement(format) + ",split[v][w];[w]palettegen[p];[v][p]paletteuse");
        }
        add(a, {"-f", "gif"});
        a.push_back(outputName);
        return a;
    }
    if (webp) {
        // Lossless: the pictures' own colours, every pixel exact, looping for ever like a GIF.
        add(a, {"-vf"});
        a.push_back(enlargement(format) + ",format=bgra");
        add(a, {"-c:v", "libwebp_anim", "-lossless", "1", "-compression_level", "3", "-loop", "0", "-f", "webp"});
        a.push_back(outputName);
        return a;
    }

    add(a, {"-map", "0:v"});
    if (sound) add(a, {"-map", "1:a"});
    addPictureFilter(a, format);
    addPictureCodec(a, format, false);
    addContainer(a, format, sound, outputName);
    return a;
}

std::vector<std::string> containerArguments(const VideoFormat& format, bool sound, const std::string& outputName)
{
    std::vector<std::string> a;
    addContainer(a, format, sound, outputName);
    return a;
}

std::vector<std::string> chunkEncoderArguments(const VideoFormat& format, const std::string& outputName)
{
    std::vector<std::string> a;
    add(a, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt"});
    a.push_back(halvesChroma(format) ? "yuv420p" : "yuv444p");
    add(a, {"-video_size"});
    a.push_back(std::to_string(format.pictureWidth * format.scale) + "x" +
                std::to_string(format.pictureHeight * format.scale));
    add(a, {"-framerate"});
    a.push_back(frameRate(format));
    add(a, {"-i", "pipe:0"});
    add(a, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    addPictureCodec(a, format, true);
    add(a, {"-f", format.container == VideoContainer::Webm ? "obu" : "h264"});
    a.push_back(outputName);
    return a;
}

std::vector<std::string> joinChunksArguments(const VideoFormat& format, const std::string& soundInput,
                                             const std::string& outputName)
{
    std::vector<std::string> a;
    // The stream's frames are timed by their order at the frame rate (-r), exactly; the raw
    // stream's own timing drifts by rounding.
    add(a, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f",
            format.container == VideoContainer::Webm ? "obu" : "h264", "-framerate"});
    a.push_back(frameRate(format));
    add(a, {"-r"});
    a.push_back(frameRate(format));
    add(a, {"-i", "pipe:0"});
    const bool sound = !soundInput.empty();
    if (sound) {
        add(a, {"-f", "wav", "-i"});
        a.push_back(soundInput);
    }
    add(a, {"-map", "0:v"});
    if (sound) add(a, {"-map", "1:a"});
    // A raw stream has decoding times only; without B-frames they are the showing times too.
    add(a, {"-c:v", "copy", "-bsf:v", "setts=pts=DTS"});
    addContainer(a, format, sound, outputName);
    return a;
}

FfmpegProcess::~FfmpegProcess()
{
    if (input_ >= 0) close(input_);
    if (child_ > 0) {
        kill(child_, SIGTERM);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {}
    }
    // An ffmpeg stopped because another part failed has nothing to add: its words stay unsaid.
    if (errors_ >= 0) close(errors_);
}

std::string ffmpegFailureWords(const std::string& said, int exitStatus, int signal)
{
    // Its last line says what went wrong; the first words are its own context.
    std::string text = said;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const std::string last = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    if (text.find("No space left on device") != std::string::npos) return "No space left on device";
    if (signal == SIGPIPE || text.find("Broken pipe") != std::string::npos)
        return "the reader of the output closed it (Broken pipe)";
    if (signal != 0) return "ffmpeg ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    if (!last.empty()) return "ffmpeg: " + last;
    return "ffmpeg failed with exit status " + std::to_string(exitStatus);
}

bool FfmpegProcess::start(const std::vector<std::string>& arguments, const std::vector<int>& extraFds,
                          std::string& error, const char* program)
{
    // A socket rather than a pipe: a write after ffmpeg has gone fails with EPIPE instead of
    // raising SIGPIPE in this process.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return false;
    }
    shutdown(ends[0], SHUT_RD);
    shutdown(ends[1], SHUT_WR);
    int buffer = 4 << 20;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // Copies above the target numbers first, so that no move into 3, 4, ... overwrites a source.
    const int firstTarget = 3, lastTarget = firstTarget + static_cast<int>(extraFds.size());
    std::vector<int> sources;
    for (int fd : extraFds) sources.push_back(fcntl(fd, F_DUPFD_CLOEXEC, lastTarget + 1));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    for (size_t i = 0; i < sources.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, sources[i], firstTarget + static_cast<int>(i));
    // The child starts with the default SIGPIPE, whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // Its messages go to a memory file: they are told once, with the failure they explain.
    const int errors = memfd_create("vantrel-ffmpeg-errors", MFD_CLOEXEC);
    if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, 2);
    pid_t child = -1;
    int failure = posix_spawnp(&child, program, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : sources)
        if (fd >= 0) close(fd);
    close(ends[1]);
    if (failure != 0) {
        close(ends[0]);
        if (errors >= 0) close(errors);
        error = "cannot run " + name + ": " + std::strerror(failure) +
                (failure == ENOENT ? " (install Debian's ffmpeg package)" : "");
        return false;
    }
    child_ = child;
    input_ = ends[0];
    errors_ = errors;
    return true;
}

bool sendAll(int socket, const void* bytes, size_t size)
{
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t sent = send(socket, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        at += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool FfmpegProcess::write(const void* bytes, size_t size, std::string& error)
{
    if (sendAll(input_, bytes, size)) return true;
    // It has gone, or is going: its end says why.
    if (finish(error)) error = "ffmpeg stopped taking pictures";
    return false;
}

std::string readWholeFile(int fd)
{
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, size_t(got));
        at += got;
    }
}

std::string FfmpegProcess::said() const { return errors_ < 0 ? std::string() : readWholeFile(errors_); }

void FfmpegProcess::endInput()
{
    if (input_ >= 0) close(input_);
    input_ = -1;
}

bool FfmpegProcess::finish(std::string& error)
{
    endInput();
    if (child_ <= 0) {
        // Asked again: the same answer.
        if (failure_.empty()) return true;
        error = failure_;
        return false;
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child_, &status, 0)) < 0 && errno == EINTR) {}
    child_ = -1;
    if (waited < 0) {
        error = failure_ = std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    const std::string text = said();
    if (errors_ >= 0) close(errors_);
    errors_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // A warning of a run that worked is passed on as it came.
        if (!text.empty()) writeAll(STDERR_FILENO, text.data(), text.size());
        return true;
    }
    error = failure_ = ffmpegFailureWords(text, WIFEXITED(status) ? WEXITSTATUS(status) : 0,
                                          WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return false;
}
