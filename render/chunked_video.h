// The console look's H.264 video encoded on every core. The frames are cut into chunks of
// consecutive frames; each chunk is encoded by an ffmpeg of its own, on one thread, into a raw
// stream that starts with a key frame, and one more ffmpeg joins the streams in order, adds the
// sound and writes the container without encoding the pictures again. A chunk's length depends
// only on the frame rate, so the video is the same for any number of encoders.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/video_encoder.h"

/// Frames per chunk at a frame rate of numerator / denominator frames per second: about four
/// seconds of film, at least 15 frames and at most 240.
int64_t chunkFrames(int32_t rateNumerator, int32_t rateDenominator);

/// What a chunked video is made of, besides its frames.
struct ChunkedVideoSetup {
    VideoFormat format;
    int output = -1;         // the video file's descriptor, open until the video is finished
    std::string outputName;  // the joiner's name for it, as its descriptor 3
    /// Renders the sound as a WAV in an anonymous memory file and returns its descriptor, or -1
    /// with a message. Empty: a video without sound.
    std::function<int(std::string& error)> sound;
    int encoders = 1;
    int64_t frames = 0;
};

class ChunkedVideo {
public:
    ChunkedVideo() = default;
    ChunkedVideo(const ChunkedVideo&) = delete;
    ChunkedVideo& operator=(const ChunkedVideo&) = delete;
    /// Stops whatever still runs: an unfinished video is abandoned.
    ~ChunkedVideo();

    /// Starts the joiner, the encoder threads, the thread that feeds the joiner the chunks in
    /// order and the one that makes the sound. False with a message.
    bool start(const ChunkedVideoSetup& setup, std::string& error);
    bool running() const { return !threads_.empty(); }

    /// Hands over the next frame's 80 x 50 console cells (they are copied). Waits while the
    /// encoders are a whole window of frames behind. False with a message once any part failed.
    bool push(const uint32_t* cells, std::string& error);

    /// Frames handed to the encoders so far, the last one counted once every chunk is joined
    /// (safe from any thread).
    int64_t encodedFrames() const { return allJoined_ ? frames_ : std::min<int64_t>(encoded_, frames_ - 1); }

    /// Waits for every chunk and the joiner; progress is called now and then with the frames
    /// encoded. False with a message.
    bool finish(const std::function<void(int64_t)>& progress, std::string& error);

private:
    void encodeChunks();
    bool encodeChunk(int64_t chunk, int memory, std::vector<uint8_t>& indices, std::vector<uint8_t>& yuv,
                     std::string& error);
    void sendSound(std::function<int(std::string&)> sound);
    void joinChunks();
    static bool sendFile(int memory, FfmpegProcess& to, std::string& error);
    static bool sendFile(int memory, int socket, std::string& error);
    /// Records the first failure; joinerGone: the joiner stopped taking its input, and its own
    /// end tells why.
    void fail(const std::string& error, bool joinerGone = false);
    /// Once failed: waits for the threads and says what went wrong.
    std::string failureText();
    void stop();

    VideoFormat format_;
    int64_t frames_ = 0;
    int64_t chunkLength_ = 0;
    int64_t chunks_ = 0;
    int64_t window_ = 0;  // frames held at once: a chunk per encoder

    int64_t pushed_ = 0;  // written and read by the thread that pushes only
    std::vector<uint32_t> held_;  // window_ frames of cells; frame k in place k % window_
    std::atomic<int64_t> encoded_{0};
    std::atomic<bool> allJoined_{false};
    std::atomic<bool> stopping_{false};  // set with failed_, read by the encoders between frames

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    int64_t wholeChunks_ = 0;          // chunks whose frames are all held
    std::vector<char> chunkReleased_;  // per chunk: its frames went to its encoder, its places are free
    int64_t nextChunk_ = 0;
    std::vector<int> chunkStreams_;    // per chunk: its encoded stream in memory once done, else -1
    int64_t joined_ = 0;               // chunks handed to the joiner
    bool failed_ = false;
    bool joinerFailed_ = false;
    std::string error_;

    FfmpegProcess joiner_;
    int soundSocket_ = -1;  // the sound's way to the joiner; closed only once every thread is done
    std::vector<std::thread> threads_;  // the encoders and the joining thread
};
