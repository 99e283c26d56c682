/*
 * Flies the scene's camera from the input state and prints its position and angles over the bottom
 * row. updateManualCamera settles zoom and view angles first, then derives the movement directions
 * from those angles, so a frame's movement follows the view just chosen. Sums are formed in double
 * and rounded to float when stored.
 */
#include "driver/manual_camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cells/console_cell.h"
#include "cells/screen.h"

namespace {

constexpr float kZoomPerTick = 0.02f;
constexpr float kMovePerTick = 0.01f;
constexpr float kYawPerColumn = 0.104716666f;
constexpr float kPitchPerRow = 0.16754666f;
constexpr float kPitchLimit = 1.5f;

void add(Vec3& position, const Vec3& step)
{
    position.set(static_cast<float>(double(position.x) + double(step.x)),
                 static_cast<float>(double(position.y) + double(step.y)),
                 static_cast<float>(double(position.z) + double(step.z)));
}

void subtract(Vec3& position, const Vec3& step) { position.subtract(step); }

}  // namespace

void updateManualCamera(int32_t delta, const InputState& input, Scene& scene)
{
    // The unsigned reading turns a step of -1 into 4294967295 ticks.
    const double ticks = double(static_cast<uint32_t>(delta));
    if (input.keyZoomIn) scene.fieldOfView = static_cast<float>(double(scene.fieldOfView) + ticks * double(kZoomPerTick));
    if (input.keyZoomOut) scene.fieldOfView = static_cast<float>(double(scene.fieldOfView) - ticks * double(kZoomPerTick));

    float& pitch = scene.cameraAngles[0];
    float& yaw = scene.cameraAngles[1];
    float& roll = scene.cameraAngles[2];
    // A mouse byte of 200 counts as -56. Column -40 gives yaw 0 and row 25 gives pitch 0.
    const int mouseX = static_cast<int8_t>(input.mouseX);
    const int mouseY = static_cast<int8_t>(input.mouseY);
    yaw = static_cast<float>(double(mouseX + 40) * double(kYawPerColumn));
    pitch = static_cast<float>(double(25 - mouseY) * double(kPitchPerRow));
    // The limit lies just short of a quarter turn (about 1.571), and is met nine rows from row 25:
    // 9 * 0.16754666 is about 1.508.
    if (pitch > kPitchLimit) pitch = kPitchLimit;
    if (pitch < -kPitchLimit) pitch = -kPitchLimit;

    const Vec3& at = scene.cameraPosition;
    if (input.keyAim) {
        roll = 0.0f;
        // Yaw is measured from +z towards +x, hence atan2(x, z) of the direction to the target.
        // From (0, -15, -15) yaw is 0 and pitch is atan2(-5, 15), about -0.32. This pitch is not
        // clamped.
        yaw = static_cast<float>(std::atan2(-double(at.x), -double(at.z)));
        pitch = static_cast<float>(std::atan2(double(at.y) + 10.0,
                                              std::sqrt(double(at.x) * double(at.x) + double(at.z) * double(at.z))));
    }

    const float s = static_cast<float>(ticks * double(kMovePerTick));
    const double cosP = std::cos(double(pitch));
    const double sinP = std::sin(double(pitch));
    const double cosY = std::cos(double(yaw));
    const double sinY = std::sin(double(yaw));
    Vec3 forward;
    // y grows downwards, so a positive pitch, looking up, lowers y.
    forward.set(static_cast<float>(double(s) * cosP * sinY), static_cast<float>(-double(s) * sinP),
                static_cast<float>(double(s) * cosP * cosY));
    Vec3 right;
    // Has no y part, so moving sideways keeps the camera's height.
    right.set(static_cast<float>(double(s) * cosY), 0.0f, static_cast<float>(-double(s) * sinY));

    // Key and button together still move one step; forward and back together cancel but for
    // rounding.
    if (input.keyForward || input.leftButton) add(scene.cameraPosition, forward);
    if (input.keyBack || input.rightButton) subtract(scene.cameraPosition, forward);
    if (input.keyLeft) subtract(scene.cameraPosition, right);
    if (input.keyRight) add(scene.cameraPosition, right);
}

void drawDebugLine(uint32_t* frame, const Scene& scene, int32_t clock)
{
    char line[128];
    // Blanks the whole buffer first, since the loop below copies columns beyond the end of the
    // text too.
    std::memset(line, ' ', sizeof line);
    // snprintf cuts what does not fit and ends the text with a 0, which shows as a blank.
    std::snprintf(line, sizeof line, "(%.3f %.3f %.3f) (%.3f %.3f) (%.3f)  time %i", scene.cameraPosition.x,
                  scene.cameraPosition.y, scene.cameraPosition.z, scene.cameraAngles[0], scene.cameraAngles[1],
                  scene.fieldOfView, clock / 1000);
    uint32_t* row = frame + (kScreenRows - 1) * kScreenColumns;
    for (int column = 0; column < kScreenColumns; ++column) {
        // Light grey on the background the frame has there.
        row[column] = makeCell(static_cast<uint8_t>(line[column]), 7, cellBackground(row[column]));
    }
}
