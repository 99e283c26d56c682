/*
 * Describes the command line of the renderer as one table and turns the words given to an option
 * into fields of RenderOptions. A row is either a setting, with a store function, or an output,
 * with target kinds and a maker; the function pointer it does not use is null. findOption yields
 * the row of a name, and valueCount says how many words belong to it. A store writes into the
 * shared RenderOptions or returns false with a message that starts with the option as typed. It
 * looks at its own words alone, so a rule between two options belongs elsewhere, such as in
 * Output::check.
 */
#include "render/option_table.h"

#include <cstring>
#include <limits>

#include "render/film_time.h"
#include "render/run_options.h"

namespace {

// Parses a decimal number from minimum to maximum; names the option in the message.
bool parseNumber(const std::string& option, const char* text, int64_t minimum, int32_t& value, std::string& error,
                 int64_t maximum = std::numeric_limits<int32_t>::max())
{
    // value is written only after every test has passed, so a refused number leaves the setting as
    // it was.
    const char* p = text;
    bool negative = *p == '-';
    // One sign is skipped, so "+30" reads as 30, while "--5" fails in the loop at its second
    // minus.
    if (*p == '-' || *p == '+') ++p;
    // Catches the empty text and a lone sign, which would otherwise skip the loop and count as 0.
    if (*p == '\0') {
        error = option + ": '" + text + "' is not a number";
        return false;
    }
    int64_t magnitude = 0;
    // Goes through the whole text even once the number is too big, so "99999x" is reported as not
    // a number, not as out of range.
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') {
            error = option + ": '" + text + "' is not a number";
            return false;
        }
        // With maximum 1000, "123456" grows from 123 to 1234 and stays there. That is enough to
        // fail the range check, and for a 32-bit maximum the result is at most ten times maximum
        // plus 9, which int64_t holds easily.
        if (magnitude <= maximum) magnitude = magnitude * 10 + (*p - '0');  // stops growing once out of range
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result < minimum || result > maximum) {
        // A minimum of 0 gets the plainer message; with another minimum, such as 1, "-5" is
        // reported as out of range together with both bounds.
        if (minimum == 0 && result < 0)
            error = option + ": '" + text + "' must not be negative";
        else
            error = option + ": '" + text + "' is out of range (" + std::to_string(minimum) + " to " +
                    std::to_string(maximum) + ")";
        return false;
    }
    // The cast loses nothing as long as minimum and maximum both fit int32_t, which a caller
    // passing its own bounds must respect.
    value = static_cast<int32_t>(result);
    return true;
}

// A time of the film: clock ticks, song seconds ("12.5s") or minutes and seconds ("1:05.5").
bool parseTime(const std::string& option, const char* text, int32_t& value, std::string& error)
{
    if (parseFilmTime(text, value, error)) return true;
    // The option is put in front here because parseFilmTime is not given its name.
    error = option + ": " + error;
    return false;
}

// A whole number from minimum to maximum at text[0, length); false otherwise.
bool readCount(const char* text, size_t length, int32_t minimum, int32_t maximum, int32_t& value)
{
    // Nine digits reach 999999999 at most, which fits int32_t, so the loop needs no overflow
    // check. Leading zeros count as digits: "0000000008" has ten and is refused although its value
    // is 8.
    if (length == 0 || length > 9) return false;
    int64_t number = 0;
    for (size_t i = 0; i < length; ++i) {
        // Even a sign is refused here, unlike in parseNumber: "+2" fails at its first character.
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
    // Splits at the first separator. A second one ends up in the second half, where readCount
    // rejects it: "1/2/3" gives "1" and "2/3".
    const char* at = std::strchr(text, separator);
    // The tests run from left to right and stop at the first failure. first may already be stored
    // when the second half fails, as in "640xabc", so a caller must use neither value after false.
    // An empty half, as in "x480", fails by its length of 0.
    return at && readCount(text, size_t(at - text), minimum, maximum, first) &&
           readCount(at + 1, std::strlen(at + 1), minimum, maximum, second);
}

// Shows the user's word in a message; value must not be null, as appending a null pointer to a
// std::string is undefined.
std::string quoted(const char* value) { return std::string("'") + value + "'"; }

// The settings' stores, one per setting row.
bool storeFps(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // The help promises 60 by default but 30 with --video, so the number alone could not tell an
    // explicit --fps 60 from a default. The flag is set before parsing, hence also when the number
    // is then refused.
    o.fpsGiven = true;
    return parseNumber(v.option, v.first, kMinFps, o.fps, e, kMaxFps);
}
// Not compared with --to here: the two may come in either order, so the other time may not have
// been read yet.
bool storeFrom(const OptionValues& v, RenderOptions& o, std::string& e) { return parseTime(v.option, v.first, o.fromClock, e); }
bool storeTo(const OptionValues& v, RenderOptions& o, std::string& e) { return parseTime(v.option, v.first, o.toClock, e); }
// The minimum of 1 keeps out 0, which makes no sense where frame numbers must be multiples of K.
// No maximum is passed, so the limit is that of int32_t, 2147483647.
bool storeEvery(const OptionValues& v, RenderOptions& o, std::string& e) { return parseNumber(v.option, v.first, 1, o.every, e); }
// The path is taken as it stands and the file is not looked for, so this store cannot fail.
bool storeOverlay(const OptionValues& v, RenderOptions& o, std::string&)
{
    o.overlayPath = v.first;
    return true;
}
bool storeThreads(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // 0 is refused and not read as "one per core"; that default applies when the option is left
    // out.
    return parseNumber(v.option, v.first, 1, o.threads, e, kMaxThreads);
}
// The row of a switch has a null value text, so valueCount gives 0 and there is no word to read.
// The values parameter is therefore unnamed; the same holds for the other switches.
bool storeBench(const OptionValues&, RenderOptions& o, std::string&)
{
    o.bench = true;
    return true;
}
bool storeLook(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // The match is exact, including case: "Rays" is refused and look keeps its value. A new look
    // needs a branch here, and its word in the error message and in both help texts of its row.
    if (std::strcmp(v.first, "console") == 0) o.look = VideoLook::Console;
    else if (std::strcmp(v.first, "rays") == 0) o.look = VideoLook::Rays;
    else {
        e = v.option + ": " + quoted(v.first) + " is not a look (console or rays)";
        return false;
    }
    return true;
}
bool storeScale(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // Uses readCount, not parseNumber, so "+2", "two" and "9" all fail with the one message below.
    if (readCount(v.first, std::strlen(v.first), 1, 8, o.scale)) return true;
    e = v.option + ": " + quoted(v.first) + " is not a factor from 1 to 8";
    return false;
}
bool storeSize(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // The separator is a lower-case x only. "1440x1080" stores 1440 and 1080, and "1440X1080"
    // fails for want of a separator. "1440x1" fails at the lower bound of 2, by which time
    // raysWidth already holds 1440.
    if (readPair(v.first, 'x', 2, 8192, o.raysWidth, o.raysHeight)) return true;
    e = v.option + ": " + quoted(v.first) + " is not a size WIDTHxHEIGHT (2 to 8192 each)";
    return false;
}
bool storeColours(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // Compared as text and not as a number, so "016" is refused. Both words assign the flag, so a
    // later call can undo an earlier one.
    if (std::strcmp(v.first, "24bit") == 0) o.trueColour = true;
    else if (std::strcmp(v.first, "16") == 0) o.trueColour = false;
    else {
        e = v.option + ": " + quoted(v.first) + " is not 24bit or 16";
        return false;
    }
    return true;
}
bool storeQuiet(const OptionValues&, RenderOptions& o, std::string&)
{
    o.quiet = true;
    return true;
}
bool storeSegment(const OptionValues& v, RenderOptions& o, std::string& e)
{
    // K counts from 1, so "0/4" is refused by the minimum. K is compared with N only after both
    // have been read: "3/2" passes readPair, since each number is in range, and fails because 3 is
    // greater than 2, while "2/2" is the last part and passes.
    if (readPair(v.first, '/', 1, 1000000, o.segment, o.segments) && o.segment <= o.segments) return true;
    e = v.option + ": " + quoted(v.first) + " is not K/N with 1 <= K <= N";
    return false;
}
bool storeNoBeat(const OptionValues&, RenderOptions& o, std::string&)
{
    // The option can only clear the flag, so the flashes depend on beat starting out true; no row
    // of the table turns it back on.
    o.beat = false;
    return true;
}
// --join is read by the parser when it comes first; anywhere else it is a mistake.
bool storeJoin(const OptionValues& v, RenderOptions&, std::string& e)
{
    // Failing is the whole job: reached through the table, the option ends in this usage message.
    // It still needs its row so that findOption knows the name and the help lists it.
    e = v.option + " comes first and alone: vantrel-render --join OUTPUT PART...";
    return false;
}
// --help and --version are answered by the parser before anything else.
bool storeNothing(const OptionValues&, RenderOptions&, std::string&) { return true; }

}  // namespace

// An output row's maker: the function that the kind's own file defines (render/README.md),
// declared where it is used (outside any unnamed namespace, so it names that function).
#define MADE_BY(maker)                                                                           \
    [](const OutputRequest& request, const RenderOptions& options) {                             \
        std::unique_ptr<Output> maker(const OutputRequest& request, const RenderOptions& options); \
        return maker(request, options);                                                          \
    }

// Both bits together (1 | 2 = 3) mark an output that accepts a path or "-"; --webp and --png have
// a single bit because they take only a file or only a pattern. The rows below are filled in by
// position, so the last four entries of a setting are 0, false, its store and null, and those of
// an output are its kinds, the segment flag, null and its maker. The flag is false for --still,
// which picks one frame by its clock and so has no range to cut.
constexpr unsigned kFileOrStream = kTargetFile | kTargetStandardOutput;

// Every option of vantrel-render. A new output is one row here and one file with its type:
// see render/README.md.
static const OptionRow kOptionTable[] = {
    {"Frame schedule (CLOCK is the demo clock in ticks, 8 1/3 per song millisecond; the film\n"
     "ends at 831750; a CLOCK may also be given as song seconds, 12.5s, or as 1:05.5):\n",
     "fps", "N",
     "frames per second, 1 to 1000; frame k shows the clock\n"
     "((k * 1000 / N) * 25) / 3 (default 60; 30 with --video, 25 with\n"
     "--gif or --webp)",
     "Frames per second, 1 to 1000; frame\n.I k\nshows the clock\n"
     ".RI (( k \" * 1000 / \" N \") * 25) / 3\".\n"
     "The default is 60; with\n.B \\-\\-video\nit is 30 (the pictures change on the music: 60 would double the size "
     "for little), with\n.B \\-\\-gif\nor\n.B \\-\\-webp\n25.",
     0, false, storeFps, nullptr},
    {nullptr, "from", "CLOCK", "output frames whose clock is at least CLOCK (default 0)",
     "Output frames whose clock is at least\n.I CLOCK\n(default 0).", 0, false, storeFrom, nullptr},
    {nullptr, "to", "CLOCK", "output frames whose clock is below CLOCK (default: to the end)",
     "Output frames whose clock is below\n.I CLOCK\n(default: to the end).", 0, false, storeTo, nullptr},
    {nullptr, "every", "K", "output only frames whose number k is a multiple of K (default 1)",
     "Output only frames whose number\n.I k\nis a multiple of\n.I K\n(default 1).", 0, false, storeEvery, nullptr},

    {"\nOutputs (FILE '-' is standard output; a file appears whole and only when the whole run\n"
     "succeeds; a device, FIFO, socket or terminal is written in place, never replaced):\n",
     "state", "FILE",
     "one JSON line per output frame: clock, T, flash, wobble, camera,\n"
     "angles, fov, lightCount, lights, active",
     "One JSON object a line per output frame: clock, T, flash, wobble, camera, angles, fov,\n"
     "lightCount, lights, active.",
     kFileOrStream, true, nullptr, MADE_BY(makeStateOutput)},
    {nullptr, "shades", "FILE",
     "per output frame: int32 clock, then the 4000 uint32 shade values\n"
     "of the 80 x 50 frame, little endian, rows from the top",
     "Per output frame an int32 clock and the 4000 uint32 shade values (intensity * 8 + colour) of\n"
     "the 80 x 50 frame, little endian, rows from the top.",
     kFileOrStream, true, nullptr, MADE_BY(makeShadesOutput)},
    {nullptr, "cells", "FILE", "the same layout with the console cells (character, colours)",
     "The same layout with the console cells after dithering and overlays (character in bits 0-15,\n"
     "foreground 16-19, background 20-23).",
     kFileOrStream, true, nullptr, MADE_BY(makeCellsOutput)},
    {nullptr, "cells-text", "FILE", "the console cells as text: a line \"clock N\", then 50 rows of 80",
     "The console cells as plain text: per output frame a line \"clock \\fIN\\fP\", then the 50 rows of 80 characters "
     "(UTF-8, without colours).",
     kFileOrStream, true, nullptr, MADE_BY(makeCellsTextOutput)},
    {nullptr, "overlay", "FILE",
     "overlay picture for --cells and --png (default: varad.dat from the\n"
     "current folder, the program's folder or PREFIX/share/vantrel)",
     "The overlay picture for the console cells and pictures.\n"
     "By default\n.I varad.dat\nis looked for as the demo does: in the current folder, beside the program, then in the\n"
     "installed data folder\n.RI ( PREFIX /share/vantrel).\n"
     "When it is found nowhere, a warning on standard error says so, and the windows where the\n"
     "texts would stand are drawn as black bars.",
     0, false, storeOverlay, nullptr},
    {nullptr, "png", "PATTERN",
     "a 640 x 400 console-look PNG per output frame; PATTERN holds one\n"
     "number field (%d, %5d or %05d; %% is a literal %) that counts the\n"
     "pictures 0, 1, 2, ...; without one, each picture replaces the last",
     "One 640 x 400 PNG per output frame, 8 x 8 pixels a cell with the console's glyphs and 16\n"
     "colours.\n.I PATTERN\nholds one number field\n.RB ( %d \", \" %5d \" or \" %05d ;\n.B %%\n"
     "is a literal %) that counts the pictures 0, 1, 2, ...; without one, each picture replaces the last.",
     kTargetPattern, true, nullptr, MADE_BY(makePngOutput)},
    {nullptr, "still", "CLOCK FILE",
     "the 1024 x 768 still at the first frame whose clock is at least\n"
     "CLOCK: a PNG when FILE ends in .png, else the raw dump.raw bytes\n"
     "(blue, green, red per pixel, rows from the top)",
     "The 1024 x 768 still at the first frame whose clock is at least\n.IR CLOCK :\na PNG when\n.I FILE\n"
     "ends in\n.BR .png ,\nelse the raw bytes of dump.raw (blue, green, red per pixel, rows from the top).",
     kFileOrStream, false, nullptr, MADE_BY(makeStillOutput)},
    {nullptr, "wav", "FILE",
     "the soundtrack as a 16-bit stereo 44100 Hz WAV file; with --from,\n"
     "--to or --segment the sound of exactly the frames asked for",
     "The soundtrack as a 16-bit stereo 44100 Hz WAV file: the whole song, or with\n.BR \\-\\-from ,\n"
     ".B \\-\\-to\nor\n.B \\-\\-segment\nthe sound of exactly the frames asked for (as a video's sound).",
     kFileOrStream, true, nullptr, MADE_BY(makeWavOutput)},
    {nullptr, "threads", "N",
     "render on N threads (default: one per core); every output is\n"
     "the same for every N",
     "Render frames, the still and the pictures of the rays look on\n.I N\n"
     "threads (default: one per core); every output is the same, byte for byte, for every\n.IR N .",
     0, false, storeThreads, nullptr},
    {nullptr, "bench", nullptr,
     "render every frame of the range and print the\n"
     "frames per second (the time includes any outputs asked for)",
     "Render every frame of the range (on every core unless\n.B \\-\\-threads\nsays otherwise) and print the "
     "frames per second; the time includes any outputs asked for.",
     0, false, storeBench, nullptr},

    {"\nSharing the film (each output follows --from, --to, --every and --fps):\n", "video", "FILE",
     "the film with its soundtrack through ffmpeg, the container by the\n"
     "name: .webm (AV1, Opus: the small file, for the web), .mp4 (H.264\n"
     "High, AAC: plays everywhere), .mkv (H.264, FLAC); 30 frames a\n"
     "second unless --fps says otherwise",
     "The film with its soundtrack through\n.BR ffmpeg (1),\nthe container by the name: .webm (AV1, Opus: the small "
     "file, for the web), .mp4 (H.264 High profile, AAC, its index first: plays everywhere), .mkv (H.264, FLAC);\n"
     ".B \\-\n(standard output) is a Matroska stream. 30 frames a second unless\n.B \\-\\-fps\nsays otherwise.",
     kFileOrStream, true, nullptr, MADE_BY(makeVideoOutput)},
    {nullptr, "gif", "FILE",
     "the pictures as an animated GIF (for short clips; no sound); 25\n"
     "frames a second unless --fps says otherwise; a rate it cannot keep\n"
     "(its delays are whole hundredths, at least 2) is refused",
     "The pictures as an animated GIF through\n.BR ffmpeg (1)\n(for short clips; no sound). 25 frames a second unless\n"
     ".B \\-\\-fps\nsays otherwise. A GIF's frames last whole hundredths of a second and players show one shorter "
     "than 2 for 10, so its rate is 100 /\n.I N\nfor a whole\n.I N\nof at least 2 (50, 33.33, 25, 20, ...); "
     "any other rate is refused.",
     kFileOrStream, true, nullptr, MADE_BY(makeGifOutput)},
    {nullptr, "webp", "FILE", "the pictures as a lossless animated WebP (about a tenth of the GIF)",
     "The pictures as a lossless animated WebP through\n.BR ffmpeg (1)\n(no sound; about a tenth of the GIF's size); "
     "25 frames a second unless\n.B \\-\\-fps\nsays otherwise.",
     kTargetFile, true, nullptr, MADE_BY(makeWebpOutput)},
    {nullptr, "look", "LOOK",
     "console (default): the console picture, 640 x 400 times --scale;\n"
     "rays: one ray per pixel at --size, as the still is rendered, with\n"
     "the console's beat flashes",
     "The pictures of\n.BR \\-\\-video ,\n.B \\-\\-gif\nand\n.BR \\-\\-webp :\n.B console\n(the default), the console "
     "picture, 640 x 400 times\n.BR \\-\\-scale ;\n.BR rays ,\none ray per pixel at\n.BR \\-\\-size ,\nas the still is "
     "rendered, with the console's beat flashes: on a flash a pixel of intensity\n.I i\nin colour\n.I c\nshows as "
     "960 \\- \n.I i\nin colour 7 \\-\n.IR c ,\nthe negative that the console's flash table shows.",
     0, false, storeLook, nullptr},
    {nullptr, "no-beat", nullptr, "the rays look without the flashes, exactly as the still renders it",
     "The rays look without the beat flashes, exactly as the still renders it (the wave of the view stays, as in "
     "the still).",
     0, false, storeNoBeat, nullptr},
    {nullptr, "scale", "K", "enlarge the console look K times, 1 to 8 (default 2)",
     "Enlarge the console look\n.I K\ntimes, 1 to 8 (default 2).", 0, false, storeScale, nullptr},
    {nullptr, "size", "WxH", "the picture size of the rays look, e.g. 1440x1080",
     "The picture size of the rays look, e.g. 1440x1080 (2 to 8192 each way).", 0, false, storeSize, nullptr},
    {nullptr, "asciicast", "FILE",
     "an asciinema v2 recording of what the demo sends to an 80 x 50\n"
     "terminal (changed cells only), one event per frame",
     "An asciinema v2 recording of what the demo sends to an 80 x 50 terminal (changed cells\n"
     "only), one event per frame.",
     kFileOrStream, true, nullptr, MADE_BY(makeAsciicastOutput)},
    {nullptr, "colours", "C", "colours of the recording: 24bit (default) or 16",
     "Colours of the recording:\n.B 24bit\n(the default) or\n.BR 16 .", 0, false, storeColours, nullptr},
    {nullptr, "segment", "K/N",
     "write only the K-th of N equal parts of the frames asked for; the\n"
     "parts of a recording joined in order are the whole recording, the\n"
     "parts of a video join with --join",
     "Write only the\n.IR K -th\nof\n.I N\nequal parts of the frames asked for; the parts of a recording joined "
     "in order are the whole recording, the parts of a video join with\n.BR \\-\\-join .\n"
     "It cuts @SPLIT@, not @WHOLE@.",
     0, false, storeSegment, nullptr},
    {nullptr, "join", "OUTPUT PART...",
     "alone: join video parts made with --segment, in order, into\n"
     "OUTPUT (pictures copied, the sound in step at every join)",
     "Given first and alone: join the video parts made with\n.BR \\-\\-segment ,\nin order, into\n.I OUTPUT\n"
     "(.mp4, .webm or .mkv, any container the parts use). The pictures are copied; the sound of each part is "
     "decoded, cut to the samples its frames cover and encoded once, so it stays in step at every join.",
     0, false, storeJoin, nullptr},
    {nullptr, "quiet", nullptr, "no progress line (it is shown only when standard error is a terminal)",
     "No progress line (it is shown only when standard error is a terminal).", 0, false, storeQuiet, nullptr},

    {"\n", "help", nullptr, "show this text", "Show the options.", 0, false, storeNothing, nullptr},
    {nullptr, "version", nullptr, "show the version", "Show the version.", 0, false, storeNothing, nullptr},
};

#undef MADE_BY

// The span refers to the static table itself, so the rows stay valid for the whole run and nobody
// frees them.
std::span<const OptionRow> optionTable() { return kOptionTable; }

const OptionRow* findOption(const std::string& name)
{
    // Compares contents, as the left side is a std::string, and only a full name matches: "thread"
    // and "--fps" both find nothing, so the dashes must be taken off first. Names must be unique,
    // since a second row of the same name would never be reached.
    for (const OptionRow& row : kOptionTable)
        if (name == row.name) return &row;
    return nullptr;
}

int valueCount(const OptionRow& row)
{
    // Must come before the search below, because strchr cannot take a null pointer.
    if (!row.value) return 0;
    // The text shown in the help is also the rule for reading: a space in it means two words.
    // "FILE", "K/N" and "WxH" give 1, "CLOCK FILE" gives 2, and so does "OUTPUT PART...", whatever
    // the dots promise. Putting a space into a value text therefore changes how many words the
    // option takes.
    return std::strchr(row.value, ' ') ? 2 : 1;
}
