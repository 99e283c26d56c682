// The demo with a real sound server: a private PulseAudio with a null sink, reached as a desktop
// reaches it (PortAudio, ALSA, the PulseAudio plugin). The sink's monitor is recorded while the
// demo runs on a pseudo-terminal; the recording must begin with the song's opening, and the first
// flash (row 24) must reach the screen within 100 ms of the moment its row is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "music/song_mix.h"
#include "tests/demo_pty.h"
#include "tests/scratch_folder.h"
#include "tests/vt_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecordRate = songSampleRate;

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

bool alsaPulsePluginInstalled()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/alsa-lib", "/usr/lib/aarch64-linux-gnu/alsa-lib",
                            "/usr/lib/i386-linux-gnu/alsa-lib", "/usr/lib/alsa-lib", "/usr/lib64/alsa-lib"})
        if (fs::exists(fs::path(dir) / "libasound_module_pcm_pulse.so")) return true;
    return false;
}

// A child process with the given environment on top of ours; stdout to a pipe or a file.
struct Child {
    pid_t pid = -1;
    int out = -1;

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
            for (int fd = 3; fd < 256; ++fd) close(fd);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (fds[1] >= 0) close(fds[1]);
        out = fds[0];
        if (out >= 0) fcntl(out, F_SETFL, O_NONBLOCK);
    }

    bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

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
    static const double luma[8] = {0, 0.299 * 168, 0.587 * 168, 0.299 * 168 + 0.587 * 84,
                                   0.114 * 168, 0.299 * 168 + 0.114 * 168, 0.587 * 168 + 0.114 * 168, 168};
    auto level = [](int64_t colour) {
        if (colour < 0 || colour > 15) return 0.0;
        double base = luma[colour & 7] * (colour & 8 ? 252.0 / 168.0 : 1.0);
        return (colour & 8) && (colour & 7) == 0 ? 84.0 : base;
    };
    double sum = 0;
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.columns(); ++c) {
            const VtCell& cell = screen.at(r, c);
            double cover = cell.ch == U' ' ? 0 : cell.ch == U'\u2591' ? 0.25 : cell.ch == U'\u2592' ? 0.5
                         : cell.ch == U'\u2593' ? 0.75 : cell.ch == U'\u2588' ? 1 : 0.3;
            sum += level(cell.bg) * (1 - cover) + level(cell.fg) * cover;
        }
    return sum / (screen.rows() * screen.columns());
}

// Normalised correlation of a and b over n samples.
double correlation(const float* a, const float* b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double{a[i]} * b[i];
        aa += double{a[i]} * a[i];
        bb += double{b[i]} * b[i];
    }
    return ab / (std::sqrt(aa * bb) + 1e-12);
}

TEST(DemoSoundSync, OpeningIsHeardAndTheFirstFlashMeetsItsSound)
{
    const std::string pulseaudio = findProgram("pulseaudio"), parec = findProgram("parec");
    if (pulseaudio.empty() || parec.empty()) GTEST_SKIP() << "pulseaudio (and its parec) is not installed";
    if (!alsaPulsePluginInstalled()) GTEST_SKIP() << "the ALSA PulseAudio plugin is not installed";

    const ScratchFolder scratch("vantrel_pulse_");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path& dir = scratch.path;
    fs::create_directories(dir / "run");
    fs::create_directories(dir / "state");
    fs::create_directories(dir / "config");
    const std::string socket = (dir / "native").string();
    std::ofstream(dir / "server.pa") << "load-module module-native-protocol-unix socket=" << socket
                                     << " auth-anonymous=1 auth-cookie-enabled=0\n"
                                        "load-module module-null-sink sink_name=test rate=48000 channels=2\n"
                                        "set-default-sink test\nset-default-source test.monitor\n";
    std::ofstream(dir / "client.conf") << "autospawn = no\n";
    std::ofstream(dir / "asound.conf") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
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

    Child server({pulseaudio, "-n", "-F", (dir / "server.pa").string(), "--daemonize=no", "--exit-idle-time=-1",
                  "--use-pid-file=no", "--log-target=stderr", "--log-level=error"},
                 env, (dir / "server.log").string());
    for (int i = 0; i < 200 && server.alive() && !fs::exists(socket); ++i) usleep(50000);
    if (!server.alive() || !fs::exists(socket)) {
        std::ifstream log(dir / "server.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        GTEST_SKIP() << "pulseaudio cannot start here: " << text.substr(0, 500);
    }

    // The recorder first: an idle null sink's monitor takes up to 2 s to deliver its first data.
    Child recorder({parec, "--device=test.monitor", "--rate=" + std::to_string(kRecordRate), "--channels=2",
                    "--format=float32le", "--latency-msec=10", "--raw"},
                   env, "");
    ASSERT_GT(recorder.pid, 0);
    std::vector<float> recorded; // mono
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
            sampleZeroMicros = std::min<int64_t>(
                sampleZeroMicros, arrival - static_cast<int64_t>(recorded.size()) * 1000000 / kRecordRate);
        }
    };
    for (int i = 0; i < 400 && recorded.empty(); ++i) {
        usleep(20000);
        takeRecording();
    }
    if (recorded.empty()) GTEST_SKIP() << "the sound server delivers no recording here";

    DemoSetup setup;
    setup.environment = env;
    PtyDemo demo(setup);
    if (demo.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(demo.started());
    const int64_t until = steadyMicros() + 8000000;
    for (int64_t now; (now = steadyMicros()) < until;) {
        pollfd fds[2] = {{demo.terminalFd(), POLLIN, 0}, {recorder.out, POLLIN, 0}};
        poll(fds, 2, static_cast<int>((until - now) / 1000) + 1);
        if (fds[0].revents & POLLIN) demo.readTerminal();
        if (fds[1].revents & POLLIN) takeRecording();
    }
    demo.send("\x1b");
    ASSERT_TRUE(demo.waitExit(10000));
    ASSERT_TRUE(WIFEXITED(demo.status)) << demo.raw.substr(0, 2000);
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
    for (size_t i = 0; i < opening; ++i) songMono[i] = 0.5f * (song[2 * i] + song[2 * i + 1]);
    size_t onset = 0;
    while (onset < recorded.size() && std::fabs(recorded[onset]) < 0.01f) ++onset;
    ASSERT_LT(onset + 3 * opening, recorded.size()) << "no sound was heard";
    double best = -1;
    size_t songZero = onset;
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
    const std::string frameEnd = "\x1b[?2026l";
    std::string carry;
    size_t taken = 0;
    for (const PtyDemo::Arrival& arrival : demo.arrivals) {
        carry.append(demo.raw, taken, arrival.end - taken);
        taken = arrival.end;
        for (size_t end; (end = carry.find(frameEnd)) != std::string::npos;) {
            screen.feed(carry.substr(0, end + frameEnd.size()));
            carry.erase(0, end + frameEnd.size());
            frames.push_back({arrival.micros, screenBrightness(screen)});
        }
    }
    const int64_t heard = songZeroMicros + (24000 - 16) * 3000 / 25; // row 24, the first flash
    int64_t flashMicros = -1;
    double biggestRise = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (std::llabs(frames[i].first - heard) > 1200000) continue;
        if (frames[i].second - frames[i - 1].second > biggestRise) {
            biggestRise = frames[i].second - frames[i - 1].second;
            flashMicros = frames[i].first;
        }
    }
    ASSERT_GE(flashMicros, 0) << frames.size() << " frames, none near the flash";
    std::printf("opening match %.3f, flash at row 24: picture minus sound %+.1f ms (%zu frames)\n", best,
                (flashMicros - heard) / 1000.0, frames.size());
    EXPECT_LE(std::llabs(flashMicros - heard), 100000) << "picture minus sound, microseconds: " << flashMicros - heard;
}

} // namespace
