#include "render/render_options.h"

#include <algorithm>

#include "render/file_pattern.h"
#include "render/film_time.h"
#include "render/option_table.h"
#include "render/video_encoder.h"

namespace {

// One option as the command line gave it: its row, as written ("--name"), and its values.
struct OptionWords {
    const OptionRow* row = nullptr;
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
    read.row = findOption(name);
    read.option = "--" + name;
    if (!read.row) {
        error = "unknown option '" + read.option + "'";
        return false;
    }
    const int wanted = valueCount(*read.row);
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
            error = read.option + (wanted == 2 ? " needs two values (" + std::string(read.row->value) + ")"
                                               : std::string(" needs a value"));
            return false;
        }
        read.values[taken++] = argv[++i];
    }
    // An output's last value is its file; numbers have checks of their own ("--fps ''" is no
    // number, not a missing file name). The overlay is a file to read.
    const bool namesFile = read.row->make != nullptr || name == "overlay";
    if (namesFile && taken > 0 && *read.values[taken - 1] == '\0') {
        error = read.option + " needs a file name";
        return false;
    }
    return true;
}

// What --help and --version ask for, which outrank everything else on the line.
struct InfoRequests {
    bool help = false;
    bool version = false;
};

// Puts one option's values into options: a setting through its store, an output as a request
// (given twice, the later one counts).
bool storeOption(const OptionWords& read, RenderOptions& options, InfoRequests& info, std::string& error)
{
    const std::string name = read.row->name;
    if (name == "help") info.help = true;
    if (name == "version") info.version = true;
    if (read.row->store) return read.row->store(OptionValues{read.option, read.values[0], read.values[1]}, options, error);
    OutputRequest request{read.row, read.option, read.values[valueCount(*read.row) - 1], 0};
    if (valueCount(*read.row) == 2 && !parseFilmTime(read.values[0], request.clock, error)) {
        error = read.option + ": " + error;
        return false;
    }
    std::erase_if(options.requests, [&](const OutputRequest& earlier) { return earlier.row == read.row; });
    options.requests.push_back(request);
    return true;
}

// The target kinds of the row: standard output and patterns where the row accepts them.
bool checkTargetKind(const OutputRequest& request, std::string& error)
{
    const unsigned targets = request.row->targets;
    if (request.path == "-" && !(targets & kTargetStandardOutput)) {
        error = request.option + ((targets & kTargetPattern)
                                      ? ": the pictures are files, not one stream for standard output; give a PATTERN"
                                      : ": standard output takes no such file; give a FILE");
        return false;
    }
    if ((targets & kTargetPattern) && !checkFilePattern(request.path, error)) {
        error = request.option + ": " + error;
        return false;
    }
    return true;
}

std::string pastTheLastFrame(const std::string& option, int32_t clock, int32_t fps)
{
    return option + " " + std::to_string(clock) + " lies after the last frame of the film (clock " +
           std::to_string(lastScheduleClock(fps)) + ")";
}

// "--state, --shades, ...": the output options of the table.
std::string outputOptions()
{
    std::string names;
    for (const OptionRow& row : optionTable())
        if (row.make) names += std::string(names.empty() ? "--" : ", --") + row.name;
    return names;
}

// The outputs that use --look, --scale and --size.
bool drawsPictures(const RenderOptions& options)
{
    return std::any_of(options.outputs.begin(), options.outputs.end(),
                       [](const auto& output) { return output->usesLook(); });
}

// The frame rate of a run without --fps: 25 with a GIF or a WebP (a rate a GIF keeps), else 30
// with a video (the pictures change on the music: 60 would double its size for little).
int32_t defaultRate(const RenderOptions& options)
{
    const auto asked = [&](const char* name) {
        return std::any_of(options.requests.begin(), options.requests.end(),
                           [&](const OutputRequest& request) { return std::string(request.row->name) == name; });
    };
    if (asked("gif") || asked("webp")) return 25;
    if (asked("video")) return 30;
    return options.fps;
}

// The settings of the pictures of --video, --gif and --webp.
bool checkLook(const RenderOptions& options, std::string& error)
{
    if (!options.beat && options.look != VideoLook::Rays) {
        error = "--no-beat is for --look rays (the console look always shows the beat)";
        return false;
    }
    switch (options.look) {
    case VideoLook::Rays:
        if (!drawsPictures(options)) error = "--look rays is for --video, --gif and --webp";
        else if (options.raysWidth == 0) error = "--look rays needs --size WxH";
        else if (options.scale > 0) error = "--scale is for the console look; the rays look takes --size";
        else return true;
        return false;
    case VideoLook::Console:
        if (options.raysWidth == 0) return true;
        error = "--size is for --look rays";
        return false;
    }
    return true;
}

// Checks what single options cannot: the targets, the range against the film at this frame
// rate, that there is something to do, and each output's own rules; then makes the outputs.
bool checkCombination(RenderOptions& options, std::string& error)
{
    std::sort(options.requests.begin(), options.requests.end(),
              [](const OutputRequest& a, const OutputRequest& b) { return a.row < b.row; });
    for (const OutputRequest& request : options.requests)
        if (!checkTargetKind(request, error)) return false;
    for (const OutputRequest& request : options.requests) options.outputs.push_back(request.row->make(request, options));
    if (options.fromClock >= options.toClock) {
        error = "--from (" + std::to_string(options.fromClock) + ") must be below --to (" +
                std::to_string(options.toClock) + ")";
        return false;
    }
    if ((options.wantsFrames() || options.bench) && options.fromClock > lastScheduleClock(options.fps)) {
        error = pastTheLastFrame("--from", options.fromClock, options.fps);
        return false;
    }
    for (const auto& output : options.outputs)
        if (!output->check(options, error)) return false;
    if (options.outputs.empty() && !options.bench) {
        error = "nothing to do: ask for an output (" + outputOptions() + ") or --bench";
        return false;
    }
    return checkLook(options, error);
}


// --join OUTPUT PART...: the words after it are names.
ParseOutcome readJoin(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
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

}  // namespace

ParseOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    InfoRequests info;
    if (argc >= 2 && std::string(argv[1]) == "--join") return readJoin(argc, argv, options, error);
    for (int i = 1; i < argc; ++i) {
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
    if (!options.fpsGiven) options.fps = defaultRate(options);
    if (!checkCombination(options, error)) return ParseOutcome::BadUsage;
    // The plan narrows the range to the --segment part.
    FrameSelection selection{options.fps, options.fromClock, options.toClock, options.every, options.segment,
                             options.segments};
    if (!planFrames(selection, options.wantsFrames(), options.plan, error)) return ParseOutcome::BadUsage;
    options.fromClock = selection.fromClock;
    options.toClock = selection.toClock;
    return ParseOutcome::Run;
}
