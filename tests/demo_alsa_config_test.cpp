// ALSA configurations that leave no usable sound device: the demo plays silently on the wall
// clock, draws its frames and ends normally; it never aborts inside the audio stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/demo_pty.h"

namespace {

struct AlsaCase {
    const char* name;
    const char* configText; // nullptr: ALSA_CONFIG_PATH names a file that does not exist
    bool emptyPath;         // ALSA_CONFIG_PATH set but empty
};

TEST(DemoAlsaConfiguration, PlaysSilentlyAndEndsNormally)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vantrel_alsa_cfg_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const AlsaCase cases[] = {
        {"empty ALSA_CONFIG_PATH", "", true},
        {"missing file", nullptr, false},
        {"a default device on a card that does not exist", "pcm.!default { type hw card 7 }\n"
                                                          "ctl.!default { type hw card 7 }\n", false},
        {"only the card number, of a card that does not exist", "defaults.pcm.card 7\n", false},
        {"no default device, only a null one", "pcm.quiet { type null }\n", false},
    };
    for (const AlsaCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (!c.emptyPath) {
            path = (folder / (std::string("asound_") + std::to_string(&c - cases) + ".conf")).string();
            if (c.configText) std::ofstream(path) << c.configText;
        }
        // No sound server to fall back on either, whatever this machine runs.
        std::vector<std::pair<std::string, std::string>> env = {
            {"ALSA_CONFIG_PATH", path}, {"PULSE_SERVER", "unix:/nonexistent/native"},
            {"JACK_NO_START_SERVER", "1"}, {"HOME", folder.string()}};
        if (c.emptyPath) {
            // An empty path means the machine's own configuration, whose plugins (a52 and its
            // codec libraries) look leaked to LeakSanitizer once ALSA unloads them.
            const char* asan = std::getenv("ASAN_OPTIONS");
            env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"});
        }
        PtyDemo demo(env);
        if (demo.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(demo.started());
        demo.pump(1500);
        demo.send("\x1b");
        ASSERT_TRUE(demo.waitForExit(10000)) << "the demo did not end after Escape";
        ASSERT_TRUE(WIFEXITED(demo.status)) << "ended by signal " << WTERMSIG(demo.status) << "; it wrote:\n"
                                            << demo.output.substr(demo.output.size() > 3000 ? demo.output.size() - 3000 : 0);
        EXPECT_EQ(WEXITSTATUS(demo.status), 0);
        EXPECT_NE(demo.output.find("\x1b[?2026l"), std::string::npos) << "no frame was drawn";
        EXPECT_EQ(demo.output.find("ALSA lib"), std::string::npos) << "the audio stack printed onto the screen";
        EXPECT_EQ(demo.output.find("Assertion"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
