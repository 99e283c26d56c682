/*
 * Encodes the film in chunks, several ffmpeg processes at a time, and feeds the encoded chunks in
 * order to one more ffmpeg that joins them with the sound. push() copies console cells into a ring
 * of frames; encoder threads claim whole chunks, turn the cells into YUV pictures and keep each
 * stream in a memory file until the joining thread takes it. mutex_ and changed_ carry the
 * hand-overs, and the first failure wakes every waiting thread. The order is start(), push() for
 * each frame, then finish(); stop() abandons whatever still runs.
 */
#include "render/chunked_video.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "cells/screen.h"
#include "render/console_picture.h"

// Four seconds of frames, rounded to the nearest whole frame and held within 15 to 240. For
// 30000/1001 that is (120000 + 500) / 1001 = 120; a rate of 2/1 gives 8, raised to 15.
int64_t chunkFrames(int32_t rateNumerator, int32_t rateDenominator)
{
    const int64_t fourSeconds = (4 * int64_t(rateNumerator) + rateDenominator / 2) / rateDenominator;
    return std::clamp<int64_t>(fourSeconds, 15, 240);
}

namespace {

// The 16 console colours in BT.709 with video levels (Y 16-235, Cb and Cr 16-240), rounded.
struct YuvColour {
    uint8_t y, cb, cr;
};

// The divisors 1.8556 and 1.5748 are 2 (1 - 0.0722) and 2 (1 - 0.2126), which bring the colour
// differences into -0.5 to 0.5. White has luma 1 and gives 235, 128, 128; a full blue would reach
// Cb 128 + 112 = 240.
std::array<YuvColour, 16> consoleYuv()
{
    std::array<YuvColour, 16> colours{};
    for (int i = 0; i < 16; ++i) {
        const double r = kConsolePalette[3 * i] / 255.0, g = kConsolePalette[3 * i + 1] / 255.0,
                     b = kConsolePalette[3 * i + 2] / 255.0;
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        colours[size_t(i)] = {uint8_t(std::lround(16 + 219 * luma)),
                              uint8_t(std::lround(128 + 224 * (b - luma) / 1.8556)),
                              uint8_t(std::lround(128 + 224 * (r - luma) / 1.5748))};
    }
    return colours;
}

// A console picture of palette indices (kPictureWidth x kPictureHeight) as planar YUV, enlarged
// scale times by repeating pixels; chroma at half resolution when halfChroma (scale even).
void enlargeToYuv(const uint8_t* indices, int scale, bool halfChroma, uint8_t* out)
{
    // Built once, by whichever encoder thread comes first; the others wait for the initialisation
    // of the static.
    static const std::array<YuvColour, 16> colours = consoleYuv();
    const int width = kPictureWidth * scale, chromaScale = halfChroma ? scale / 2 : scale;
    const int chromaWidth = kPictureWidth * chromaScale;
    uint8_t* luma = out;
    uint8_t* cb = luma + size_t(width) * kPictureHeight * scale;
    uint8_t* cr = cb + size_t(chromaWidth) * kPictureHeight * chromaScale;
    for (int y = 0; y < kPictureHeight; ++y) {
        const uint8_t* row = indices + y * kPictureWidth;
        uint8_t* lumaRow = luma + size_t(y) * scale * width;
        uint8_t* cbRow = cb + size_t(y) * chromaScale * chromaWidth;
        uint8_t* crRow = cr + size_t(y) * chromaScale * chromaWidth;
        for (int x = 0; x < kPictureWidth; ++x) {
            const YuvColour colour = colours[row[x] & 15];
            std::memset(lumaRow + x * scale, colour.y, size_t(scale));
            std::memset(cbRow + x * chromaScale, colour.cb, size_t(chromaScale));
            std::memset(crRow + x * chromaScale, colour.cr, size_t(chromaScale));
        }
        // Only the first line of each enlarged row is built pixel by pixel, the others are copies
        // of it. At scale 2 with half chroma, chromaScale is 1 and the chroma needs no copies.
        for (int copy = 1; copy < scale; ++copy) std::memcpy(lumaRow + copy * width, lumaRow, size_t(width));
        for (int copy = 1; copy < chromaScale; ++copy) {
            std::memcpy(cbRow + copy * chromaWidth, cbRow, size_t(chromaWidth));
            std::memcpy(crRow + copy * chromaWidth, crRow, size_t(chromaWidth));
        }
    }
}

// Sends the whole of a memory file through write, 1 MB at a time.
template <typename Write>
bool sendBytes(int memory, std::string& error, Write write)
{
    static thread_local std::vector<char> buffer(size_t(1) << 20);
    for (off_t at = 0;;) {
        // pread keeps its own position: the file offset is shared with the ffmpeg that wrote the
        // stream and may stand at its end. An interrupted read is repeated at the same place.
        const ssize_t got = pread(memory, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        if (!write(buffer.data(), size_t(got))) return false;
        at += got;
    }
}

}  // namespace

bool ChunkedVideo::sendFile(int memory, FfmpegProcess& to, std::string& error)
{
    return sendBytes(memory, error, [&](const char* bytes, size_t size) { return to.write(bytes, size, error); });
}

bool ChunkedVideo::sendFile(int memory, int socket, std::string& error)
{
    return sendBytes(memory, error, [&](const char* bytes, size_t size) {
        if (sendAll(socket, bytes, size)) return true;
        error = "ffmpeg stopped taking the sound";
        return false;
    });
}

ChunkedVideo::~ChunkedVideo() { stop(); }

bool ChunkedVideo::start(const ChunkedVideoSetup& setup, std::string& error)
{
    format_ = setup.format;
    frames_ = setup.frames;
    chunkLength_ = chunkFrames(format_.rateNumerator, format_.rateDenominator);
    // Rounded up, so the last chunk may be short: 250 frames in chunks of 120 make 3 chunks, the
    // last of 10 frames.
    chunks_ = (frames_ + chunkLength_ - 1) / chunkLength_;
    const int encoders = int(std::clamp<int64_t>(setup.encoders, 1, std::max<int64_t>(chunks_, 1)));
    // A chunk per encoder: a new chunk takes the places of the one that many chunks before it.
    window_ = std::max<int64_t>(std::min(encoders * chunkLength_, frames_), 1);
    // Frame f lives at place f % window_. With 3 encoders and chunks of 120 the window is 360, so
    // frame 360 takes the place of frame 0. Places are reused only when there are more chunks than
    // encoders, and then the window is a whole number of chunks.
    held_.assign(size_t(window_) * kScreenCells, 0);
    chunkReleased_.assign(size_t(chunks_), 0);
    chunkStreams_.assign(size_t(chunks_), -1);

    // The sound goes to the joiner on a socket of its own (a gone joiner gives EPIPE, not
    // SIGPIPE), from a thread that makes it while the first frames are rendered.
    int soundEnds[2] = {-1, -1};
    if (setup.sound && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, soundEnds) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    // The joiner sees these descriptors from 3 upwards, in this order: the output is 3 and the
    // sound 4, which is why its arguments say pipe:4.
    std::vector<int> fds = {setup.output};
    if (setup.sound) fds.push_back(soundEnds[1]);
    const bool started =
        joiner_.start(joinChunksArguments(format_, setup.sound ? "pipe:4" : "", setup.outputName), fds, error);
    // The joiner has its own copy of this end. Kept open here, it would hide the joiner's exit,
    // and sending the sound could block instead of failing.
    if (setup.sound) close(soundEnds[1]);
    if (!started) {
        if (setup.sound) close(soundEnds[0]);
        return false;
    }
    soundSocket_ = soundEnds[0];
    // Threads start last, since they read the sizes, tables and socket set above without a lock.
    if (setup.sound) threads_.emplace_back(&ChunkedVideo::sendSound, this, setup.sound);
    for (int i = 0; i < encoders; ++i) threads_.emplace_back(&ChunkedVideo::encodeChunks, this);
    threads_.emplace_back(&ChunkedVideo::joinChunks, this);
    return true;
}

bool ChunkedVideo::push(const uint32_t* cells, std::string& error)
{
    const int64_t frame = pushed_;
    const bool chunkStarts = frame % chunkLength_ == 0;
    // Places are released a chunk at a time, so only a chunk's first frame has to wait. A failure
    // in mid-chunk therefore shows at the next chunk start or in finish().
    if (chunkStarts || frame >= frames_) {
        std::unique_lock lock(mutex_);
        const int64_t earlier = (frame - window_) / chunkLength_;  // the chunk that had these places
        // The test frame < window_ comes before the table lookup, because earlier may be negative
        // or 0 in the first window. With chunks of 120 and a window of 360, frame 480 waits for
        // chunk 1.
        changed_.wait(lock, [&] { return failed_ || frame >= frames_ || frame < window_ || chunkReleased_[size_t(earlier)]; });
        if (failed_ || frame >= frames_) {
            const bool failed = failed_;
            // failureText() joins the threads, and they need the mutex to end.
            lock.unlock();
            error = failed ? failureText() : "more frames than the video was started for";
            return false;
        }
    }
    // No encoder reads a chunk's places before the whole chunk is there.
    std::memcpy(&held_[size_t(frame % window_) * kScreenCells], cells, kScreenCells * sizeof(uint32_t));
    pushed_ = frame + 1;
    if (pushed_ % chunkLength_ == 0 || pushed_ == frames_) {
        {
            std::lock_guard lock(mutex_);
            // Counting under the lock also publishes the cells, which were copied without it.
            ++wholeChunks_;
        }
        changed_.notify_all();
    }
    return true;
}

// To be called once all frames are pushed: joined_ cannot reach chunks_ while a chunk is
// incomplete. The wait ends at least every 250 ms to report progress, with the lock dropped so
// that the workers can go on.
bool ChunkedVideo::finish(const std::function<void(int64_t)>& progress, std::string& error)
{
    {
        std::unique_lock lock(mutex_);
        while (!failed_ && joined_ < chunks_) {
            changed_.wait_for(lock, std::chrono::milliseconds(250));
            lock.unlock();
            progress(encodedFrames());
            lock.lock();
        }
    }
    // The sound may still fail after the last chunk.
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    if (failed_) {
        error = failureText();
        return false;
    }
    if (!joiner_.finish(error)) return false;
    allJoined_ = true;
    return true;
}

void ChunkedVideo::encodeChunks()
{
    std::vector<uint8_t> indices(size_t(kPictureWidth) * kPictureHeight);
    const size_t chromaScale = halvesChroma(format_) ? size_t(format_.scale / 2) : size_t(format_.scale);
    // Bytes per console pixel: one luma and two chroma planes. Scale 2 needs 4 + 2 = 6 with half
    // chroma and 4 + 8 = 12 without, matching what enlargeToYuv writes.
    std::vector<uint8_t> yuv(indices.size() * (size_t(format_.scale * format_.scale) + 2 * chromaScale * chromaScale));
    for (;;) {
        int64_t chunk;
        {
            std::unique_lock lock(mutex_);
            if (failed_ || nextChunk_ >= chunks_) return;
            chunk = nextChunk_++;
            // Chunks become whole in order, so a count is enough: chunk 2 is ready when
            // wholeChunks_ is 3.
            changed_.wait(lock, [&] { return failed_ || wholeChunks_ > chunk; });
            if (failed_) return;
        }
        const int memory = memfd_create("vantrel-chunk.h264", MFD_CLOEXEC);
        if (memory < 0) {
            fail(std::string("cannot hold an encoded chunk: ") + std::strerror(errno));
            return;
        }
        std::string error;
        if (!encodeChunk(chunk, memory, indices, yuv, error)) {
            close(memory);
            fail(error);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // From here the descriptor belongs to the table, and joinChunks() or stop() closes it.
            chunkStreams_[size_t(chunk)] = memory;
        }
        changed_.notify_all();
    }
}

bool ChunkedVideo::encodeChunk(int64_t chunk, int memory, std::vector<uint8_t>& indices, std::vector<uint8_t>& yuv,
                               std::string& error)
{
    FfmpegProcess encoder;
    if (!encoder.start(chunkEncoderArguments(format_, "pipe:3"), {memory}, error)) return false;
    const int64_t first = chunk * chunkLength_, end = std::min(frames_, first + chunkLength_);
    for (int64_t frame = first; frame < end; ++frame) {
        // Read without the lock: push() leaves these places alone until chunkReleased_ is set for
        // the chunk.
        drawConsolePicture(&held_[size_t(frame % window_) * kScreenCells], indices.data());
        enlargeToYuv(indices.data(), format_.scale, halvesChroma(format_), yuv.data());
        if (stopping_) {
            error = "the video was abandoned";
            return false;
        }
        if (!encoder.write(yuv.data(), yuv.size(), error)) return false;
        ++encoded_;
    }
    {
        std::lock_guard lock(mutex_);
        // Released before the encoder finishes: ffmpeg has been sent all pictures, so push() may
        // refill the places while it works off the rest.
        chunkReleased_[size_t(chunk)] = 1;
    }
    changed_.notify_all();
    return encoder.finish(error);
}

void ChunkedVideo::sendSound(std::function<int(std::string&)> sound)
{
    std::string error;
    const int wav = sound(error);
    const bool sent = wav < 0 || sendFile(wav, soundSocket_, error);
    if (!sent) error = "cannot hand the sound to ffmpeg: " + error;
    if (wav >= 0) close(wav);
    shutdown(soundSocket_, SHUT_WR);  // the end of the sound
    // Only a failed hand-over marks the joiner as gone; when making the sound failed, that error
    // itself is reported.
    if (!error.empty()) fail(error, !sent);
}

void ChunkedVideo::joinChunks()
{
    for (int64_t chunk = 0; chunk < chunks_; ++chunk) {
        int memory;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return failed_ || chunkStreams_[size_t(chunk)] >= 0; });
            if (failed_) return;
            memory = chunkStreams_[size_t(chunk)];
            // Taken out of the table so that stop() does not close it a second time.
            chunkStreams_[size_t(chunk)] = -1;
        }
        std::string error;
        const bool sent = sendFile(memory, joiner_, error);
        close(memory);
        if (!sent) {
            fail(error, true);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            ++joined_;
        }
        changed_.notify_all();
    }
    // The end of the pictures: before it, the joiner may still be sizing up its first input and
    // take none of the sound, which would then wait for ever.
    joiner_.endInput();
}

// Call only after a failure and without the mutex: it waits for all threads to end, after which
// error_ can be read unlocked.
std::string ChunkedVideo::failureText()
{
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    // A joiner that stopped taking its input has the words for why (a full disk, a closed pipe).
    std::string why;
    return joinerFailed_ && !joiner_.finish(why) ? why : error_;
}

void ChunkedVideo::fail(const std::string& error, bool joinerGone)
{
    {
        std::lock_guard lock(mutex_);
        // The first failure is kept, as later ones may only follow from it, such as an encoder
        // giving up because stopping_ is set.
        if (!failed_) {
            error_ = error;
            joinerFailed_ = joinerGone;
        }
        failed_ = true;
    }
    stopping_ = true;
    // The joiner may wait for pictures that will not come rather than read the sound.
    if (soundSocket_ >= 0) shutdown(soundSocket_, SHUT_RDWR);
    changed_.notify_all();
}

void ChunkedVideo::stop()
{
    // Threads are left only if neither finish() nor failureText() joined them; failing makes their
    // waits return.
    if (!threads_.empty()) fail("the video was abandoned");
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    if (soundSocket_ >= 0) close(soundSocket_);
    soundSocket_ = -1;
    // Streams that were encoded but never reached the joiner.
    for (int& memory : chunkStreams_) {
        if (memory >= 0) close(memory);
        memory = -1;
    }
}
