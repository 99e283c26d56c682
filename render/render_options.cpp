#include "render/render_options.h"

#include <limits>

#include "render/file_pattern.h"
#include "render/film_time.h"
#include "render/share_run.h"
#include "render/video_encoder.h"

namespace {

// Parses a decimal number from minimum to maximum; names the option in the message.
bool parseNumber(const std::string& option, const char* text, int64_t minimum, int32_t& value, std::string& error,
                 int64_t maximum = std::numeric_limits<int32_t>::max())
{
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '\0') {
        error = option + ": '" + text + "' is not a number";
        return false;
    }
    int64_t magnitude = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') {
            error = option + ": '" + text + "' is not a number";
            return false;
        }
        if (magnitude <= maximum) magnitude = magnitude * 10 + (*p - '0');  // stops growing once out of range
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result < minimum || result > maximum) {
        if (minimum == 0 && result < 0)
            error = option + ": '" + text + "' must not be negative";
        else
            error = option + ": '" + text + "' is out of range (" + std::to_string(minimum) + " to " +
                    std::to_string(maximum) + ")";
        return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

// A time of the film: clock ticks, song seconds ("12.5s") or minutes and seconds ("1:05.5").
bool parseTime(const std::string& option, const char* text, int32_t& value, std::string& error)
{
    if (parseFilmTime(text, value, error)) return true;
    error = option + ": " + error;
    return false;
}

enum class OptionId { Fps, From, To, Every, Shades, Cells, Overlay, State, Png, Still, Bench, Wav, Threads, Help, Version, Share };

struct OptionSpec {
    const char* name;
    OptionId id;
    int arguments;
};

const OptionSpec kOptions[] = {
    {"fps", OptionId::Fps, 1},       {"from", OptionId::From, 1},       {"to", OptionId::To, 1},
    {"every", OptionId::Every, 1},   {"shades", OptionId::Shades, 1},   {"cells", OptionId::Cells, 1},
    {"overlay", OptionId::Overlay, 1}, {"state", OptionId::State, 1},   {"png", OptionId::Png, 1},
    {"still", OptionId::Still, 2},   {"bench", OptionId::Bench, 0},     {"wav", OptionId::Wav, 1},
    {"threads", OptionId::Threads, 1}, {"help", OptionId::Help, 0},  {"version", OptionId::Version, 0},
};

// True when value number valueIndex of the option is a file name.
bool namesAFile(OptionId id, int valueIndex)
{
    switch (id) {
    case OptionId::Shades:
    case OptionId::Cells:
    case OptionId::Overlay:
    case OptionId::State:
    case OptionId::Png:
    case OptionId::Wav: return true;
    case OptionId::Still: return valueIndex == 1;
    default: return false;
    }
}

const OptionSpec* findOption(const std::string& name)
{
    for (const OptionSpec& spec : kOptions)
        if (name == spec.name) return &spec;
    static OptionSpec shareSpec;
    if (const ShareOptionSpec* share = findShareOption(name)) {
        shareSpec = OptionSpec{share->name, OptionId::Share, share->arguments};
        return &shareSpec;
    }
    return nullptr;
}

// One option as the command line gave it: which one, as written ("--name"), and its values.
struct OptionWords {
    const OptionSpec* spec = nullptr;
    std::string option;
    const char* values[2] = {nullptr, nullptr};
};

// Whether word is "--name" or "--name=value"; otherwise the message says what it is instead.
bool isLongOption(const std::string& word, std::string& error)
{
    if (word.size() >= 3 && word.compare(0, 2, "--") == 0) return true;
    error = word.empty() || word[0] != '-' ? "unexpected argument '" + word + "'" : "unknown option '" + word + "'";
    return false;
}

// Reads the option at argv[i] with its values (after '=' or in the next words) and moves i to
// its last word.
bool readOption(int argc, const char* const* argv, int& i, OptionWords& read, std::string& error)
{
    std::string word = argv[i];
    if (word == "-h") word = "--help";
    if (!isLongOption(word, error)) return false;
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    read.spec = findOption(name);
    read.option = "--" + name;
    if (!read.spec) {
        error = "unknown option '" + read.option + "'";
        return false;
    }
    const int wanted = read.spec->arguments;
    int taken = 0;
    if (equals != std::string::npos) {
        if (wanted == 0) {
            error = read.option + " takes no value";
            return false;
        }
        read.values[taken++] = argv[i] + equals + 1;
    }
    while (taken < wanted) {
        if (i + 1 >= argc) {
            error = read.option + (wanted == 2 ? " needs two values (CLOCK FILE)" : " needs a value");
            return false;
        }
        read.values[taken++] = argv[++i];
    }
    // Numbers have checks of their own ("--fps ''" is no number, not a missing file name).
    for (int v = 0; v < taken; ++v) {
        if (namesAFile(read.spec->id, v) && *read.values[v] == '\0') {
            error = read.option + " needs a file name";
            return false;
        }
    }
    return true;
}

// What --help and --version ask for, which outrank everything else on the line.
struct InfoRequests {
    bool help = false;
    bool version = false;
};

// Puts one option's values into options (or notes a request for help or the version).
bool storeOption(const OptionWords& read, RenderOptions& options, InfoRequests& info, std::string& error)
{
    const std::string& option = read.option;
    const char* value = read.values[0];
    switch (read.spec->id) {
    case OptionId::Fps:
        options.fpsGiven = true;
        return parseNumber(option, value, kMinFps, options.fps, error, kMaxFps);
    case OptionId::From: return parseTime(option, value, options.fromClock, error);
    case OptionId::To: return parseTime(option, value, options.toClock, error);
    case OptionId::Every: return parseNumber(option, value, 1, options.every, error);
    case OptionId::Shades: options.shadesPath = value; return true;
    case OptionId::Cells: options.cellsPath = value; return true;
    case OptionId::Overlay: options.overlayPath = value; return true;
    case OptionId::State: options.statePath = value; return true;
    case OptionId::Png: options.pngPattern = value; return true;
    case OptionId::Still:
        if (!parseTime(option, value, options.stillClock, error)) return false;
        options.stillWanted = true;
        options.stillPath = read.values[1];
        return true;
    case OptionId::Wav: options.wavPath = value; return true;
    case OptionId::Bench: options.bench = true; return true;
    case OptionId::Threads: return parseNumber(option, value, 1, options.threads, error, kMaxThreads);
    case OptionId::Help: info.help = true; return true;
    case OptionId::Version: info.version = true; return true;
    case OptionId::Share: return applyShareOption(option.substr(2), value, options.share, error);
    }
    return true;
}

std::string pastTheLastFrame(const std::string& option, int32_t clock, int32_t fps)
{
    return option + " " + std::to_string(clock) + " lies after the last frame of the film (clock " +
           std::to_string(lastScheduleClock(fps)) + ")";
}

// Checks what single options cannot: the picture pattern, the range against the film at this
// frame rate, and that there is something to do.
bool checkCombination(const RenderOptions& options, std::string& error)
{
    if (options.pngPattern == "-") {
        error = "--png: the pictures are files, not one stream for standard output; give a PATTERN";
        return false;
    }
    if (!options.pngPattern.empty() && !checkFilePattern(options.pngPattern, error)) {
        error = "--png: " + error;
        return false;
    }
    if (!options.share.gifPath.empty() && !checkGifRate(options.fps, options.every, error)) return false;
    if (options.fromClock >= options.toClock) {
        error = "--from (" + std::to_string(options.fromClock) + ") must be below --to (" +
                std::to_string(options.toClock) + ")";
        return false;
    }
    if ((options.wantsFrames() || options.bench) && options.fromClock > lastScheduleClock(options.fps)) {
        error = pastTheLastFrame("--from", options.fromClock, options.fps);
        return false;
    }
    if (options.stillWanted && options.stillClock > lastScheduleClock(options.fps)) {
        error = pastTheLastFrame("--still", options.stillClock, options.fps);
        return false;
    }
    if (!options.wantsSchedule() && options.wavPath.empty()) {
        error = "nothing to do: ask for an output (--state, --shades, --cells, --png, --still, --wav, --video, "
                "--gif, --asciicast) or --bench";
        return false;
    }
    return checkShareOptions(options.share, error);
}

}  // namespace

ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    InfoRequests info;
    // --join OUTPUT PART...: every word after it is a name.
    if (argc >= 2 && std::string(argv[1]) == "--join") {
        if (argc < 4) {
            error = "--join needs an OUTPUT and at least one PART";
            return ParseOutcome::BadUsage;
        }
        options.joinOutput = argv[2];
        options.joinParts.assign(argv + 3, argv + argc);
        for (const std::string& name : options.joinParts)
            if (name.empty() || options.joinOutput.empty()) {
                error = "--join needs file names";
                return ParseOutcome::BadUsage;
            }
        VideoContainer container;
        if (!videoContainerFor(options.joinOutput, container, error) || container == VideoContainer::Gif ||
            container == VideoContainer::Webp) {
            error = "--join: '" + options.joinOutput + "' names no video container (.mp4, .webm, .mkv)";
            return ParseOutcome::BadUsage;
        }
        return ParseOutcome::Join;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--join") {
            error = "--join comes first and alone: --join OUTPUT PART...";
            return ParseOutcome::BadUsage;
        }
        if (std::string(argv[i]) == "--") {  // the end of the options; this program takes no other arguments
            if (i + 1 < argc) {
                error = std::string("unexpected argument '") + argv[i + 1] + "'";
                return ParseOutcome::BadUsage;
            }
            break;
        }
        OptionWords read;
        if (!readOption(argc, argv, i, read, error) || !storeOption(read, options, info, error))
            return ParseOutcome::BadUsage;
    }
    if (info.help) return ParseOutcome::ShowHelp;
    if (info.version) return ParseOutcome::ShowVersion;
    if (!options.fpsGiven) options.fps = defaultShareRate(options.share, options.fps);
    // The plan narrows the range to the --segment part.
    return checkCombination(options, error) && planFrames(options, error) ? ParseOutcome::Run : ParseOutcome::BadUsage;
}

void printRenderUsage(std::FILE* out)
{
    std::fputs(
        "Usage: vantrel-render [OPTION]...\n"
        "Simulates the Vantrel film headless, exactly as the demo shows it at a fixed frame rate,\n"
        "and writes what is asked for. Without an output option or --bench it only says so.\n"
        "\n"
        "Frame schedule (CLOCK is the demo clock in ticks, 8 1/3 per song millisecond; the film\n"
        "ends at 831750; a CLOCK may also be given as song seconds, 12.5s, or as 1:05.5):\n"
        "  --fps N            frames per second, 1 to 1000; frame k shows the clock\n"
        "                     ((k * 1000 / N) * 25) / 3 (default 60; 30 with --video, 25 with\n"
        "                     --gif or --webp)\n"
        "  --from CLOCK       output frames whose clock is at least CLOCK (default 0)\n"
        "  --to CLOCK         output frames whose clock is below CLOCK (default: to the end)\n"
        "  --every K          output only frames whose number k is a multiple of K (default 1)\n"
        "\n"
        "Outputs (FILE '-' is standard output; a file appears whole and only when the whole run\n"
        "succeeds; a device, FIFO, socket or terminal is written in place, never replaced):\n"
        "  --state FILE       one JSON line per output frame: clock, T, flash, wobble, camera,\n"
        "                     angles, fov, lightCount, lights, active\n"
        "  --shades FILE      per output frame: int32 clock, then the 4000 uint32 shade values\n"
        "                     of the 80 x 50 frame, little endian, rows from the top\n"
        "  --cells FILE       the same layout with the console cells (character, colours)\n"
        "  --overlay FILE     overlay picture for --cells and --png (default: varad.dat from the\n"
        "                     current folder, the program's folder or PREFIX/share/vantrel)\n"
        "  --png PATTERN      a 640 x 400 console-look PNG per output frame; PATTERN holds one\n"
        "                     number field (%d, %5d or %05d; %% is a literal %) that counts the\n"
        "                     pictures 0, 1, 2, ...; without one, each picture replaces the last\n"
        "  --still CLOCK FILE the 1024 x 768 still at the first frame whose clock is at least\n"
        "                     CLOCK: a PNG when FILE ends in .png, else the raw dump.raw bytes\n"
        "                     (blue, green, red per pixel, rows from the top)\n"
        "  --wav FILE         the soundtrack as a 16-bit stereo 44100 Hz WAV file\n"
        "  --threads N        render on N threads (default: one per core); every output is\n"
        "                     the same for every N\n"
        "  --bench            render every frame of the range and print the\n"
        "                     frames per second (the time includes any outputs asked for)\n"
        "\n",
        out);
    std::fputs(kShareUsage, out);
    std::fputs(
        "\n"
        "  --help             show this text\n"
        "  --version          show the version\n"
        "Options take their value as the next word or after '=' (--fps=30).\n"
        "\n"
        "Exit status: 0 on success, 1 when an output cannot be written, 2 on bad usage.\n"
        "\n"
        "Examples:\n"
        "  vantrel-render --png frames/%05d.png --fps 30\n"
        "  vantrel-render --state state.jsonl --from 24000 --to 32000\n"
        "  vantrel-render --still 300000 water.png\n"
        "  vantrel-render --video vantrel.webm\n"
        "  vantrel-render --fps 30 --from 2.5s --to 0:04 --asciicast beat.cast\n"
        "  vantrel-render --bench\n",
        out);
}
