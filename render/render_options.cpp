#include "render/render_options.h"

#include <limits>

#include "render/file_pattern.h"
#include "render/film_time.h"
#include "render/share_run.h"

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

enum class OptionId { Fps, From, To, Every, Shades, Cells, Overlay, State, Png, Still, Bench, Wav, Help, Version, Share };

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
    {"help", OptionId::Help, 0},     {"version", OptionId::Version, 0},
};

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

}  // namespace

ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    bool help = false, version = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "-h") word = "--help";
        if (word == "--") {  // the end of the options; this program takes no other arguments
            if (i + 1 < argc) {
                error = std::string("unexpected argument '") + argv[i + 1] + "'";
                return ParseOutcome::BadUsage;
            }
            break;
        }
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            error = word.empty() || word[0] != '-' ? "unexpected argument '" + word + "'"
                                                    : "unknown option '" + word + "'";
            return ParseOutcome::BadUsage;
        }
        size_t equals = word.find('=');
        std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionSpec* spec = findOption(name);
        if (!spec) {
            error = "unknown option '--" + name + "'";
            return ParseOutcome::BadUsage;
        }
        const std::string option = "--" + name;
        const char* values[2] = {nullptr, nullptr};
        int taken = 0;
        if (equals != std::string::npos) {
            if (spec->arguments == 0) {
                error = option + " takes no value";
                return ParseOutcome::BadUsage;
            }
            values[taken++] = argv[i] + equals + 1;
        }
        while (taken < spec->arguments) {
            if (i + 1 >= argc) {
                error = option + (spec->arguments == 2 ? " needs two values (CLOCK FILE)" : " needs a value");
                return ParseOutcome::BadUsage;
            }
            values[taken++] = argv[++i];
        }
        for (int v = 0; v < taken; ++v)
            if (spec->id != OptionId::Still || v == 1)
                if (*values[v] == '\0') {
                    error = option + " needs a file name";
                    return ParseOutcome::BadUsage;
                }

        switch (spec->id) {
        case OptionId::Fps:
            if (!parseNumber(option, values[0], kMinFps, options.fps, error, kMaxFps)) return ParseOutcome::BadUsage;
            break;
        case OptionId::From:
            if (!parseTime(option, values[0], options.fromClock, error)) return ParseOutcome::BadUsage;
            break;
        case OptionId::To:
            if (!parseTime(option, values[0], options.toClock, error)) return ParseOutcome::BadUsage;
            break;
        case OptionId::Every:
            if (!parseNumber(option, values[0], 1, options.every, error)) return ParseOutcome::BadUsage;
            break;
        case OptionId::Shades: options.shadesPath = values[0]; break;
        case OptionId::Cells: options.cellsPath = values[0]; break;
        case OptionId::Overlay: options.overlayPath = values[0]; break;
        case OptionId::State: options.statePath = values[0]; break;
        case OptionId::Png: options.pngPattern = values[0]; break;
        case OptionId::Still:
            if (!parseTime(option, values[0], options.stillClock, error)) return ParseOutcome::BadUsage;
            options.stillWanted = true;
            options.stillPath = values[1];
            break;
        case OptionId::Wav: options.wavPath = values[0]; break;
        case OptionId::Bench: options.bench = true; break;
        case OptionId::Help: help = true; break;
        case OptionId::Version: version = true; break;
        case OptionId::Share:
            if (!applyShareOption(name, values[0], options.share, error)) return ParseOutcome::BadUsage;
            break;
        }
    }
    if (help) return ParseOutcome::ShowHelp;
    if (version) return ParseOutcome::ShowVersion;

    if (!options.pngPattern.empty() && !checkFilePattern(options.pngPattern, error)) {
        error = "--png: " + error;
        return ParseOutcome::BadUsage;
    }
    if (options.fromClock >= options.toClock) {
        error = "--from (" + std::to_string(options.fromClock) + ") must be below --to (" +
                std::to_string(options.toClock) + ")";
        return ParseOutcome::BadUsage;
    }
    if ((options.wantsFrames() || options.bench) && options.fromClock > lastScheduleClock(options.fps)) {
        error = "--from " + std::to_string(options.fromClock) + " lies after the last frame of the film (clock " +
                std::to_string(lastScheduleClock(options.fps)) + ")";
        return ParseOutcome::BadUsage;
    }
    if (options.stillWanted && options.stillClock > lastScheduleClock(options.fps)) {
        error = "--still " + std::to_string(options.stillClock) + " lies after the last frame of the film (clock " +
                std::to_string(lastScheduleClock(options.fps)) + ")";
        return ParseOutcome::BadUsage;
    }
    if (!options.wantsSchedule() && options.wavPath.empty()) {
        error = "nothing to do: ask for an output (--state, --shades, --cells, --png, --still, --wav, --video, "
                "--gif, --asciicast) or --bench";
        return ParseOutcome::BadUsage;
    }
    if (!checkShareOptions(options.share, error) || !planFrames(options, error)) return ParseOutcome::BadUsage;
    return ParseOutcome::Run;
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
        "  --fps N            frames per second, 1 to 1000 (default 60); frame k shows the\n"
        "                     clock ((k * 1000 / N) * 25) / 3\n"
        "  --from CLOCK       output frames whose clock is at least CLOCK (default 0)\n"
        "  --to CLOCK         output frames whose clock is below CLOCK (default: to the end)\n"
        "  --every K          output only frames whose number k is a multiple of K (default 1)\n"
        "\n"
        "Outputs (each file appears only when the whole run succeeds):\n"
        "  --state FILE       one JSON line per output frame: clock, T, flash, wobble, camera,\n"
        "                     angles, fov, lightCount, lights, active\n"
        "  --shades FILE      per output frame: int32 clock, then the 4000 uint32 shade values\n"
        "                     of the 80 x 50 frame, little endian, rows from the top\n"
        "  --cells FILE       the same layout with the console cells (character, colours)\n"
        "  --overlay FILE     overlay picture for --cells and --png (default: varad.dat from the\n"
        "                     current folder, else from the program's folder)\n"
        "  --png PATTERN      a 640 x 400 console-look PNG per output frame; PATTERN holds one\n"
        "                     number field (%d, %5d or %05d; %% is a literal %) that counts the\n"
        "                     pictures 0, 1, 2, ...; without one, each picture replaces the last\n"
        "  --still CLOCK FILE the 1024 x 768 still at the first frame whose clock is at least\n"
        "                     CLOCK: a PNG when FILE ends in .png, else the raw dump.raw bytes\n"
        "                     (blue, green, red per pixel, rows from the top)\n"
        "  --wav FILE         the soundtrack as a 16-bit stereo 44100 Hz WAV file\n"
        "  --bench            render every frame of the range on one thread and print the\n"
        "                     frames per second (the time includes any outputs asked for)\n"
        "\n"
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
        "  vantrel-render --bench\n",
        out);
}
