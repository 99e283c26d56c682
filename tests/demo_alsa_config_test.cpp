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
#include "tests/scratch_folder.h"

namespace {

struct AlsaCase {
    const char* name;
    const char* configText; // nullptr: ALSA_CONFIG_PATH names a file that does not exist
    bool emptyPath;         // ALSA_CONFIG_PATH set but empty
};

TEST(DemoAlsaConfiguration, PlaysSilentlyAndEndsNormally)
{
    const ScratchFolder scratch("vantrel_alsa_cfg_");
    ASSERT_FALSE(scratch.path.empty());
    const std::filesystem::path& folder = scratch.path;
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
        DemoSetup setup;
        setup.environment = env;
        PtyDemo demo(setup);
        if (demo.noPseudoTerminal) GTEST_SKIP() << "no pseudo-terminal available";
        ASSERT_TRUE(demo.started());
        demo.pump(1500);
        demo.send("\x1b");
        ASSERT_TRUE(demo.waitExit(10000)) << "the demo did not end after Escape";
        ASSERT_TRUE(WIFEXITED(demo.status)) << "ended by signal " << WTERMSIG(demo.status) << "; it wrote:\n"
                                            << demo.raw.substr(demo.raw.size() > 3000 ? demo.raw.size() - 3000 : 0);
        EXPECT_EQ(WEXITSTATUS(demo.status), 0);
        EXPECT_NE(demo.raw.find("\x1b[?2026l"), std::string::npos) << "no frame was drawn";
        EXPECT_EQ(demo.raw.find("ALSA lib"), std::string::npos) << "the audio stack printed onto the screen";
        EXPECT_EQ(demo.raw.find("Assertion"), std::string::npos);
    }
}

} // namespace
