// The free camera and its status line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/manual_camera.h"

namespace {

// Checks how mouse bytes, keys and elapsed ticks steer the scene's camera, and how its values are
// written into the bottom row of an 80 by 50 text frame. The mouse position sets the view angles
// outright, while keys and buttons add to position and field of view in proportion to the ticks.
// Position therefore builds up over several updates within a test, starting from the values in
// SetUp.
class ManualCameraTest : public ::testing::Test {
protected:
    Scene scene;
    InputState input{};

    void SetUp() override
    {
        scene.cameraPosition.set(0.0f, -15.0f, -15.0f);
        scene.fieldOfView = 40.0f;
        input.mouseY = 25;
    }
    // Mouse bytes that look straight down +z, level.
    void lookAlongZ()
    {
        // Yaw is (column + 40) times a factor, with the byte read as signed: -40 is stored as 216
        // and gives 0.
        input.mouseX = static_cast<uint8_t>(-40);
        input.mouseY = 25;
    }
};

TEST_F(ManualCameraTest, MouseInColumn0Row25)
{
    scene.cameraAngles[2] = 0.25f;
    updateManualCamera(100, input, scene);
    // Compared exactly, so the product must be formed in double and rounded to float once.
    EXPECT_EQ(scene.cameraAngles[1], static_cast<float>(40 * double(0.104716666f)));
    EXPECT_NEAR(scene.cameraAngles[1], 4.19, 0.01);
    EXPECT_EQ(scene.cameraAngles[0], 0.0f);
    EXPECT_EQ(scene.cameraAngles[2], 0.25f);  // roll stays
    EXPECT_EQ(scene.cameraPosition.x, 0.0f);
    EXPECT_EQ(scene.cameraPosition.y, -15.0f);
    EXPECT_EQ(scene.cameraPosition.z, -15.0f);
    EXPECT_EQ(scene.fieldOfView, 40.0f);
}

TEST_F(ManualCameraTest, PitchIsClampedBothWays)
{
    struct Case { uint8_t row; float pitch; } cases[] = {
        {0, 1.5f},                // 25 rows up: about 4.19
        {49, -1.5f},
        {200, 1.5f},              // read as -56
        {24, static_cast<float>(double(0.16754666f))},
    };
    // Pitch is (25 - row) * 0.16754666, cut to 1.5 either way. Row 200 proves the signed reading:
    // 25 + 56 = 81 rows up gives 1.5, where an unsigned 200 would give -1.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.row});
        input.mouseY = c.row;
        updateManualCamera(0, input, scene);
        EXPECT_EQ(scene.cameraAngles[0], c.pitch);
    }
}

TEST_F(ManualCameraTest, ForwardKeyMovesOneUnitPer100Ticks)
{
    lookAlongZ();
    input.keyForward = 1;
    updateManualCamera(100, input, scene);
    EXPECT_EQ(scene.cameraPosition.x, 0.0f);
    EXPECT_EQ(scene.cameraPosition.y, -15.0f);
    EXPECT_FLOAT_EQ(scene.cameraPosition.z, -14.0f);
    // Any view direction: the step is one unit long.
    input.mouseX = 7;
    input.mouseY = 11;
    const Vec3 before = scene.cameraPosition;
    updateManualCamera(100, input, scene);
    Vec3 moved = scene.cameraPosition;
    moved.subtract(before);
    EXPECT_NEAR(moved.length(), 1.0, 1e-5);
}

TEST_F(ManualCameraTest, OppositeMovesCancel)
{
    input.mouseX = 13;
    input.mouseY = 30;
    input.keyForward = 1;
    input.keyBack = 1;
    input.keyLeft = 1;
    input.keyRight = 1;
    // 250 ticks are 2.5 units each way; the tolerance allows for rounding in the sums.
    updateManualCamera(250, input, scene);
    EXPECT_NEAR(scene.cameraPosition.x, 0.0, 1e-5);
    EXPECT_NEAR(scene.cameraPosition.y, -15.0, 1e-5);
    EXPECT_NEAR(scene.cameraPosition.z, -15.0, 1e-5);
}

TEST_F(ManualCameraTest, ButtonsMoveLikeKeysAndSideStepIsLevel)
{
    lookAlongZ();
    input.leftButton = 1;
    updateManualCamera(100, input, scene);
    EXPECT_FLOAT_EQ(scene.cameraPosition.z, -14.0f);
    input.leftButton = 0;
    input.rightButton = 1;
    updateManualCamera(200, input, scene);
    // Starts from the -14 left by the first move: 200 ticks back are 2 units.
    EXPECT_FLOAT_EQ(scene.cameraPosition.z, -16.0f);
    input.rightButton = 0;
    input.keyRight = 1;
    updateManualCamera(100, input, scene);
    EXPECT_FLOAT_EQ(scene.cameraPosition.x, 1.0f);
    EXPECT_EQ(scene.cameraPosition.y, -15.0f);
}

TEST_F(ManualCameraTest, AimAtTheStage)
{
    input.mouseY = 0;
    input.keyAim = 1;
    scene.cameraAngles[2] = 0.5f;
    updateManualCamera(0, input, scene);
    EXPECT_EQ(scene.cameraAngles[2], 0.0f);
    EXPECT_EQ(scene.cameraAngles[1], 0.0f);
    // Aiming overrides the mouse, which at row 0 would give pitch 1.5, and also levels the roll.
    // The angle comes from 5 units of height over 15 of depth.
    EXPECT_EQ(scene.cameraAngles[0], static_cast<float>(std::atan2(-5.0, 15.0)));
    EXPECT_NEAR(scene.cameraAngles[0], -0.32, 0.01);
}

TEST_F(ManualCameraTest, ZoomKeys)
{
    input.keyZoomIn = 1;
    updateManualCamera(100, input, scene);
    // The rate is 2 per 100 ticks, and zooming in raises the value: 40 to 42, then 50 ticks out
    // give 41.
    EXPECT_FLOAT_EQ(scene.fieldOfView, 42.0f);
    input.keyZoomIn = 0;
    input.keyZoomOut = 1;
    updateManualCamera(50, input, scene);
    EXPECT_FLOAT_EQ(scene.fieldOfView, 41.0f);
}

std::string bottomRow(const uint32_t* frame)
{
    std::string text;
    for (int column = 0; column < 80; ++column) text += static_cast<char>(frame[49 * 80 + column] & 0xFF);
    return text;
}

TEST_F(ManualCameraTest, StatusLine)
{
    static uint32_t frame[80 * 50];
    // The low byte is the character; the two 4-bit fields above vary by cell, so a wrongly changed
    // one shows up.
    for (int i = 0; i < 80 * 50; ++i) frame[i] = 0xB2u | (i % 16) << 16 | (i % 7) << 20;
    scene.cameraAngles[0] = 0.0f;
    scene.cameraAngles[1] = 0.1f;
    drawDebugLine(frame, scene, 999);
    const std::string text = "(0.000 -15.000 -15.000) (0.000 0.100) (40.000)  time 0";
    // The terminating zero is drawn too: 54 characters of text, the zero in column 54, then 25
    // spaces. Ticks are divided by 1000 and cut, so 999 still shows 0.
    EXPECT_EQ(bottomRow(frame), text + '\0' + std::string(80 - text.size() - 1, ' '));
    for (int column = 0; column < 80; ++column) {
        const int i = 49 * 80 + column;
        EXPECT_EQ((frame[i] >> 16) & 15, 7u);
        EXPECT_EQ((frame[i] >> 20) & 15, static_cast<uint32_t>(i % 7));
    }
    EXPECT_EQ(frame[48 * 80], 0xB2u | ((48 * 80) % 16) << 16 | ((48 * 80) % 7) << 20);  // row above untouched
    drawDebugLine(frame, scene, 1000);
    EXPECT_EQ(bottomRow(frame).substr(0, text.size()), text.substr(0, text.size() - 1) + "1");
}

TEST_F(ManualCameraTest, LongStatusLineIsCutAtTheScreenEdge)
{
    static uint32_t frame[80 * 50];
    scene.cameraPosition.set(-1.0e9f, 2.0e9f, -3.0e9f);
    // These values make at least 81 characters, one more than the row holds. It is the last row,
    // so an uncut line would write past the end of the frame.
    drawDebugLine(frame, scene, 831749);
    EXPECT_EQ(bottomRow(frame).substr(0, 30), "(-1000000000.000 2000000000.00");
}

}  // namespace
