// Video files through the ffmpeg program: raw RGB pictures on a socket into its standard input,
// the sound from a WAV file it reads beside them. ffmpeg is started with an argument vector,
// never through a shell, and every name it gets is marked as a plain file name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class VideoContainer { Mp4, Webm, Mkv, Gif, Webp };

/// The container that a file name's extension asks for (.mp4, .webm, .mkv, .gif, .webp; any
/// letter case); Matroska for "-", standard output. False with a message for any other name.
bool videoContainerFor(const std::string& path, VideoContainer& container, std::string& error);

struct VideoFormat {
    VideoContainer container = VideoContainer::Mp4;
    int pictureWidth = 640;   // the RGB pictures sent
    int pictureHeight = 400;
    int scale = 1;            // ffmpeg enlarges them by this factor, nearest neighbour
    int32_t rateNumerator = 60;  // frames per second as a fraction
    int32_t rateDenominator = 1;
    bool fixedPalette = false;   // the pictures use only the 16 console colours (GIF palette)
    bool seekableOutput = true;  // false: an MP4 is written in fragments, for a pipe
};

/// False with the reason (naming --gif) when a GIF cannot keep fps / every frames a second: its
/// delays are whole hundredths of a second, and players show a delay below 2 as 10.
bool checkGifRate(int32_t fps, int32_t every, std::string& error);

/// The arguments after "ffmpeg": pictures from standard input, sound (unless soundInput is empty)
/// and a palette picture (fixedPalette GIF: paletteInput) from the given names, output to
/// outputName. Chroma at full resolution unless the final size is even in both directions and
/// the pictures are enlarged by an even factor or are natural images (scale 1, no fixedPalette).
std::vector<std::string> ffmpegArguments(const VideoFormat& format, const std::string& soundInput,
                                         const std::string& paletteInput, const std::string& outputName);

/// Whether a video of format has its chroma at half resolution (4:2:0): where the final size is
/// even both ways and the pictures are enlarged by an even factor (every 2 x 2 block of pixels is
/// one colour, so nothing is lost) or are natural images (scale 1 without a fixed palette);
/// otherwise 4:4:4, which keeps single-pixel patterns crisp.
bool halvesChroma(const VideoFormat& format);

/// The arguments after "ffmpeg" for one chunk of a video encoded in chunks: planar BT.709
/// pictures at the final size (yuv420p or yuv444p, as halvesChroma says) from standard input; a
/// raw stream that starts with a key frame to outputName (H.264 for MP4 and Matroska, AV1 OBUs
/// for WebM); one thread.
std::vector<std::string> chunkEncoderArguments(const VideoFormat& format, const std::string& outputName);

/// The arguments after "ffmpeg" that join the raw streams of the chunks, which arrive one after
/// the other on standard input, with the sound (a WAV at soundInput, unless it is empty) into the
/// container (MP4, Matroska or WebM) at outputName, without encoding the pictures again.
std::vector<std::string> joinChunksArguments(const VideoFormat& format, const std::string& soundInput,
                                             const std::string& outputName);

/// The arguments that end an ffmpeg command line: the sound's codec for the container (when sound
/// is true), the container of format and outputName.
std::vector<std::string> containerArguments(const VideoFormat& format, bool sound, const std::string& outputName);

/// The whole of a memory file (or any file that pread reads), from its first byte, whatever its
/// offset; what was read up to an error.
std::string readWholeFile(int fd);

/// Sends every byte to a socket, retrying short sends and interrupted calls. A peer that has gone
/// gives false (EPIPE), never SIGPIPE.
bool sendAll(int socket, const void* bytes, size_t size);

/// What a failed ffmpeg's end means, in words: said is what it wrote to its standard error,
/// exitStatus its status, signal the signal that ended it (0: none). A full disk and a reader that
/// closed the output are named as such; otherwise ffmpeg's last line.
std::string ffmpegFailureWords(const std::string& said, int exitStatus, int signal);

/// One running ffmpeg. What it writes to its standard error is kept and told only with its
/// failure (or passed on after a run that worked).
class FfmpegProcess {
public:
    FfmpegProcess() = default;
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;
    /// Stops a process that was not finished (it is killed, its output left to the caller).
    ~FfmpegProcess();

    /// Starts ffmpeg with arguments; the descriptors in extraFds become its descriptors 3, 4, ...
    /// False with a message when it cannot be started.
    /// program: ffmpeg, or ffprobe from the same package.
    bool start(const std::vector<std::string>& arguments, const std::vector<int>& extraFds, std::string& error,
               const char* program = "ffmpeg");
    /// Sends bytes to its standard input. False with a message when ffmpeg has stopped.
    bool write(const void* bytes, size_t size, std::string& error);
    /// Ends its input without waiting for it.
    void endInput();
    /// Ends its input and waits for it. False with a message unless it exits with status 0.
    bool finish(std::string& error);
    bool running() const { return child_ > 0; }

private:
    std::string said() const;

    pid_t child_ = -1;
    int input_ = -1;
    int errors_ = -1;      // its standard error, a memory file
    std::string failure_;  // what finish said when it failed
};
