// The demo with a real sound server: a private PulseAudio with a null sink, reached as a desktop
// reaches it (PortAudio, ALSA, the PulseAudio plugin). The sink's monitor is recorded while the
// demo runs on a pseudo-terminal; the recording must begin with the song's opening, and the first
// flash (row 24) must reach the screen within 100 ms of the moment its row is heard. Also on a
// sink suspended when idle, as desktops set it up: it takes about two seconds to wake, and no frame
// of the song's first second may show a song time later than what is heard by more than 45 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/cp437.h"
#include "music/song_mix.h"
#include "tests/demo_pty.h"
#include "tests/scratch_folder.h"
#include "tests/vt_screen.h"

namespace {

namespace fs = std::filesystem;

// Recording at the song's own rate lets a sample index mean the same moment in the recording and
// in the mixed song, so the two can be correlated without resampling.
constexpr int kRecordRate = songSampleRate;

// Gives the full path, or "" if no PATH folder has it. Child starts programs with execv, which
// does not search PATH itself.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the entries are 0 to 8 and 9 to 13, and start = 14 then ends the loop.
    // The <= also admits an empty last entry, which means the current folder.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// The "type pulse" device in the test's asound.conf needs this plugin. A plugin in a folder not
// listed here counts as absent, and the test is skipped.
bool alsaPulsePluginInstalled()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/alsa-lib", "/usr/lib/aarch64-linux-gnu/alsa-lib",
                            "/usr/lib/i386-linux-gnu/alsa-lib", "/usr/lib/alsa-lib", "/usr/lib64/alsa-lib"})
        if (fs::exists(fs::path(dir) / "libasound_module_pcm_pulse.so")) return true;
    return false;
}

// A child process with the given environment on top of ours; stdout to a pipe or a file.
struct Child {
    // Stays -1 if the pipe or the fork fails, so callers check it before they use the child.
    pid_t pid = -1;
    // The reading end of the child's stdout, owned here; -1 when the output goes to a log file.
    int out = -1;

    // An empty logFile gives a pipe for stdout and drops stderr; otherwise both go to the file.
    // words[0] must be a path.
    Child(const std::vector<std::string>& words, const std::vector<std::pair<std::string, std::string>>& env,
          const std::string& logFile)
    {
        int fds[2] = {-1, -1};
        if (logFile.empty() && pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            int log = logFile.empty() ? fds[1] : open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(log, 1);
            dup2(logFile.empty() ? open("/dev/null", O_WRONLY) : log, 2);
            // Inherited descriptors would keep the test's other pipes and its terminal open in
            // this child, and their readers might then never see an end.
            for (int fd = 3; fd < 256; ++fd) close(fd);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            // execv returns only on failure. _exit then leaves without running the exit handlers
            // or flushing the stdio buffers copied from the test process.
            execv(argv[0], argv.data());
            _exit(127);
        }
        // While the parent held this writing end, outputOf would never read end of file.
        if (fds[1] >= 0) close(fds[1]);
        out = fds[0];
        // takeRecording reads until nothing is left; on a blocking pipe its last read would hang
        // the measuring loop.
        if (out >= 0) fcntl(out, F_SETFL, O_NONBLOCK);
    }

    // waitpid returns 0 while the child runs. The first call after its end reaps it and later
    // calls get -1; both count as not alive.
    bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    // SIGTERM leaves the program up to a second (50 waits of 20 ms) to end by itself; SIGKILL then
    // bounds the wait, and the last waitpid leaves no zombie.
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(20000);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
};

// Brightness of what the emulated terminal shows (the 16 SGR colours of the console palette).
double screenBrightness(const VtScreen& screen)
{
    // Indexed by SGR colour: bit 0 red, bit 1 green, bit 2 blue. Entry 3 has green at half
    // strength because the palette's dark yellow is brown.
    static const double luma[8] = {0, 0.299 * 168, 0.587 * 168, 0.299 * 168 + 0.587 * 84,
                                   0.114 * 168, 0.299 * 168 + 0.114 * 168, 0.587 * 168 + 0.114 * 168, 168};
    // A colour outside 0 to 15, such as a negative one, counts as black. Bright colours are 1.5
    // times their base, so 9 gives 50.2 * 1.5 = 75.3; bright black needs its own 84, since scaling
    // 0 would leave it black.
    auto level = [](int64_t colour) {
        if (colour < 0 || colour > 15) return 0.0;
        double base = luma[colour & 7] * (colour & 8 ? 252.0 / 168.0 : 1.0);
        return (colour & 8) && (colour & 7) == 0 ? 84.0 : base;
    };
    double sum = 0;
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.columns(); ++c) {
            const VtCell& cell = screen.at(r, c);
            // The share of the cell painted in the foreground; 0.3 is a flat estimate for ordinary
            // glyphs. A light shade of colour 7 on black thus counts 168 * 0.25 = 42.
            double cover = cell.ch == U' ' ? 0 : cell.ch == U'\u2591' ? 0.25 : cell.ch == U'\u2592' ? 0.5
                         : cell.ch == U'\u2593' ? 0.75 : cell.ch == U'\u2588' ? 1 : 0.3;
            sum += level(cell.bg) * (1 - cover) + level(cell.fg) * cover;
        }
    return sum / (screen.rows() * screen.columns());
}

// Normalised correlation of a and b over n samples.
double correlation(const float* a, const float* b, size_t n)
{
    // The result is 1 for equal waveforms whatever their loudness, so a volume change between demo
    // and recorder does not spoil the match.
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double{a[i]} * b[i];
        aa += double{a[i]} * a[i];
        bb += double{b[i]} * b[i];
    }
    // The small term makes silence give 0 instead of a division by zero.
    return ab / (std::sqrt(aa * bb) + 1e-12);
}

// Runs a program to its end; returns its standard output.
std::string outputOf(const std::vector<std::string>& words, const std::vector<std::pair<std::string, std::string>>& env)
{
    Child child(words, env, "");
    std::string out;
    if (child.pid <= 0) return out;
    // The pipe does not block, so poll does the waiting. The loop ends at end of file, on a real
    // error, or after five seconds without output (revents is 0); in the last case Child's
    // destructor stops the program.
    for (;;) {
        pollfd p{child.out, POLLIN, 0};
        poll(&p, 1, 5000);
        char buffer[4096];
        const ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR) || !p.revents) {
            break;
        }
    }
    return out;
}

// A picture as it is seen: a blank's foreground and a full block's background do not show.
std::string seenCells(const std::vector<char32_t>& characters, const std::vector<int>& fg, const std::vector<int>& bg)
{
    std::string key;
    for (size_t i = 0; i < characters.size(); ++i) {
        const bool blank = characters[i] == U' ', full = characters[i] == U'\u2588';
        const char32_t c = blank || full ? U' ' : characters[i];
        // Times 17 puts one colour in both halves of the byte. A blank on background 4 and a full
        // block in foreground 4 both become a space with 0x44, so they compare equal. Colours must
        // be 0 to 15 to fit.
        const int colours = blank ? bg[i] * 17 : full ? fg[i] * 17 : fg[i] * 16 + bg[i];
        key.append(reinterpret_cast<const char*>(&c), sizeof c);
        key.push_back(static_cast<char>(colours));
    }
    return key;
}

// Handles one to three bytes, enough for code page 437, and checks nothing. E2 96 88 gives 0x2000
// | 0x580 | 0x08 = U+2588.
char32_t decodeUtf8(const char* bytes, uint8_t length)
{
    // Going through unsigned char keeps bytes above 0x7F from being sign-extended.
    const auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
    if (length == 1) return b(0);
    if (length == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// The song millisecond of each picture of the film's opening, from vantrel-render's console cells
// at one frame per millisecond (the first of equal pictures).
std::unordered_map<std::string, int> openingPictures(const fs::path& cellsFile)
{
    std::unordered_map<std::string, int> pictures;
    std::ifstream in(cellsFile, std::ios::binary);
    // One record is a time word followed by 80 x 50 cell words.
    std::vector<uint32_t> frame(4001);
    std::vector<char32_t> characters(4000);
    std::vector<int> fg(4000), bg(4000);
    // A missing file or a cut-off last record just ends the loop; the caller checks how many
    // pictures came out.
    while (in.read(reinterpret_cast<char*>(frame.data()), 4001 * 4)) {
        // The time word counts units of 3/25 ms, rounded up here to whole milliseconds: 100 gives
        // 12, and 101 (12.12 ms) gives 13.
        const int ms = static_cast<int>((static_cast<int64_t>(static_cast<int32_t>(frame[0])) * 3 + 24) / 25);
        for (int i = 0; i < 4000; ++i) {
            uint8_t length = 0;
            const char* utf8 = cp437Utf8(static_cast<uint8_t>(frame[i + 1] & 0xFF), length);
            characters[i] = decodeUtf8(utf8, length);
            // The colours sit above the character: 0x00170041 is an 'A' with foreground 7 on
            // background 1.
            fg[i] = static_cast<int>((frame[i + 1] >> 16) & 15);
            bg[i] = static_cast<int>((frame[i + 1] >> 20) & 15);
        }
        // emplace keeps an earlier entry, so a picture that stands still for some milliseconds has
        // its earliest time and is not mistaken for one that runs ahead.
        pictures.emplace(seenCells(characters, fg, bg), ms);
    }
    return pictures;
}

// A console colour from an SGR colour: red and blue change places.
int consoleColour(int64_t sgr)
{
    // Negative colours become black. Bright and green keep their bits: SGR 1 (red) becomes 4, and
    // 11 (bright yellow) becomes 14.
    const int c = sgr < 0 ? 0 : static_cast<int>(sgr & 15);
    return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

// Builds the same kind of key as openingPictures, so cell order and colour numbering must agree
// with it for the lookup to succeed. The screen must have at least 50 rows and 80 columns.
std::string seenScreen(const VtScreen& screen)
{
    std::vector<char32_t> characters;
    std::vector<int> fg, bg;
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 80; ++c) {
            const VtCell& cell = screen.at(r, c);
            characters.push_back(cell.ch);
            fg.push_back(consoleColour(cell.fg));
            bg.push_back(consoleColour(cell.bg));
        }
    return seenCells(characters, fg, bg);
}

// The parameter is true for the sink that is suspended when idle, false for the one that keeps
// running.
class DemoSoundSync : public ::testing::TestWithParam<bool> {};

// Terminal output and recorded sound are both stamped with steadyMicros as they arrive; matching
// the song's opening in the recording then places song time on that same clock. What the machine
// lacks leads to a skip, not a failure.
TEST_P(DemoSoundSync, OpeningIsHeardAndTheFirstFlashMeetsItsSound)
{
    const bool suspendedSink = GetParam();
    const std::string pulseaudio = findProgram("pulseaudio"), parec = findProgram("parec");
    const std::string pactl = findProgram("pactl");
    if (pulseaudio.empty() || parec.empty()) GTEST_SKIP() << "pulseaudio (and its parec) is not installed";
    if (suspendedSink && pactl.empty()) GTEST_SKIP() << "pactl is not installed";
    if (!alsaPulsePluginInstalled()) GTEST_SKIP() << "the ALSA PulseAudio plugin is not installed";

    // Declared before the child processes, so it is destroyed after them: the server's socket, log
    // and settings lie in this folder.
    const ScratchFolder scratch("vantrel_pulse_");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path& dir = scratch.path;
    fs::create_directories(dir / "run");
    fs::create_directories(dir / "state");
    fs::create_directories(dir / "config");
    const std::string socket = (dir / "native").string();
    // The temporary stream is closed at the end of the statement, so the script is complete before
    // the server reads it. Anonymous access spares the clients a cookie.
    std::ofstream(dir / "server.pa") << "load-module module-native-protocol-unix socket=" << socket
                                     << " auth-anonymous=1 auth-cookie-enabled=0\n"
                                        "load-module module-null-sink sink_name=test rate=48000 channels=2\n"
                                        "set-default-sink test\nset-default-source test.monitor\n";
    // Without this a client that finds no server could start one of its own.
    std::ofstream(dir / "client.conf") << "autospawn = no\n";
    std::ofstream(dir / "asound.conf") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    // Keeps server, recorder and demo inside the scratch folder, away from the user's own sound
    // server and settings.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"PULSE_SERVER", "unix:" + socket},
        {"PULSE_CLIENTCONFIG", (dir / "client.conf").string()},
        {"PULSE_RUNTIME_PATH", (dir / "run").string()},
        {"PULSE_STATE_PATH", (dir / "state").string()},
        {"PULSE_COOKIE", (dir / "cookie").string()},
        {"ALSA_CONFIG_PATH", (dir / "asound.conf").string()},
        {"XDG_CONFIG_HOME", (dir / "config").string()},
        {"HOME", dir.string()},
    };

    // Staying in the foreground keeps the server under the pid that Child watches and stops. The
    // idle time of -1 keeps it from exiting while no client is connected.
    Child server({pulseaudio, "-n", "-F", (dir / "server.pa").string(), "--daemonize=no", "--exit-idle-time=-1",
                  "--use-pid-file=no", "--log-target=stderr", "--log-level=error"},
                 env, (dir / "server.log").string());
    // The socket's appearance is the sign that clients can connect; the wait is about ten seconds
    // at most and ends early if the server dies.
    for (int i = 0; i < 200 && server.alive() && !fs::exists(socket); ++i) usleep(50000);
    if (!server.alive() || !fs::exists(socket)) {
        std::ifstream log(dir / "server.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        GTEST_SKIP() << "pulseaudio cannot start here: " << text.substr(0, 500);
    }

    std::unordered_map<std::string, int> openingMs;
    if (suspendedSink) {
        const fs::path cells = dir / "opening.cells";
        // One and a half seconds are rendered although only the first is checked, so a frame that
        // runs well ahead is still found and its lead measured.
        outputOf({std::string(VANTREL_BIN_DIR) + "/vantrel-render", "--fps", "1000", "--cells", cells.string(),
                  "--to", "1.5s"},
                 {});
        openingMs = openingPictures(cells);
        ASSERT_GT(openingMs.size(), 1000u) << "no pictures of the opening";
        // Loaded only after the rendering; the loop below then waits until the server itself
        // reports the sink as suspended.
        outputOf({pactl, "load-module", "module-suspend-on-idle", "timeout=1"}, env);
        std::string sinks;
        for (int i = 0; i < 100 && sinks.find("SUSPENDED") == std::string::npos; ++i) {
            usleep(100000);
            sinks = outputOf({pactl, "list", "short", "sinks"}, env);
        }
        if (sinks.find("SUSPENDED") == std::string::npos) GTEST_SKIP() << "the sink is not suspended: " << sinks;
    }

    // On a running sink the recorder comes first: an idle null sink's monitor takes up to 2 s to
    // deliver its first data. A suspended sink would wake for it: there it comes once the demo plays.
    DemoSetup setup;
    setup.environment = env;
    std::unique_ptr<PtyDemo> demoHolder;
    if (suspendedSink) {
        demoHolder = std::make_unique<PtyDemo>(setup);
        // The demo's stream must be listed before the recorder connects, or the recorder might be
        // what wakes the sink.
        for (int i = 0; i < 400 && outputOf({pactl, "list", "short", "sink-inputs"}, env).empty(); ++i) usleep(5000);
    }
    // Raw stereo floats make 8 bytes a frame, the size takeRecording cuts by. The short latency
    // asks for small chunks, so that arrival times stay close to the sound.
    Child recorder({parec, "--device=test.monitor", "--rate=" + std::to_string(kRecordRate), "--channels=2",
                    "--format=float32le", "--latency-msec=10", "--raw"},
                   env, "");
    ASSERT_GT(recorder.pid, 0);
    std::vector<float> recorded; // mono
    // Holds the bytes of a frame split between two reads.
    std::string pending;
    int64_t sampleZeroMicros = INT64_MAX; // wall time of recorded[0]: lower envelope of arrivals
    auto takeRecording = [&] {
        char buffer[65536];
        for (ssize_t n; (n = read(recorder.out, buffer, sizeof buffer)) > 0;) {
            const int64_t arrival = steadyMicros();
            pending.append(buffer, static_cast<size_t>(n));
            const size_t frames = pending.size() / 8;
            for (size_t i = 0; i < frames; ++i) {
                float lr[2];
                std::memcpy(lr, pending.data() + 8 * i, 8);
                recorded.push_back(0.5f * (lr[0] + lr[1]));
            }
            pending.erase(0, frames * 8);
            // Each arrival minus the length recorded so far is a guess at the start, and delays
            // can only make it too late, so the smallest is best. With 900 ms recorded at 1000 the
            // guess is 100; with 1870 ms at 1950 it is 80, and 80 stays.
            sampleZeroMicros = std::min<int64_t>(
                sampleZeroMicros, arrival - static_cast<int64_t>(recorded.size()) * 1000000 / kRecordRate);
        }
    };
    if (!suspendedSink) {
        for (int i = 0; i < 400 && recorded.empty(); ++i) {
            usleep(20000);
            takeRecording();
        }
        if (recorded.empty()) GTEST_SKIP() << "the sound server delivers no recording here";
        demoHolder = std::make_unique<PtyDemo>(setup);
    }
    if (demoHolder->noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(demoHolder->started());
    PtyDemo& demoRun = *demoHolder;
    // Eight seconds hold the sink's waking, the flash nearly three seconds into the song, and the
    // search window after it.
    const int64_t until = steadyMicros() + 8000000;
    for (int64_t now; (now = steadyMicros()) < until;) {
        // Both are waited for together because the time of reading is the measurement: a chunk
        // left lying would be stamped too late.
        pollfd fds[2] = {{demoRun.terminalFd(), POLLIN, 0}, {recorder.out, POLLIN, 0}};
        // The added millisecond keeps the timeout from rounding to 0 and spinning at the end.
        poll(fds, 2, static_cast<int>((until - now) / 1000) + 1);
        if (fds[0].revents & POLLIN) demoRun.readTerminal();
        if (fds[1].revents & POLLIN) takeRecording();
    }
    if (recorded.empty()) GTEST_SKIP() << "the sound server delivers no recording here";
    PtyDemo& demo = demoRun;
    demo.send("\x1b");
    ASSERT_TRUE(demo.waitExit(10000));
    ASSERT_TRUE(WIFEXITED(demo.status)) << demo.raw.substr(0, 2000);
    // Takes what was still in the pipe when the demo ended.
    takeRecording();

    // Where the song begins in the recording: the first sound, matched to the song's own first
    // 100 ms (a lost opening would match later music, not these).
    const size_t opening = songSampleRate / 10;
    std::vector<float> song(2 * opening);
    openmpt_module* module = loadSoundtrack();
    ASSERT_TRUE(module);
    mixSongFrames(module, song.data(), opening, 256);
    openmpt_module_destroy(module);
    std::vector<float> songMono(opening);
    // Mixed down just as takeRecording does it, so that the two signals are comparable.
    for (size_t i = 0; i < opening; ++i) songMono[i] = 0.5f * (song[2 * i] + song[2 * i + 1]);
    size_t onset = 0;
    while (onset < recorded.size() && std::fabs(recorded[onset]) < 0.01f) ++onset;
    // Also guards the search below, which reads up to 441 samples plus one opening past the onset.
    ASSERT_LT(onset + 3 * opening, recorded.size()) << "no sound was heard";
    double best = -1;
    size_t songZero = onset;
    // The song's first samples may be quieter than the 0.01 threshold, so its true start can lie
    // before the onset. An onset of 5000 searches 4559 to 5440; one of 300 starts at 0, as the
    // unsigned difference would wrap.
    for (size_t at = onset > 441 ? onset - 441 : 0; at < onset + 441; ++at) {
        double c = correlation(recorded.data() + at, songMono.data(), opening);
        if (c > best) {
            best = c;
            songZero = at;
        }
    }
    EXPECT_GT(best, 0.9) << "the song's opening 100 ms were not heard as they are";
    const int64_t songZeroMicros = sampleZeroMicros + static_cast<int64_t>(songZero) * 1000000 / kRecordRate;

    // The frames, each at the arrival of the chunk that ends it, and their brightness.
    VtScreen screen(50, 80);
    std::vector<std::pair<int64_t, double>> frames;
    int checkedFrames = 0;
    double mostAheadMs = -1e9;
    // The terminal sequence that ends a synchronized update, taken as the end of a frame.
    const std::string frameEnd = "\x1b[?2026l";
    // Keeps an unfinished frame, or half an end mark, until the next chunk completes it.
    std::string carry;
    size_t taken = 0;
    for (const PtyDemo::Arrival& arrival : demo.arrivals) {
        carry.append(demo.raw, taken, arrival.end - taken);
        taken = arrival.end;
        for (size_t end; (end = carry.find(frameEnd)) != std::string::npos;) {
            // Feeding only up to the end mark means the screen is examined with whole frames;
            // several frames in one chunk share its arrival time.
            screen.feed(carry.substr(0, end + frameEnd.size()));
            carry.erase(0, end + frameEnd.size());
            frames.push_back({arrival.micros, screenBrightness(screen)});
            // Frames from before the song's start are included. Their heard time is negative and
            // is taken as 0 below, so they may show at most song ms 45.
            if (suspendedSink && arrival.micros < songZeroMicros + 1000000) {
                // The song time this frame shows, against what was heard when it arrived.
                const auto picture = openingMs.find(seenScreen(screen));
                const double heardMs = (arrival.micros - songZeroMicros) / 1000.0;
                if (picture == openingMs.end()) {
                    ADD_FAILURE() << "a frame at song " << heardMs << " ms shows no picture of the opening";
                } else {
                    ++checkedFrames;
                    mostAheadMs = std::max(mostAheadMs, picture->second - std::max(0.0, heardMs));
                    // Only a lead is limited here: with 100 ms heard, picture 145 passes and 146
                    // fails, while a late picture passes.
                    EXPECT_LE(picture->second, std::max(0.0, heardMs) + 45)
                        << "a frame shows song ms " << picture->second << " while " << heardMs << " ms is heard";
                }
            }
        }
    }
    // A unit is 3000 / 25 = 120 microseconds, as in openingPictures, so this is 2.878 s after the
    // song's start.
    const int64_t heard = songZeroMicros + (24000 - 16) * 3000 / 25; // row 24, the first flash
    int64_t flashMicros = -1;
    double biggestRise = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        // Keeps brighter changes elsewhere in the film from being taken for this flash.
        if (std::llabs(frames[i].first - heard) > 1200000) continue;
        // The flash is the frame with the largest rise in brightness over the one before; of equal
        // rises the first counts. With no rise at all flashMicros stays -1.
        if (frames[i].second - frames[i - 1].second > biggestRise) {
            biggestRise = frames[i].second - frames[i - 1].second;
            flashMicros = frames[i].first;
        }
    }
    if (suspendedSink) {
        std::printf("the song's first second: %d frames, at most %+.1f ms ahead of what is heard\n", checkedFrames,
                    mostAheadMs);
        // Without enough frames the check on the first second would pass without having tested
        // much.
        EXPECT_GT(checkedFrames, 20);
    }
    ASSERT_GE(flashMicros, 0) << frames.size() << " frames, none near the flash";
    std::printf("opening match %.3f, flash at row 24: picture minus sound %+.1f ms (%zu frames)\n", best,
                (flashMicros - heard) / 1000.0, frames.size());
    EXPECT_LE(std::llabs(flashMicros - heard), 100000) << "picture minus sound, microseconds: " << flashMicros - heard;
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sinks, DemoSoundSync, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SuspendedWhenIdle" : "Running");
                         });

} // namespace
