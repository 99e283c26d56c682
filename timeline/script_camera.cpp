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

// Indices into cameraAngles. aimAt leaves kRoll alone, so a shot sets it through setLens.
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
    // Works from the position already stored in the scene, so a shot must call placeCamera first;
    // in the other order the aim would belong to the previous frame's position.
    const Vec3 d = difference(scene.cameraPosition, target);
    const double dx = d.x;
    const double dy = d.y;
    const double dz = d.z;
    scene.cameraAngles[kYaw] = toSingle(std::atan2(-dx, -dz));
    // The square root is never negative, so pitch stays within a quarter turn up or down, while
    // the yaw above covers the full circle.
    scene.cameraAngles[kPitch] = toSingle(std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
}

void setLens(Scene& scene, double roll, double fieldOfView)
{
    scene.cameraAngles[kRoll] = toSingle(roll);
    scene.fieldOfView = toSingle(fieldOfView);
}

// Hands out the live position, so an aim sees a move made in the same frame only if the script
// that makes it has already run. The slot must be filled: the pointer is not checked.
const Vec3& slotPosition(Scene& scene, int slot) { return scene.objects[slot]->position; }

// The child's position as stored; the gate's own position is not added.
const Vec3& gatePiece(Scene& scene, int child)
{
    return slotObject<CsgGroup>(scene, kArchGateSlot).children[child]->position;
}

// a (1 - u) + b u + offset, componentwise.
Vec3 blend(const Vec3& a, const Vec3& b, float u, const Vec3& offset)
{
    const double ud = u;
    // The sums run in double and are rounded once per component. At u = 0 the result is a +
    // offset, at u = 1 it is b + offset.
    return Vec3{toSingle(static_cast<double>(a.x) * (1.0 - ud) + static_cast<double>(b.x) * ud + offset.x),
                toSingle(static_cast<double>(a.y) * (1.0 - ud) + static_cast<double>(b.y) * ud + offset.y),
                toSingle(static_cast<double>(a.z) * (1.0 - ud) + static_cast<double>(b.z) * ud + offset.z)};
}

// The finale's quarter circle of radius 500 about the origin, restarted by every window.
void circleShot(Scene& scene, float u, int32_t)
{
    // Runs from (0, 0, -500) at u = 0 to (500, 0, 0) at u = 1. The last window closes at 834000,
    // but the film ends at script time 831766 (clock 831750 + 16), so its arc is cut short.
    placeCamera(scene, 500.0 * std::sin(quarterTurn(u)), 0, -500.0 * std::cos(quarterTurn(u)));
    aimAt(scene, Vec3{0, 0, 0});
    // The roll goes from 0 to 1 radian while the view widens from 60 to 110.
    setLens(scene, u, 50.0 * u + 60.0);
}

// The shots in film order. Where two windows overlap (the last two circles, from 808000 on), the
// later one decides.
constexpr ScriptWindow kShots[] = {
    {0, 32000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         // From (-40, -20, -30) to (0, -35, -40); the sine makes the climb fast at first and level
         // at the end.
         placeCamera(scene, 40.0 * ud - 40.0, -20.0 - 15.0 * std::sin(quarterTurn(u)), -30.0 - 10.0 * ud);
         aimAt(scene, blend(gatePiece(scene, 0), gatePiece(scene, 1), u, Vec3{15, -10, 0}));
         setLens(scene, ud, 120);
     }},
    {32000, 64000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         // Here u itself is the angle, so the cosine covers one radian, not a quarter turn: x goes
         // from -80 to about -116.8.
         placeCamera(scene, 80.0 * std::cos(ud) - 160.0, 30.0 * ud - 30.0, -30.0 - 40.0 * ud);
         // The aim glides from a gate piece to light 0, which the light script moves during this
         // window, so changing that light's path also changes this shot.
         aimAt(scene, blend(gatePiece(scene, 3), scene.lights[0]->position, u, Vec3{0, 0, 0}));
         setLens(scene, 0, 90);
     }},
    {64000, 92000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         // The 5 units in x keep the camera from ending straight above the target: at u = 1 it is
         // at (5, -50, 0), and the yaw still has a horizontal distance to work with.
         placeCamera(scene, 5, -50, 110.0 - 110.0 * u);
         aimAt(scene, Vec3{0, -10, 0});
         // The cube holds the roll back until late: 0.125 at half time, 1 at the end.
         setLens(scene, u * u * u, 90);
     }},
    {92000, 128000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         placeCamera(scene, 30.0 - 80.0 * ud, -45, -40);
         aimAt(scene, slotPosition(scene, kArchGateSlot));
         // Rolls a quarter turn the negative way; the squared term narrows the view slowly at
         // first, 120 to 107.5 by half time and 70 at the end.
         setLens(scene, -quarterTurn(u), 120.0 - 50.0 * (ud * ud));
     }},
    {128000, 152000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         placeCamera(scene, -20, -10, 50.0 * u - 100.0);
         aimAt(scene, slotPosition(scene, kLeftCapsuleSlot));
         setLens(scene, 0.25 * (u * u), 20.0 * (u * u) + 70.0);
     }},
    {152000, 176000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         placeCamera(scene, 20.0 - 40.0 * u, -20, 75);
         aimAt(scene, slotPosition(scene, kLeftCapsuleSlot));
         setLens(scene, 0, 80);
     }},
    {176000, 192000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         placeCamera(scene, 20, -5, 100.0 * u - 50.0);
         aimAt(scene, slotPosition(scene, kRightCapsuleSlot));
         setLens(scene, 0, 80);
     }},
    {192000, 256000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         placeCamera(scene, 20, -20, 20.0 * u);
         aimAt(scene, slotPosition(scene, kLeftCapsuleSlot));
         setLens(scene, 0, 140);
     }},
    {256000, 272000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         const double c = std::cos(quarterTurn(u));
         // c falls from 1 to 0, taking the camera from (0, -50, -80) to (-30, -5, -5), exactly
         // where the next shot starts. Change both together or the flight jumps at 272000.
         placeCamera(scene, 30.0 * c - 30.0, 45.0 * (ud * ud) - 50.0, -5.0 - 75.0 * c);
         aimAt(scene, slotPosition(scene, kBlobClusterSlot));
         // The roll unwinds from -1 to 0, matching the next shot's level camera; the view cuts
         // from 70 to 50 there.
         setLens(scene, -c, 170.0 - 100.0 * ud);
     }},
    {272000, 288000, [](Scene& scene, float u, int32_t) {
         const double s = std::sin(quarterTurn(u));
         placeCamera(scene, 30.0 * s - 30.0, -5, 30.0 * s - 5.0);
         aimAt(scene, slotPosition(scene, kBlobClusterSlot));
         setLens(scene, 0, 50);
     }},
    {288000, 320000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         // The angle for x ends slightly beyond a quarter turn, so x runs from 128 past 0 to about
         // -10.6, while z uses the exact quarter turn and ends at -128.
         placeCamera(scene, 128.0 * std::cos(static_cast<double>(1.6534699f) * ud), 12.0 * ud - 40.0,
                     -128.0 * std::sin(quarterTurn(u)));
         aimAt(scene, slotPosition(scene, kArchedWallSlot));
         setLens(scene, -static_cast<double>(0.7f) * ud, 120.0 - 60.0 * ud);
     }},
    {320000, 352000, [](Scene& scene, float u, int32_t) {
         // Half an ellipse: x from 20 to -20, z from 0 out to 30 and back. The shot at 448000
         // flies it with x and roll mirrored.
         placeCamera(scene, 20.0 * std::cos(halfTurn(u)), -20, 30.0 * std::sin(halfTurn(u)));
         aimAt(scene, slotPosition(scene, kBlobClusterSlot));
         setLens(scene, 0.5, 60);
     }},
    {352000, 368000, [](Scene& scene, float u, int32_t) {
         // Ends at (25, -5, -64) with the view at 50, which is where the next shot picks up; only
         // the aim changes from the ring to the glider.
         placeCamera(scene, 100.0 * static_cast<double>(u) - 75.0, 50.0 * std::sin(quarterTurn(u)) - 55.0, -64);
         aimAt(scene, slotPosition(scene, kWaterRingSlot));
         setLens(scene, 0, 50);
     }},
    {368000, 384000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         placeCamera(scene, 100.0 * ud + 25.0, 50.0 * std::cos(quarterTurn(u)) - 55.0, -64);
         aimAt(scene, slotPosition(scene, kGliderSlot));
         setLens(scene, 0, 80.0 * ud + 50.0);
     }},
    {384000, 400000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         const double c = std::cos(quarterTurn(u));
         // The path of the 256000 shot with x mirrored. It ends at (30, -5, -5), level and with
         // the view at 60, and the next shot begins with the same values.
         placeCamera(scene, 30.0 - 30.0 * c, 45.0 * (ud * ud) - 50.0, -5.0 - 75.0 * c);
         aimAt(scene, slotPosition(scene, kBlobClusterSlot));
         setLens(scene, c, 140.0 - 80.0 * ud);
     }},
    {400000, 416000, [](Scene& scene, float u, int32_t) {
         const double angle = static_cast<double>(1.2566371f) * static_cast<double>(u);  // 2 pi/5 u
         placeCamera(scene, 30.0 * std::cos(angle), -5.0 - 30.0 * std::sin(angle), -5);
         aimAt(scene, slotPosition(scene, kBlobClusterSlot));
         setLens(scene, 0, 60);
     }},
    {416000, 432000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         placeCamera(scene, 0, -12.0 - 32.0 * (u * u), 256.0 * (u * u) - 256.0);
         aimAt(scene, slotPosition(scene, kWaterRingSlot));
         setLens(scene, 0, 90.0 - 40.0 * u);
     }},
    {432000, 448000, [](Scene& scene, float u, int32_t) {
         // Flies along z into the ring's centre without aiming, spinning and narrowing the view.
         const double ud = u;
         // The square runs from 1 to 4, so z goes from -768 to 0 and gathers speed: at half time
         // it is still at -448.
         placeCamera(scene, 0, -44, 256.0 * ((ud + 1.0) * (ud + 1.0)) - 1024.0);
         // Written on each call, since the previous shot's aim would otherwise stay in these
         // angles.
         scene.cameraAngles[kPitch] = 0;
         scene.cameraAngles[kYaw] = 0;
         // The roll starts at rest and reaches 16 - 16 cos(pi/4), about 4.69 radians, as the view
         // closes from 50 to 10.
         setLens(scene, 16.0 - 16.0 * std::cos(ud * static_cast<double>(kQuarterPi)), 50.0 - 40.0 * ud);
     }},
    {448000, 480000, [](Scene& scene, float u, int32_t) {
         placeCamera(scene, -20.0 * std::cos(halfTurn(u)), -20, 30.0 * std::sin(halfTurn(u)));
         aimAt(scene, slotPosition(scene, kBlobClusterSlot));
         setLens(scene, -0.5, 60);
     }},
    {480000, 512000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         // Half an ellipse from x = 100 to -100, swinging out to z = -150 and back to 0, while y
         // moves from -58 to -28.
         placeCamera(scene, 100.0 * std::cos(halfTurn(u)), 30.0 * ud - 58.0, -150.0 * std::sin(halfTurn(u)));
         aimAt(scene, Vec3{0, 0, -64});
         setLens(scene, -ud * static_cast<double>(kQuarterPi), 30.0 * ud + 90.0);
     }},
    {512000, 576000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         // Three pi make one and a half turns at radius 45, so the shot ends opposite its start,
         // with y going from -65 to -5.
         const double angle = static_cast<double>(kThreePi) * ud;
         placeCamera(scene, 45.0 * std::cos(angle), 60.0 * ud - 65.0, 45.0 * std::sin(angle));
         aimAt(scene, slotPosition(scene, kBottomRingSlot));
         setLens(scene, 1, 60);
     }},
    {576000, 608000, [](Scene& scene, float u, int32_t) {
         const double angle = static_cast<double>(kTwoPi) * static_cast<double>(u);
         placeCamera(scene, 20.0 * std::sin(angle), -10, -20.0 * std::cos(angle));
         // Aimed at the sinking cluster mirrored below the floor: the camera looks steeply down.
         const Vec3& cluster = slotPosition(scene, kBlobClusterSlot);
         // The cluster script moves the cluster's y from -10 to 0 in this window, so the target's
         // y goes from 10 to 0 and the two meet at the end.
         aimAt(scene, Vec3{cluster.x, -cluster.y, cluster.z});
         setLens(scene, 0, 90);
     }},
    {608000, 640000, [](Scene& scene, float u, int32_t) {
         const double ud = u;
         placeCamera(scene, 30.0 - 30.0 * std::sin(quarterTurn(u)), -25, -30.0 - 70.0 * std::cos(quarterTurn(u)));
         aimAt(scene, slotPosition(scene, kMiddleRingSlot));
         setLens(scene, 0.5 * ud, 90.0 - 40.0 * ud);
     }},
    {640000, 656000, [](Scene& scene, float progress, int32_t T) {
         const double u = progress;
         // The camera stands still; motion comes from the roll, whose shake grows from nothing to
         // 0.125 radians either way, and from the view narrowing to 50.
         placeCamera(scene, 20, -2, 80);
         aimAt(scene, slotPosition(scene, kTunnelSlot));
         // The sine of the fast-growing argument shakes the picture anew on every frame.
         setLens(scene, 0.125 * u * std::sin(static_cast<double>(123.78f) * static_cast<double>(T)), 90.0 - 40.0 * u);
     }},
    {656000, 672000, [](Scene& scene, float, int32_t) {
         // Same place and final view as the shot before, but with a fixed roll. No shot follows
         // until 753000, so this picture is held and the aim is no longer refreshed.
         placeCamera(scene, 20, -2, 80);
         aimAt(scene, slotPosition(scene, kTunnelSlot));
         setLens(scene, -0.5, 50);
     }},
    // The finale circles: each window restarts the quarter circle.
    {753000, 769000, circleShot},
    {769000, 783000, circleShot},
    {783000, 799000, circleShot},
    {799000, 815000, circleShot},
    {808000, 834000, circleShot},
};

}  // namespace

// The set-up call has T = -500 + 16 = -484, before the first shot, so it leaves the camera as it
// is. Table order matters where windows overlap, as the later entry must write last.
void scriptCamera(int32_t T, Scene& scene) { runWindows(kShots, T, scene); }
