// The soundtrack in a second, independent player: libxmp loads it as an Impulse Tracker module
// of the demo's length. Built by music/CMakeLists.txt, the one test that links libxmp.
#include <gtest/gtest.h>

#include <xmp.h>

#include <string>

#include "music/soundtrack.h"

namespace {

TEST(SoundtrackInLibxmp, LoadsAsAnImpulseTrackerModuleOfTheDemosLength)
{
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, soundtrackModule, static_cast<long>(soundtrackModuleSize)),
              0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    EXPECT_NE(std::string(info.mod->type).find("Impulse Tracker"), std::string::npos) << info.mod->type;
    EXPECT_GE(info.mod->chn, 6);
    EXPECT_EQ(info.mod->spd, 6);
    EXPECT_EQ(info.mod->bpm, 125);

    ASSERT_EQ(xmp_start_player(context, 44100, 0), 0);
    xmp_frame_info frame;
    xmp_get_frame_info(context, &frame);
    EXPECT_GE(frame.total_time, 99840);
    // Play the first frames: the module mixes without complaint.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(xmp_play_frame(context), 0);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
}

} // namespace
