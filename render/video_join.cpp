/*
 * Joins video parts into one file by driving ffprobe and ffmpeg as child processes. Each part is
 * probed into a VideoPart and compared with the first; then an ffconcat script and, for parts with
 * sound, one WAV are built in memory files. A last ffmpeg run copies the pictures along the script
 * and takes the sound from that WAV. Script durations and sound stretches both derive from the
 * frame counts, which keeps them in step. Error text travels up through `error` and is printed
 * once, in joinVideoParts.
 */
#include "render/video_join.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "io/output_file.h"
#include "io/wav_header.h"
#include "io/write_all.h"
#include "render/video_encoder.h"

namespace {

// The rate that joinSample counts in; it must agree with the "-ar" argument in appendPartSound, or
// the stretches would have the wrong length.
constexpr int64_t kSampleRate = 44100;
constexpr int64_t kSampleBytes = 4;  // 16-bit stereo

// Runs ffmpeg or ffprobe with its descriptor 3 on a new memory file, which holds what it wrote
// there. -1 with a message.
int runIntoMemory(const char* program, const std::vector<std::string>& arguments, std::string& error)
{
    const int memory = memfd_create("vantrel-join", MFD_CLOEXEC);
    if (memory < 0) {
        error = std::string("cannot hold what ") + program + " says: " + std::strerror(errno);
        return -1;
    }
    FfmpegProcess process;
    // finish runs only after a successful start. On failure the memory file is closed here; on
    // success the caller owns the descriptor and must close it.
    if (!process.start(arguments, {memory}, error, program) || !process.finish(error)) {
        close(memory);
        return -1;
    }
    return memory;
}

// ffmpeg reads a name from the command line as a plain file, never as a protocol or an option.
std::string plainFile(const std::string& path) { return "file:" + path; }

// Counting packets makes ffprobe go through the whole file, so the frame count comes from the
// stream itself and not from a header's claim. The error leaves here without the part's name; join
// puts it in front.
bool probePart(const std::string& path, VideoPart& part, std::string& error)
{
    const int report = runIntoMemory("ffprobe",
                                     {"-v", "error", "-count_packets", "-show_entries",
                                      "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_packets",
                                      "-o", "pipe:3", plainFile(path)},
                                     error);
    if (report < 0) return false;
    const std::string text = readWholeFile(report);
    close(report);
    return readPartReport(text, part, error);
}

// The part's sound as 16-bit stereo samples at 44100 Hz, exactly `samples` of them: what the
// decoder gives (without a coder's start-up samples), cut or filled with silence at the end.
bool appendPartSound(const std::string& path, int64_t samples, int wav, std::string& error)
{
    // The output is raw samples with no header, so its byte count maps directly to a sample count.
    const int decoded = runIntoMemory("ffmpeg",
                                      {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", plainFile(path), "-map",
                                       "0:a:0", "-f", "s16le", "-ac", "2", "-ar", "44100", "pipe:3"},
                                      error);
    if (decoded < 0) return false;
    std::string bytes = readWholeFile(decoded);
    close(decoded);
    // One resize does both the cutting and the filling, since zero is silence in signed 16-bit
    // sound. For 1471 samples the result is 5884 bytes. They land at wav's current offset, so
    // parts must be appended in film order.
    bytes.resize(size_t(samples * kSampleBytes), '\0');
    if (writeAll(wav, bytes.data(), bytes.size())) return true;
    error = std::string("cannot hold the sound: ") + std::strerror(errno);
    return false;
}

// Writes at offset 0 with pwrite, which leaves the descriptor's own offset alone.
bool writeWavHeader(int wav, int64_t samples, std::string& error)
{
    const uint32_t dataBytes = uint32_t(samples * kSampleBytes);
    uint8_t header[kWavHeaderBytes];
    fillWavHeader(header, dataBytes);
    if (pwrite(wav, header, sizeof header, 0) == ssize_t(sizeof header)) return true;
    error = std::string("cannot hold the sound: ") + std::strerror(errno);
    return false;
}

// Rates are compared by cross-multiplication, so 30/1 equals 60/2 (30 * 2 == 60 * 1), in 64 bits
// so the products fit. Frame counts may differ between parts.
bool samePictures(const VideoPart& a, const VideoPart& b)
{
    return a.codec == b.codec && a.width == b.width && a.height == b.height &&
           int64_t(a.rateNumerator) * b.rateDenominator == int64_t(b.rateNumerator) * a.rateDenominator &&
           a.sound == b.sound;
}

std::string describe(const VideoPart& part)
{
    return part.codec + " " + std::to_string(part.width) + "x" + std::to_string(part.height) + " at " +
           std::to_string(part.rateNumerator) + "/" + std::to_string(part.rateDenominator) + " fps" +
           (part.sound ? " with sound" : " without sound");
}

// Joins the parts; false with a message.
bool join(const std::string& output, const std::vector<std::string>& names, std::string& error)
{
    VideoFormat format;
    if (!videoContainerFor(output, format.container, error)) return false;
    if (format.container == VideoContainer::Gif || format.container == VideoContainer::Webp) {
        error = "'" + output + "' names no video container (.mp4, .webm, .mkv)";
        return false;
    }
    std::vector<VideoPart> parts(names.size());
    std::vector<std::string> absolute;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!probePart(names[i], parts[i], error)) {
            error = names[i] + ": " + error;
            return false;
        }
        // Comparing with the first part alone is enough, and lets the code below use
        // parts[0].sound for the whole film. All parts are probed before the output is opened, so
        // a mismatch ends the run first.
        if (!samePictures(parts[i], parts[0])) {
            error = names[i] + " (" + describe(parts[i]) + ") does not match " + names[0] + " (" + describe(parts[0]) +
                    "): the parts of one film are alike";
            return false;
        }
        std::error_code failure;
        // The script is read from a memory file, not from the working directory, so relative names
        // would have no proper base.
        absolute.push_back(std::filesystem::absolute(names[i], failure).string());
    }
    std::string script;
    if (!concatScript(absolute, parts, script, error)) return false;

    OutputFile file;
    if (!file.open(output)) {
        error = file.errorText();
        return false;
    }
    format.seekableOutput = !file.writesInPlace();
    const int list = memfd_create("vantrel-parts.ffconcat", MFD_CLOEXEC);
    const int wav = parts[0].sound ? memfd_create("vantrel-joined.wav", MFD_CLOEXEC) : -1;
    // Every return from here on goes through this, so both memory files get closed. Messages using
    // errno are built before the call, because close may change it.
    auto done = [&](bool ok) {
        if (list >= 0) close(list);
        if (wav >= 0) close(wav);
        return ok;
    };
    if (list < 0 || (parts[0].sound && wav < 0) || !writeAll(list, script.data(), script.size())) {
        error = std::string("cannot hold the list of parts: ") + std::strerror(errno);
        return done(false);
    }
    // The sound: each part's stretch ends where the next part's frames start.
    if (wav >= 0) {
        int64_t frames = 0, samples = 0;
        if (lseek(wav, kWavHeaderBytes, SEEK_SET) != kWavHeaderBytes) {  // the samples go after the header, written last
            error = std::string("cannot hold the sound: ") + std::strerror(errno);
            return done(false);
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            frames += parts[i].frames;
            // The end is computed from the running total, not per part, so rounding does not add
            // up. One-frame parts at 30000/1001 end at samples 1471, 2942 and 4414, giving
            // stretches of 1471, 1471 and 1472.
            const int64_t end = joinSample(frames, parts[i].rateNumerator, parts[i].rateDenominator);
            if (!appendPartSound(absolute[i], end - samples, wav, error)) {
                error = names[i] + ": " + error;
                return done(false);
            }
            samples = end;
        }
        if (!writeWavHeader(wav, samples, error)) return done(false);
        lseek(wav, 0, SEEK_SET);  // ffmpeg reads it from where the descriptor stands
    }

    // "-safe 0" lets the concat reader accept absolute names. Opening /dev/fd/4 anew starts at the
    // script's beginning, although writing it left the descriptor at its end.
    std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "concat",
                                  "-safe", "0", "-i", "file:/dev/fd/4"};
    if (wav >= 0) a.insert(a.end(), {"-f", "wav", "-i", "pipe:5"});
    // Explicit maps take the pictures from the script and the sound from the WAV, leaving the
    // parts' own sound tracks out.
    a.insert(a.end(), {"-map", "0:v"});
    if (wav >= 0) a.insert(a.end(), {"-map", "1:a"});
    a.insert(a.end(), {"-c:v", "copy"});
    const std::vector<std::string> container =
        containerArguments(format, wav >= 0, format.seekableOutput ? "file:/dev/fd/3" : "pipe:3");
    a.insert(a.end(), container.begin(), container.end());
    // The order fixes the child's numbers: output 3, script 4, sound 5, as named in the arguments
    // above.
    std::vector<int> fds = {file.descriptor(), list};
    if (wav >= 0) fds.push_back(wav);
    FfmpegProcess joiner;
    if (!joiner.start(a, fds, error) || !joiner.finish(error)) {
        error = "cannot write " + output + ": " + error;
        return done(false);
    }
    // Reached only once ffmpeg has finished successfully; earlier failures return without
    // committing.
    if (!file.commit()) {
        error = file.errorText();
        return done(false);
    }
    return done(true);
}

}  // namespace

bool readPartReport(const std::string& report, VideoPart& part, std::string& error)
{
    part = VideoPart{};
    std::istringstream lines(report);
    std::string line, type;
    VideoPart stream;
    bool pictures = false;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (line == "[STREAM]") {
            // Each stream starts empty, so a field it lacks cannot carry over from the one before.
            type.clear();
            stream = VideoPart{};
        } else if (line == "[/STREAM]") {
            // The first video stream describes the part; later ones are ignored.
            if (type == "video" && !pictures) {
                part = stream;
                pictures = true;
            }
            if (type == "audio") part.sound = true;
        } else if (equals != std::string::npos) {
            const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
            if (key == "codec_type") type = value;
            else if (key == "codec_name") stream.codec = value;
            else if (key == "width") stream.width = std::atoi(value.c_str());
            else if (key == "height") stream.height = std::atoi(value.c_str());
            else if (key == "nb_read_packets") stream.frames = std::atoll(value.c_str());
            else if (key == "r_frame_rate") {
                // For "30000/1001" atoi stops at the slash and gives 30000, then the rest gives
                // 1001. Without a slash the denominator is 1.
                const size_t slash = value.find('/');
                stream.rateNumerator = std::atoi(value.c_str());
                stream.rateDenominator = slash == std::string::npos ? 1 : std::atoi(value.c_str() + slash + 1);
            }
        }
    }
    // Text that is no number, such as "N/A", reads as 0 and fails here. This check also keeps the
    // divisions by the numerator in joinSample and concatScript from dividing by zero.
    if (pictures && part.frames > 0 && part.rateNumerator > 0 && part.rateDenominator > 0) return true;
    error = "holds no video frames";
    return false;
}

int64_t joinSample(int64_t frames, int32_t rateNumerator, int32_t rateDenominator)
{
    // Multiplies before dividing, so only the final result is rounded down; frames being 64-bit
    // widens the whole product.
    return frames * kSampleRate * rateDenominator / rateNumerator;
}

bool concatScript(const std::vector<std::string>& names, const std::vector<VideoPart>& parts, std::string& script,
                  std::string& error)
{
    script = "ffconcat version 1.0\n";
    for (size_t i = 0; i < names.size(); ++i) {
        // The script holds one directive per line, so a line break would end the name early.
        if (names[i].find_first_of("\n\r") != std::string::npos) {
            error = "'" + names[i] + "': a name with a line break cannot be joined";
            return false;
        }
        // Quoted, a quote as '\'' (closed, escaped, opened again).
        std::string quoted = "'file:";
        for (char c : names[i]) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        // Timed from 0 (inpoint), exactly as long as its frames: the next part starts on time.
        char duration[64];
        // 90 frames at 30000/1001 give "3.003000000".
        std::snprintf(duration, sizeof duration, "%.9f",
                      double(parts[i].frames) * parts[i].rateDenominator / parts[i].rateNumerator);
        script += "file " + quoted + "\ninpoint 0\nduration " + duration + "\n";
    }
    return true;
}

int joinVideoParts(const std::string& output, const std::vector<std::string>& parts)
{
    std::string error;
    if (join(output, parts, error)) return 0;
    std::fprintf(stderr, "vantrel-render: %s\n", error.c_str());
    return 1;
}
