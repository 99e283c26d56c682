// The install into a scratch prefix and the Debian package: what they hold, and that an installed
// vantrel-render run from another folder finds its overlay picture in the data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command line in folder with its output in out and err there; returns the status.
int run(const fs::path& folder, const std::string& command)
{
    const std::string line = "cd " + shellQuote(folder) + " && " + command + " >out 2>err";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Install : public ::testing::Test {
protected:
    ScratchFolder made{"vantrel-install-"};
    const fs::path scratch = made.path;

    void SetUp() override { ASSERT_FALSE(scratch.empty()); }

    // The cells of the first overlay window (clock 16000 on), rendered by program in folder.
    int renderCells(const fs::path& program, const fs::path& folder, const std::string& extra = "")
    {
        return run(folder, shellQuote(program) + " --cells cells.bin --from 16000 --to 16500" + extra);
    }
};

TEST_F(Install, ScratchPrefixHoldsEverythingAndTheRenderFindsItsPicture)
{
    const fs::path prefix = scratch / "prefix";
    ASSERT_EQ(run(scratch, shellQuote(VANTREL_CMAKE) + " --install " + shellQuote(VANTREL_BUILD_DIR) + " --prefix " +
                               shellQuote(prefix)),
              0)
        << readText(scratch / "err");
    for (const char* file : {"bin/vantrel", "bin/vantrel-render", "share/vantrel/varad.dat",
                             "share/man/man6/vantrel.6.gz", "share/man/man1/vantrel-render.1.gz",
                             "share/bash-completion/completions/vantrel-render", "share/doc/vantrel/LICENSE"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(readText(prefix / "share/vantrel/varad.dat"), readText(fs::path(VANTREL_BIN_DIR) / "varad.dat"));

    // From a folder without varad.dat the installed program reads the installed picture.
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directory(elsewhere);
    ASSERT_EQ(renderCells(prefix / "bin/vantrel-render", elsewhere), 0) << readText(elsewhere / "err");
    EXPECT_EQ(readText(elsewhere / "err"), "");
    const fs::path reference = scratch / "reference";
    fs::create_directory(reference);
    ASSERT_EQ(renderCells(fs::path(VANTREL_BIN_DIR) / "vantrel-render", reference,
                          " --overlay " + shellQuote(fs::path(VANTREL_BIN_DIR) / "varad.dat")),
              0);
    EXPECT_EQ(readText(elsewhere / "cells.bin"), readText(reference / "cells.bin"));

    // A copy of the program with no picture anywhere says so, and still renders.
    if (fs::exists(fs::path(VANTREL_INSTALLED_DATA_DIR) / "varad.dat"))
        GTEST_SKIP() << "a picture is installed in " << VANTREL_INSTALLED_DATA_DIR;
    const fs::path lone = scratch / "lone/bin";
    fs::create_directories(lone);
    fs::copy_file(prefix / "bin/vantrel-render", lone / "vantrel-render");
    ASSERT_EQ(renderCells(lone / "vantrel-render", elsewhere), 0);
    EXPECT_NE(readText(elsewhere / "err").find("vantrel-render: warning: no overlay picture: varad.dat is neither in "
                                              "the current folder, nor beside the program, nor in " +
                                              (scratch / "lone/share/vantrel").string()),
              std::string::npos)
        << readText(elsewhere / "err");
    EXPECT_NE(readText(elsewhere / "cells.bin"), readText(reference / "cells.bin"));
}

TEST_F(Install, DebianPackageHoldsTheProgramsAndNamesItsLibraries)
{
    if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-deb";
    if (!fs::exists(VANTREL_CPACK)) GTEST_SKIP() << "no cpack";
    ASSERT_EQ(run(scratch, shellQuote(VANTREL_CPACK) + " --config " + shellQuote(fs::path(VANTREL_BUILD_DIR) / "CPackConfig.cmake") +
                               " -G DEB -B " + shellQuote(scratch / "package")),
              0)
        << readText(scratch / "out") << readText(scratch / "err");
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(scratch / "package"))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty());
    ASSERT_EQ(run(scratch, "dpkg-deb -c " + shellQuote(deb)), 0);
    const std::string listing = readText(scratch / "out");
    // The demo where Debian keeps games (its manual in section 6), the renderer with the tools.
    for (const char* file : {"./usr/games/vantrel\n", "./usr/bin/vantrel-render\n", "./usr/share/vantrel/varad.dat\n",
                             "./usr/share/man/man6/vantrel.6.gz\n", "./usr/share/man/man1/vantrel-render.1.gz\n",
                             "./usr/share/bash-completion/completions/vantrel-render\n",
                             "./usr/share/doc/vantrel/copyright\n", "./usr/share/doc/vantrel/changelog.gz\n",
                             "./usr/share/lintian/overrides/vantrel\n"})
        EXPECT_NE(listing.find(file), std::string::npos) << file << listing;
    EXPECT_EQ(listing.find("./usr/bin/vantrel\n"), std::string::npos) << listing;
    ASSERT_EQ(run(scratch, "dpkg-deb -f " + shellQuote(deb) + " Package Depends Suggests Maintainer Section"), 0);
    const std::string fields = readText(scratch / "out");
    EXPECT_NE(fields.find("Package: vantrel\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Suggests: ffmpeg\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Section: games\n"), std::string::npos) << fields;
    for (const char* library : {"libopenmpt0", "libportaudio2", "libtinfo6", "zlib1g", "libc6"})
        EXPECT_NE(fields.find(library), std::string::npos) << library << " in " << fields;

    // Lintian (scripts/deps.sh installs it for ./test) finds no error and no warning; the one
    // warning the layout earns is overridden in the package, with its reason.
    ASSERT_EQ(std::system("command -v lintian >/dev/null 2>&1"), 0) << "lintian is missing (scripts/deps.sh lists it)";
    EXPECT_EQ(run(scratch, "lintian --fail-on error,warning " + shellQuote(deb)), 0)
        << readText(scratch / "out") << readText(scratch / "err");
    EXPECT_EQ(readText(scratch / "out").find("W: "), std::string::npos) << readText(scratch / "out");
}

}  // namespace
