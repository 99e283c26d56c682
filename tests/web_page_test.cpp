// The web page (build/web/vantrel.html) in headless Chromium: the same film as vantrel-render, its
// start screen, keys and mouse (its clock: web_clock_test.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/program_run.h"
#include "tests/scratch_folder.h"
#include "tests/sha256.h"
#include "tests/web/page_run.h"

namespace {

// Headless Chromium as the page's hook needs it, with a profile of its own.
ProgramResult dumpPage(const std::string& page, const std::string& fragment, const ScratchFolder& profile)
{
    ProgramLaunch launch;
    launch.program = "/usr/bin/chromium";
    launch.arguments = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.path.string(),
                        "--dump-dom", "--virtual-time-budget=600000", "file://" + page + "#" + fragment};
    if (geteuid() == 0) launch.arguments.insert(launch.arguments.begin(), "--no-sandbox");
    return runProgram(launch);
}

// The text of <pre id="result"> in a dumped page.
std::string resultText(const std::string& dom)
{
    const std::string open = "<pre id=\"result\">";
    const size_t from = dom.find(open);
    if (from == std::string::npos) return "";
    const size_t to = dom.find("</pre>", from);
    return dom.substr(from + open.size(), to == std::string::npos ? std::string::npos : to - from - open.size());
}

}  // namespace

TEST(WebPage, IsOneFileOfAtMostFourMegabytes)
{
    REQUIRE_WEB_PAGE(page);
    struct stat info {};
    ASSERT_EQ(stat(page.c_str(), &info), 0);
    EXPECT_LE(info.st_size, 4 * 1024 * 1024);
}

TEST(WebPage, PlaysTheFilmOfVantrelRenderAtThirtyFps)
{
    REQUIRE_WEB_PAGE(page);
    // The native film and the page's at the same time: the two take about as long.
    ProgramLaunch native;
    native.arguments = {"--quiet", "--fps", "30", "--cells", "-"};
    RunningProgram nativeRun(native);
    ScratchFolder profile("vantrel_chromium_");
    const ProgramResult browser = dumpPage(page, "test=cells&fps=30", profile);
    const ProgramResult cells = nativeRun.wait();
    ASSERT_TRUE(cells.exited(0)) << cells.err;
    Sha256 digest;
    digest.update(cells.out.data(), cells.out.size());
    const std::string expected = digest.hexDigest();

    const std::string result = resultText(browser.out);
    EXPECT_NE(result.find("done"), std::string::npos) << browser.err.substr(0, 2000);
    EXPECT_EQ(result.substr(0, 64), expected);
}

TEST(WebPage, OpensOnTheWarningWithNoRequestOutsideItself)
{
    REQUIRE_WEB_PAGE(page);
    drivePage("start", page);
}

TEST(WebPage, KeysMouseStillAndEscape)
{
    REQUIRE_WEB_PAGE(page);
    drivePage("keys", page);
}

