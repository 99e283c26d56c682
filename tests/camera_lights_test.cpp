/*
 * Plays the demo's script to chosen clock values with playTo and then reads what the script left
 * in scene: camera position, angles and field of view, and the lights' count, positions and
 * intensities. Many clock values lie on the first tick of a script window or on the tick before
 * the next one, where an off-by-one in the window limits would show. Some checks look for a
 * fragment of the text from stateLine, others compare the numbers directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "raytrace/sphere.h"
#include "tests/film_fixture.h"

namespace {

using CameraScript = FilmTest;
using LightScript = FilmTest;

// Indices into scene.cameraAngles.
constexpr int kPitch = 0;
constexpr int kYaw = 1;
constexpr int kRoll = 2;

TEST_F(CameraScript, OpeningShot)
{
    playTo(0);
    EXPECT_TRUE(lineHas(stateLine(), "\"camera\":[-40,-20,-30],"));
    EXPECT_EQ(scene.cameraAngles[kRoll], 0.0f);
    EXPECT_EQ(scene.fieldOfView, 120.0f);
    // Aimed at (15, -10, 0) off the first post, which starts its rise at (-15, 40, 7.5).
    EXPECT_NEAR(scene.cameraAngles[kYaw], std::atan2(40.0, 37.5), 1e-6);
    // The aim point is (-15, 40, 7.5) + (15, -10, 0) = (0, 30, 7.5). Seen from the camera at (-40,
    // -20, -30) that is (40, 50, 37.5), so yaw is atan2(x, z) and pitch is atan2(-y, horizontal
    // distance).
    EXPECT_NEAR(scene.cameraAngles[kPitch], std::atan2(-50.0, std::hypot(40.0, 37.5)), 1e-6);

    // Roll tracks the elapsed share of the shot: 31999 / 32000 is about 0.99997, just short of 1.
    // One tick later the next shot starts again from 0 with its own field of view.
    playTo(31999);
    EXPECT_LT(scene.cameraAngles[kRoll], 1.0f);
    EXPECT_GT(scene.cameraAngles[kRoll], 0.9999f);
    playTo(32000);
    EXPECT_EQ(scene.cameraAngles[kRoll], 0.0f);
    EXPECT_EQ(scene.fieldOfView, 90.0f);
}

TEST_F(CameraScript, FlightIntoTheRingIsUnaimed)
{
    playTo(432000);
    EXPECT_TRUE(lineHas(stateLine(), "\"camera\":[0,-44,-768],\"angles\":[0,0,0],\"fov\":50,"));
    playTo(447999);
    EXPECT_NEAR(scene.cameraPosition.z, 0.0f, 0.2f);
    EXPECT_NEAR(scene.cameraAngles[kRoll], 16 - 16 * std::cos(M_PI / 4), 0.001);
    EXPECT_NEAR(scene.fieldOfView, 10.0f, 0.01f);
}

TEST_F(CameraScript, GapKeepsTheLastShot)
{
    playTo(671999);
    // Copies, because the second playTo works on the same scene. The later comparisons are exact,
    // as a gap must not recompute the camera.
    const Vec3 position = scene.cameraPosition;
    const float angles[3] = {scene.cameraAngles[0], scene.cameraAngles[1], scene.cameraAngles[2]};
    playTo(700000);
    EXPECT_EQ(scene.cameraPosition.x, position.x);
    EXPECT_EQ(scene.cameraPosition.y, position.y);
    EXPECT_EQ(scene.cameraPosition.z, position.z);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.cameraAngles[i], angles[i]);
    EXPECT_EQ(scene.cameraAngles[kRoll], -0.5f);
    EXPECT_EQ(scene.fieldOfView, 50.0f);
}

TEST_F(CameraScript, FinaleCircleTakesTheLastOfTwoOverlappingWindows)
{
    playTo(810000);  // u = 2000 / 26000 of the circle that starts at 808000
    // The position fits a quarter circle of radius 500 about the origin: the angle is u * pi / 2 =
    // 0.1208, so x = 500 sin = 60.27 and z = -500 cos = -496.35. The negative yaw turns the camera
    // back towards the origin.
    EXPECT_NEAR(scene.cameraPosition.x, 60.3f, 0.05f);
    EXPECT_EQ(scene.cameraPosition.y, 0.0f);
    EXPECT_NEAR(scene.cameraPosition.z, -496.4f, 0.05f);
    EXPECT_EQ(scene.cameraAngles[kPitch], 0.0f);
    EXPECT_NEAR(scene.cameraAngles[kYaw], -std::atan2(60.27, 496.35), 1e-4);
    EXPECT_NEAR(scene.cameraAngles[kRoll], 2000.0f / 26000.0f, 1e-6f);
    EXPECT_NEAR(scene.fieldOfView, 60.0f + 50.0f * 2000 / 26000, 1e-4f);

    playTo(769000);  // out of order on purpose: each circle window restarts at (0, 0, -500)
    EXPECT_EQ(scene.cameraPosition.x, 0.0f);
    EXPECT_EQ(scene.cameraPosition.z, -500.0f);
}

TEST_F(LightScript, FirstFrame)
{
    playTo(0);
    EXPECT_EQ(scene.lightCount, 2);
    const Sphere& sun = *scene.lights[0];
    EXPECT_EQ(sun.position.x, 500.0f);
    EXPECT_NEAR(sun.position.y, 700 * std::cos(1.0), 1e-3);
    EXPECT_NEAR(sun.position.z, 700 * std::sin(1.0), 1e-3);
    EXPECT_EQ(sun.radiusSquared, 262144.0f);
    EXPECT_EQ(scene.lightIntensity[0], 4000.0f);
    EXPECT_TRUE(lineHas(stateLine(), "[0,-120,0,4,15]"));  // replaces the tube set-up's light 1
}

TEST_F(LightScript, TubeLightsRideTheCapsulesAndFadeIn)
{
    playTo(128000);
    EXPECT_EQ(scene.lightCount, 3);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(scene.lightIntensity[j], 0.0f) << "light " << j;
    playTo(143999);
    // On a linear ramp of 16000 ticks, the last tick is still 3 / 16000, about 0.0002, below full
    // intensity, which the tolerance covers.
    EXPECT_NEAR(scene.lightIntensity[0], 3.0f, 0.001f);
    EXPECT_NEAR(scene.lightIntensity[1], 2.0f, 0.001f);
    EXPECT_NEAR(scene.lightIntensity[2], 2.0f, 0.001f);
    playTo(200000);
    EXPECT_EQ(scene.lightCount, 3);
    const Vec3& behind = scene.lights[1]->position;
    const Vec3& ahead = scene.lights[2]->position;
    EXPECT_EQ(behind.x, scene.objects[8]->position.x);
    EXPECT_EQ(behind.z, scene.objects[8]->position.z - 20);
    EXPECT_EQ(ahead.x, scene.objects[10]->position.x);
    EXPECT_EQ(ahead.z, scene.objects[10]->position.z + 20);
}

TEST_F(LightScript, GapsLeaveTheLightsAlone)
{
    playTo(263999);
    const std::string line = stateLine();
    // Cuts out the text from lightCount up to the active field, so that the comparison ignores the
    // parts of the state line that may change during the gap.
    const std::string lights = line.substr(line.find("\"lightCount\""), line.find(",\"active\"") - line.find("\"lightCount\""));
    for (int32_t T : {264000, 275000, 287999}) {
        playTo(T);
        EXPECT_TRUE(lineHas(stateLine(), lights)) << "T = " << T;
    }
}

TEST_F(LightScript, CountedAndUncountedLights)
{
    playTo(512000);  // light 1 is set though only one light is counted
    EXPECT_EQ(scene.lightCount, 1);
    // The state line lists lights past lightCount too, which makes the uncounted light 1 visible
    // here.
    EXPECT_TRUE(lineHas(stateLine(), "\"lightCount\":1,\"lights\":[[500,-1000,500,16896,3000],[0,-5,0,4,1],"));
}

TEST_F(LightScript, FinaleFade)
{
    playTo(808000);
    EXPECT_EQ(scene.lightIntensity[0], 5000.0f);
    EXPECT_EQ(scene.lightIntensity[1], 16.0f);
    playTo(831749 + kScriptTimeOffset);  // the last frame of the demo
    // Both lights keep the same share of their starting intensity: 48.96 / 5000 and 0.1567 / 16
    // are both about 0.0098.
    EXPECT_NEAR(scene.lightIntensity[0], 48.96f, 0.01f);
    EXPECT_NEAR(scene.lightIntensity[1], 0.1567f, 0.0005f);
}

}  // namespace
