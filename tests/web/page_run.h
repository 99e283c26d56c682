// The web page under test and the page driver, for the tests of the web page: ./test builds the
// page once per run and names it in VANTREL_WEB_PAGE; without it the tests are skipped.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/program_run.h"
#include "tests/scratch_folder.h"

inline std::string webPage()
{
    const char* page = std::getenv("VANTREL_WEB_PAGE");
    return page && access(page, R_OK) == 0 ? page : "";
}

#define REQUIRE_WEB_PAGE(page)                                                         \
    const std::string page = webPage();                                                \
    if (page.empty()) GTEST_SKIP() << "VANTREL_WEB_PAGE names no page (./test builds it)"

// Runs a check of the page driver (tests/web/page_driver.py) and shows what it printed.
inline void drivePage(const std::string& check, const std::string& page)
{
    ScratchFolder out("vantrel_web_");
    ProgramLaunch launch;
    launch.program = "/usr/bin/python3";
    launch.arguments = {std::string(VANTREL_SOURCE_DIR) + "/tests/web/page_driver.py", check, page, out.path.string()};
    const ProgramResult run = runProgram(launch);
    EXPECT_TRUE(run.exited(0)) << run.out << run.err;
    std::printf("%s", run.out.c_str());
}
