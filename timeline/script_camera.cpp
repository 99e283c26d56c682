// The camera flight: in each window a path given by a formula of time, an aim at a target point
// (mostly an object the scene scripts move), a roll and a field of view. Outside the windows
// the camera keeps what the last frame wrote.
#include <cmath>
#include <cstdint>

#include "compound/csg_group.h"
#include "raytrace/sphere.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

constexpr int kPitch = 0;
constexpr int kYaw = 1;
constexpr int kRoll = 2;

// The angles u pi/2 and u pi of a quarter and a half turn at progress u.
double quarterTurn(float u) { return static_cast<double>(u) * static_cast<double>(kHalfPi); }
double halfTurn(float u) { return static_cast<double>(u) * static_cast<double>(kPi); }

void placeCamera(Scene& scene, double x, double y, double z)
{
    scene.cameraPosition.set(toSingle(x), toSingle(y), toSingle(z));
}

// Points the camera from its position at the target: yaw about y, then pitch.
void aimAt(Scene& scene, const Vec3& target)
{
    const Vec3 d = difference(scene.cameraPosition, target);
    const double dx = d.x;
    const double dy = d.y;
    const double dz = d.z;
    scene.cameraAngles[kYaw] = toSingle(std::atan2(-dx, -dz));
    scene.cameraAngles[kPitch] = toSingle(std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
}

void setLens(Scene& scene, double roll, double fieldOfView)
{
    scene.cameraAngles[kRoll] = toSingle(roll);
    scene.fieldOfView = toSingle(fieldOfView);
}

const Vec3& slotPosition(Scene& scene, int slot) { return scene.objects[slot]->position; }

const Vec3& gatePiece(Scene& scene, int child)
{
    return slotObject<CsgGroup>(scene, 1).children[child]->position;
}

// a (1 - u) + b u + offset, componentwise.
Vec3 blend(const Vec3& a, const Vec3& b, float u, const Vec3& offset)
{
    const double ud = u;
    return Vec3{toSingle(static_cast<double>(a.x) * (1.0 - ud) + static_cast<double>(b.x) * ud + offset.x),
                toSingle(static_cast<double>(a.y) * (1.0 - ud) + static_cast<double>(b.y) * ud + offset.y),
                toSingle(static_cast<double>(a.z) * (1.0 - ud) + static_cast<double>(b.z) * ud + offset.z)};
}

// The finale's quarter circle of radius 500 about the origin, restarted by every window.
void circleShot(int32_t T, Scene& scene, int32_t start, int32_t length)
{
    const float u = windowProgress(T, start, length);
    placeCamera(scene, 500.0 * std::sin(quarterTurn(u)), 0, -500.0 * std::cos(quarterTurn(u)));
    aimAt(scene, Vec3{0, 0, 0});
    setLens(scene, u, 50.0 * u + 60.0);
}

}  // namespace

void scriptCamera(int32_t T, Scene& scene)
{
    if (inWindow(T, 0, 32000)) {
        const float u = windowProgress(T, 0, 32000);
        const double ud = u;
        placeCamera(scene, 40.0 * ud - 40.0, -20.0 - 15.0 * std::sin(quarterTurn(u)), -30.0 - 10.0 * ud);
        aimAt(scene, blend(gatePiece(scene, 0), gatePiece(scene, 1), u, Vec3{15, -10, 0}));
        setLens(scene, ud, 120);
    }
    if (inWindow(T, 32000, 64000)) {
        const float u = windowProgress(T, 32000, 32000);
        const double ud = u;
        placeCamera(scene, 80.0 * std::cos(ud) - 160.0, 30.0 * ud - 30.0, -30.0 - 40.0 * ud);
        aimAt(scene, blend(gatePiece(scene, 3), scene.lights[0]->position, u, Vec3{0, 0, 0}));
        setLens(scene, 0, 90);
    }
    if (inWindow(T, 64000, 92000)) {
        const double u = windowProgress(T, 64000, 28000);
        placeCamera(scene, 5, -50, 110.0 - 110.0 * u);
        aimAt(scene, Vec3{0, -10, 0});
        setLens(scene, u * u * u, 90);
    }
    if (inWindow(T, 92000, 128000)) {
        const float u = windowProgress(T, 92000, 36000);
        const double ud = u;
        placeCamera(scene, 30.0 - 80.0 * ud, -45, -40);
        aimAt(scene, slotPosition(scene, 1));
        setLens(scene, -quarterTurn(u), 120.0 - 50.0 * (ud * ud));
    }
    if (inWindow(T, 128000, 152000)) {
        const double u = windowProgress(T, 128000, 24000);
        placeCamera(scene, -20, -10, 50.0 * u - 100.0);
        aimAt(scene, slotPosition(scene, 8));
        setLens(scene, 0.25 * (u * u), 20.0 * (u * u) + 70.0);
    }
    if (inWindow(T, 152000, 176000)) {
        const double u = windowProgress(T, 152000, 24000);
        placeCamera(scene, 20.0 - 40.0 * u, -20, 75);
        aimAt(scene, slotPosition(scene, 8));
        setLens(scene, 0, 80);
    }
    if (inWindow(T, 176000, 192000)) {
        const double u = windowProgress(T, 176000, 16000);
        placeCamera(scene, 20, -5, 100.0 * u - 50.0);
        aimAt(scene, slotPosition(scene, 10));
        setLens(scene, 0, 80);
    }
    if (inWindow(T, 192000, 256000)) {
        const double u = windowProgress(T, 192000, 64000);
        placeCamera(scene, 20, -20, 20.0 * u);
        aimAt(scene, slotPosition(scene, 8));
        setLens(scene, 0, 140);
    }
    if (inWindow(T, 256000, 272000)) {
        const float u = windowProgress(T, 256000, 16000);
        const double ud = u;
        const double c = std::cos(quarterTurn(u));
        placeCamera(scene, 30.0 * c - 30.0, 45.0 * (ud * ud) - 50.0, -5.0 - 75.0 * c);
        aimAt(scene, slotPosition(scene, 13));
        setLens(scene, -c, 170.0 - 100.0 * ud);
    }
    if (inWindow(T, 272000, 288000)) {
        const float u = windowProgress(T, 272000, 16000);
        const double s = std::sin(quarterTurn(u));
        placeCamera(scene, 30.0 * s - 30.0, -5, 30.0 * s - 5.0);
        aimAt(scene, slotPosition(scene, 13));
        setLens(scene, 0, 50);
    }
    if (inWindow(T, 288000, 320000)) {
        const float u = windowProgress(T, 288000, 32000);
        const double ud = u;
        placeCamera(scene, 128.0 * std::cos(static_cast<double>(1.6534699f) * ud), 12.0 * ud - 40.0,
                    -128.0 * std::sin(quarterTurn(u)));
        aimAt(scene, slotPosition(scene, 16));
        setLens(scene, -static_cast<double>(0.7f) * ud, 120.0 - 60.0 * ud);
    }
    if (inWindow(T, 320000, 352000)) {
        const float u = windowProgress(T, 320000, 32000);
        placeCamera(scene, 20.0 * std::cos(halfTurn(u)), -20, 30.0 * std::sin(halfTurn(u)));
        aimAt(scene, slotPosition(scene, 13));
        setLens(scene, 0.5, 60);
    }
    if (inWindow(T, 352000, 368000)) {
        const float u = windowProgress(T, 352000, 16000);
        placeCamera(scene, 100.0 * static_cast<double>(u) - 75.0, 50.0 * std::sin(quarterTurn(u)) - 55.0, -64);
        aimAt(scene, slotPosition(scene, 20));
        setLens(scene, 0, 50);
    }
    if (inWindow(T, 368000, 384000)) {
        const float u = windowProgress(T, 368000, 16000);
        const double ud = u;
        placeCamera(scene, 100.0 * ud + 25.0, 50.0 * std::cos(quarterTurn(u)) - 55.0, -64);
        aimAt(scene, slotPosition(scene, 21));
        setLens(scene, 0, 80.0 * ud + 50.0);
    }
    if (inWindow(T, 384000, 400000)) {
        const float u = windowProgress(T, 384000, 16000);
        const double ud = u;
        const double c = std::cos(quarterTurn(u));
        placeCamera(scene, 30.0 - 30.0 * c, 45.0 * (ud * ud) - 50.0, -5.0 - 75.0 * c);
        aimAt(scene, slotPosition(scene, 13));
        setLens(scene, c, 140.0 - 80.0 * ud);
    }
    if (inWindow(T, 400000, 416000)) {
        const float u = windowProgress(T, 400000, 16000);
        const double angle = static_cast<double>(1.2566371f) * static_cast<double>(u);  // 2 pi/5 u
        placeCamera(scene, 30.0 * std::cos(angle), -5.0 - 30.0 * std::sin(angle), -5);
        aimAt(scene, slotPosition(scene, 13));
        setLens(scene, 0, 60);
    }
    if (inWindow(T, 416000, 432000)) {
        const double u = windowProgress(T, 416000, 16000);
        placeCamera(scene, 0, -12.0 - 32.0 * (u * u), 256.0 * (u * u) - 256.0);
        aimAt(scene, slotPosition(scene, 20));
        setLens(scene, 0, 90.0 - 40.0 * u);
    }
    if (inWindow(T, 432000, 448000)) {
        // Flies along z into the ring's centre without aiming, spinning and narrowing the view.
        const float u = windowProgress(T, 432000, 16000);
        const double ud = u;
        placeCamera(scene, 0, -44, 256.0 * ((ud + 1.0) * (ud + 1.0)) - 1024.0);
        scene.cameraAngles[kPitch] = 0;
        scene.cameraAngles[kYaw] = 0;
        setLens(scene, 16.0 - 16.0 * std::cos(ud * static_cast<double>(kQuarterPi)), 50.0 - 40.0 * ud);
    }
    if (inWindow(T, 448000, 480000)) {
        const float u = windowProgress(T, 448000, 32000);
        placeCamera(scene, -20.0 * std::cos(halfTurn(u)), -20, 30.0 * std::sin(halfTurn(u)));
        aimAt(scene, slotPosition(scene, 13));
        setLens(scene, -0.5, 60);
    }
    if (inWindow(T, 480000, 512000)) {
        const float u = windowProgress(T, 480000, 32000);
        const double ud = u;
        placeCamera(scene, 100.0 * std::cos(halfTurn(u)), 30.0 * ud - 58.0, -150.0 * std::sin(halfTurn(u)));
        aimAt(scene, Vec3{0, 0, -64});
        setLens(scene, -ud * static_cast<double>(kQuarterPi), 30.0 * ud + 90.0);
    }
    if (inWindow(T, 512000, 576000)) {
        const float u = windowProgress(T, 512000, 64000);
        const double ud = u;
        const double angle = static_cast<double>(kThreePi) * ud;
        placeCamera(scene, 45.0 * std::cos(angle), 60.0 * ud - 65.0, 45.0 * std::sin(angle));
        aimAt(scene, slotPosition(scene, 22));
        setLens(scene, 1, 60);
    }
    if (inWindow(T, 576000, 608000)) {
        const float u = windowProgress(T, 576000, 32000);
        const double angle = static_cast<double>(kTwoPi) * static_cast<double>(u);
        placeCamera(scene, 20.0 * std::sin(angle), -10, -20.0 * std::cos(angle));
        // Aimed at the sinking cluster mirrored below the floor: the camera looks steeply down.
        const Vec3& cluster = slotPosition(scene, 13);
        aimAt(scene, Vec3{cluster.x, -cluster.y, cluster.z});
        setLens(scene, 0, 90);
    }
    if (inWindow(T, 608000, 640000)) {
        const float u = windowProgress(T, 608000, 32000);
        const double ud = u;
        placeCamera(scene, 30.0 - 30.0 * std::sin(quarterTurn(u)), -25, -30.0 - 70.0 * std::cos(quarterTurn(u)));
        aimAt(scene, slotPosition(scene, 23));
        setLens(scene, 0.5 * ud, 90.0 - 40.0 * ud);
    }
    if (inWindow(T, 640000, 656000)) {
        const double u = windowProgress(T, 640000, 16000);
        placeCamera(scene, 20, -2, 80);
        aimAt(scene, slotPosition(scene, 4));
        // The sine of the fast-growing argument shakes the picture anew on every frame.
        setLens(scene, 0.125 * u * std::sin(static_cast<double>(123.78f) * static_cast<double>(T)), 90.0 - 40.0 * u);
    }
    if (inWindow(T, 656000, 672000)) {
        placeCamera(scene, 20, -2, 80);
        aimAt(scene, slotPosition(scene, 4));
        setLens(scene, -0.5, 50);
    }
    // The finale circles; each window restarts the quarter circle, and the last two overlap, so
    // from 808000 on the last one decides.
    if (inWindow(T, 753000, 769000)) circleShot(T, scene, 753000, 16000);
    if (inWindow(T, 769000, 783000)) circleShot(T, scene, 769000, 14000);
    if (inWindow(T, 783000, 799000)) circleShot(T, scene, 783000, 16000);
    if (inWindow(T, 799000, 815000)) circleShot(T, scene, 799000, 16000);
    if (inWindow(T, 808000, 834000)) circleShot(T, scene, 808000, 26000);
}
