/*
 * Turns the sharing options of the command line into a ShareOptions and refuses values and
 * combinations that cannot work. A name is first looked up in the table, which tells whether it
 * takes a value; applyShareOption then checks that one value and stores it. Rules that involve
 * several options wait for checkShareOptions, because the options may come in any order. The frame
 * rate comes last: defaultShareRate depends on which outputs were asked for, and checkGifRate
 * needs the final fps and every. Failures return false with a complete message in error.
 */
#include "render/share_options.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "render/video_encoder.h"

namespace {

// The number says whether applyShareOption gets a value: the branches for names with 1 read it
// without a null test, those with 0 leave it alone. A new option needs a row here and a branch
// there.
const ShareOptionSpec kShareOptions[] = {
    {"video", 1}, {"gif", 1},     {"webp", 1},  {"asciicast", 1}, {"look", 1},    {"scale", 1},
    {"size", 1},  {"colours", 1}, {"quiet", 0}, {"segment", 1},   {"no-beat", 0},
};

// A whole number from minimum to maximum at text[0, length); false otherwise.
bool readCount(const char* text, size_t length, int32_t minimum, int32_t maximum, int32_t& value)
{
    // Nine digits at most keep the number far inside 64 bits and make the later cast to 32 bits
    // exact. Empty text is refused here, a sign by the digit test below; leading zeros pass, so
    // "007" reads as 7.
    if (length == 0 || length > 9) return false;
    int64_t number = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
    }
    if (number < minimum || number > maximum) return false;
    value = static_cast<int32_t>(number);
    return true;
}

// "A<separator>B" as two whole numbers.
bool readPair(const char* text, char separator, int32_t minimum, int32_t maximum, int32_t& first, int32_t& second)
{
    // Splits at the first separator: "1440x1080" gives 1440 and 1080, while "1/2/3" fails because
    // "2/3" is not all digits. When the second number is bad, first has already been overwritten,
    // so the results count only on true.
    const char* at = std::strchr(text, separator);
    return at && readCount(text, size_t(at - text), minimum, maximum, first) &&
           readCount(at + 1, std::strlen(at + 1), minimum, maximum, second);
}

}  // namespace

const char kShareUsage[] =
    "Sharing the film (each output follows --from, --to, --every and --fps):\n"
    "  --video FILE       the film with its soundtrack through ffmpeg, the container by the\n"
    "                     name: .webm (AV1, Opus: the small file, for the web), .mp4 (H.264\n"
    "                     High, AAC: plays everywhere), .mkv (H.264, FLAC); 30 frames a\n"
    "                     second unless --fps says otherwise\n"
    "  --gif FILE         the pictures as an animated GIF (for short clips; no sound); 25\n"
    "                     frames a second unless --fps says otherwise; a rate it cannot keep\n"
    "                     (its delays are whole hundredths, at least 2) is refused\n"
    "  --webp FILE        the pictures as a lossless animated WebP (about a tenth of the GIF)\n"
    "  --look LOOK        console (default): the console picture, 640 x 400 times --scale;\n"
    "                     rays: one ray per pixel at --size, as the still is rendered, with\n"
    "                     the beat flashes of the console\n"
    "  --no-beat          the rays look without the flashes, exactly as the still renders it\n"
    "  --scale K          enlarge the console look K times, 1 to 8 (default 2)\n"
    "  --size WxH         the picture size of the rays look, e.g. 1440x1080\n"
    "  --asciicast FILE   an asciinema v2 recording of what the demo sends to an 80 x 50\n"
    "                     terminal (changed cells only), one event per frame\n"
    "  --colours C        colours of the recording: 24bit (default) or 16\n"
    "  --segment K/N      write only the K-th of N equal parts of the frames asked for; the\n"
    "                     parts of a recording joined in order are the whole recording, the\n"
    "                     parts of a video join with --join\n"
    "  --join FILE PART.. join video parts made with --segment, in order, into FILE (the\n"
    "                     pictures copied, the sound in step at every join); nothing else\n"
    "  --quiet            no progress line (it is shown only when standard error is a terminal)\n";

// Matches the whole name, with no abbreviations. The pointer leads into the static table, so it
// stays valid and must not be freed.
const ShareOptionSpec* findShareOption(const std::string& name)
{
    for (const ShareOptionSpec& spec : kShareOptions)
        if (name == spec.name) return &spec;
    return nullptr;
}

// A name that matches no branch falls through to true, so callers look it up with findShareOption
// first. Giving an option twice keeps the later value, since each branch simply assigns.
bool applyShareOption(const std::string& name, const char* value, ShareOptions& options, std::string& error)
{
    const std::string option = "--" + name;
    const std::string quoted = value ? std::string("'") + value + "'" : "";
    if (name == "video" || name == "gif") {
        VideoContainer container = VideoContainer::Gif;
        // "-" has no ending to judge, so for --gif it skips the lookup and container keeps its
        // starting value, Gif. For --video the name must pass videoContainerFor, as the container
        // comes from it.
        if (!(name == "gif" && std::strcmp(value, "-") == 0) && !videoContainerFor(value, container, error)) {
            error = option + ": " + error;
            return false;
        }
        // Tested before the general mismatch below, so that a WebP name given to --video gets the
        // advice to use --webp.
        if (name == "video" && container == VideoContainer::Webp) {
            error = option + ": " + quoted + " is an animated picture: give it to --webp";
            return false;
        }
        // Refuses both mismatches at once: --gif with clip.mp4 (true, false) and --video with
        // clip.gif (false, true).
        if ((name == "gif") != (container == VideoContainer::Gif)) {
            error = option + ": " + quoted + (name == "gif" ? " must end in .gif" : " names no video container (.mp4, .webm, .mkv)");
            return false;
        }
        (name == "gif" ? options.gifPath : options.videoPath) = value;
    } else if (name == "webp") {
        VideoContainer container = VideoContainer::Webp;
        if (std::strcmp(value, "-") != 0 && (!videoContainerFor(value, container, error) ||
                                             container != VideoContainer::Webp)) {
            error = option + ": " + quoted + " must end in .webp";
            return false;
        }
        options.webpPath = value;
    } else if (name == "no-beat") {
        options.beat = false;
    } else if (name == "asciicast") {
        options.asciicastPath = value;
    } else if (name == "look") {
        if (std::strcmp(value, "console") == 0) options.look = VideoLook::Console;
        else if (std::strcmp(value, "rays") == 0) options.look = VideoLook::Rays;
        else {
            error = option + ": " + quoted + " is not a look (console or rays)";
            return false;
        }
    } else if (name == "scale") {
        // The minimum of 1 keeps 0 free to mean "not given", which checkShareOptions and
        // effectiveScale rely on.
        if (!readCount(value, std::strlen(value), 1, 8, options.scale)) {
            error = option + ": " + quoted + " is not a factor from 1 to 8";
            return false;
        }
    } else if (name == "size") {
        if (!readPair(value, 'x', 2, 8192, options.raysWidth, options.raysHeight)) {
            error = option + ": " + quoted + " is not a size WIDTHxHEIGHT (2 to 8192 each)";
            return false;
        }
    } else if (name == "colours") {
        if (std::strcmp(value, "24bit") == 0) options.trueColour = true;
        else if (std::strcmp(value, "16") == 0) options.trueColour = false;
        else {
            error = option + ": " + quoted + " is not 24bit or 16";
            return false;
        }
    } else if (name == "quiet") {
        options.quiet = true;
    } else if (name == "segment") {
        // The limits of readPair allow K above N, so that is tested after both are read: 3/4
        // passes, 5/4 does not.
        if (!readPair(value, '/', 1, 1000000, options.segment, options.segments) ||
            options.segment > options.segments) {
            error = option + ": " + quoted + " is not K/N with 1 <= K <= N";
            return false;
        }
    }
    return true;
}

// Tells given from not given by the defaults: a scale or raysWidth of 0 means the option was
// absent, as neither can be set to 0. Call it after the last option has been applied.
bool checkShareOptions(const ShareOptions& options, std::string& error)
{
    if (!options.beat && options.look != VideoLook::Rays) {
        error = "--no-beat is for --look rays (the console look always shows the beat)";
        return false;
    }
    if (options.look == VideoLook::Rays) {
        if (!options.wantsPictures()) {
            error = "--look rays is for --video, --gif and --webp";
            return false;
        }
        if (options.raysWidth == 0) {
            error = "--look rays needs --size WxH";
            return false;
        }
        if (options.scale > 0) {
            error = "--scale is for the console look; the rays look takes --size";
            return false;
        }
    } else if (options.raysWidth > 0) {
        error = "--size is for --look rays";
        return false;
    }
    const std::pair<const char*, const std::string*> named[] = {
        {"--video", &options.videoPath}, {"--gif", &options.gifPath}, {"--webp", &options.webpPath}};
    // Compares the texts of each pair once. Unset paths are all empty and would otherwise count as
    // equal. Two spellings of one file, such as a.gif and ./a.gif, pass here; checkShareTarget
    // compares the opened files.
    for (size_t i = 0; i < std::size(named); ++i)
        for (size_t j = i + 1; j < std::size(named); ++j)
            if (!named[i].second->empty() && *named[i].second == *named[j].second) {
                error = std::string(named[i].first) + " and " + named[j].first + " name the same file";
                return false;
            }
    return true;
}

int32_t defaultShareRate(const ShareOptions& options, int32_t fallback)
{
    // An animation decides before a video does, as one rate serves all outputs: --video together
    // with --gif runs at 25, not 30.
    if (options.wantsAnimation()) return 25;
    if (!options.videoPath.empty()) return 30;
    return fallback;
}

bool checkGifRate(int32_t fps, int32_t every, std::string& error)
{
    // fps / every frames a second are 100 * every / fps hundredths a frame.
    const int64_t hundredths = 100 * int64_t(every);
    // The delay must come out whole and at least 2. 25 every 1 gives 100 / 25 = 4, and 50 every 2
    // gives 200 / 50 = 4; 60 every 1 leaves a remainder of 40, and 100 every 1 gives a delay of 1,
    // so both are refused. fps must not be 0.
    if (hundredths % fps == 0 && hundredths / fps >= 2) return true;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.4g", double(fps) / every);
    error = std::string("--gif: ") + rate +
            " frames a second cannot be kept: a GIF's frames last whole hundredths of a second, and players "
            "show one shorter than 2 hundredths for 10, so its rate is 100 / N for a whole N of at least 2 "
            "(50, 33.33, 25, 20, 16.67, 12.5, 10, ...; --fps 25 --every 1, or --fps 50 --every 2)";
    return false;
}
