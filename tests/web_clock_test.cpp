// The web page's clock in headless Chromium with its sound playing: every frame shows the song
// position being heard, within a frame, and never runs backwards. Runs alone (it measures timing).
#include <gtest/gtest.h>

#include "tests/web/page_run.h"

TEST(WebPage, ClockFollowsTheHeardSong)
{
    REQUIRE_WEB_PAGE(page);
    drivePage("clock", page);
}
