// The tube scene: capsule pairs glide along the two grooves of the tunnel with a quarter-sine
// ease (first showing); in the second showing one pair drifts out of its groove while every
// piece blinks to colour 4 on the accents of the music.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raytrace/sphere.h"
#include "timeline/beat_table.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

// The scene is the eight slots from the tunnel to this one.
constexpr ObjectSlot kLastPieceSlot = kRightFollowerSlot;

// Ease of a capsule glide: sin(v pi/2) and cos(v pi/2) of a progress value.
double easeSin(float v) { return std::sin(static_cast<double>(v) * static_cast<double>(kHalfPi)); }
double easeCos(float v) { return std::cos(static_cast<double>(v) * static_cast<double>(kHalfPi)); }

SceneObject& capsule(Scene& scene, int slot) { return *scene.objects[slot]; }

// The follower takes the leader's position, offset along z (a capsule is 32 long).
void follow(Scene& scene, int leaderSlot, int followerSlot, float zOffset)
{
    Vec3& follower = capsule(scene, followerSlot).position;
    follower.copy(capsule(scene, leaderSlot).position);
    follower.z = toSingle(static_cast<double>(follower.z) + static_cast<double>(zOffset));
}

void placeCapsule(Scene& scene, int slot, double x, double y, double z)
{
    capsule(scene, slot).position.set(toSingle(x), toSingle(y), toSingle(z));
}

void colourPosts(Scene& scene)
{
    for (int slot = kFarPostSlot; slot <= kRodSlot; ++slot) colourSlot(scene, slot, 6);
}

// Second showing: colours of the scene between accents.
void setBaseColours(Scene& scene)
{
    colourSlot(scene, kTunnelSlot, 8);  // the tunnel shows each child's own colour
    colourPosts(scene);
    for (int slot = kLeftCapsuleSlot; slot <= kRightFollowerSlot; ++slot) colourSlot(scene, slot, 2);
}

// Base colours, then colour 4 on all eight pieces if T falls on one of the block's accents.
template <size_t count>
void colourBlock(int32_t T, Scene& scene, const ColourAccent (&accents)[count])
{
    setBaseColours(scene);
    for (const ColourAccent& accent : accents) {
        if (inWindow(T, accent.start, accent.end)) {
            for (int slot = kTunnelSlot; slot <= kLastPieceSlot; ++slot) colourSlot(scene, slot, 4);
            return;
        }
    }
}

void setUp(Scene& scene)
{
    colourPosts(scene);
    Sphere& light = *scene.lights[1];  // the light script replaces this from the first frame
    light.position.set(0, -20, 0);
    scene.lightIntensity[1] = 3;
    light.radiusSquared = 9;
    placeCapsule(scene, kRightCapsuleSlot, 9, 0, -325);
    placeCapsule(scene, kRightFollowerSlot, 9, 0, -357);
}

void showScene(Scene& scene) { showSlots(scene, kTunnelSlot, kLastPieceSlot); }
void hideScene(Scene& scene, float, int32_t) { hideSlots(scene, kTunnelSlot, kLastPieceSlot); }

// The left pair where the second showing leaves it, out of its groove.
void leftPairAside(Scene& scene)
{
    placeCapsule(scene, kLeftCapsuleSlot, -24, -2, -100);
    follow(scene, kLeftCapsuleSlot, kLeftFollowerSlot, 32);
}

constexpr ScriptWindow kWindows[] = {
    {kScriptSetupStart, 0, [](Scene& scene, float, int32_t) { setUp(scene); }},
    // First showing: the pairs glide in and out of the tunnel in turn.
    {128000, 144000, [](Scene& scene, float v, int32_t) {
         showScene(scene);
         placeCapsule(scene, kLeftCapsuleSlot, -9, 0, 275.0 - 300.0 * easeSin(v));
         follow(scene, kLeftCapsuleSlot, kLeftFollowerSlot, 32);
     }},
    {144000, 160000, [](Scene& scene, float v, int32_t) {
         placeCapsule(scene, kLeftCapsuleSlot, -9, 0, -25);
         placeCapsule(scene, kLeftFollowerSlot, -9, 0, 7);
         placeCapsule(scene, kRightCapsuleSlot, 9, 0, 300.0 * easeSin(v) - 275.0);
         follow(scene, kRightCapsuleSlot, kRightFollowerSlot, -32);
     }},
    {160000, 176000, [](Scene& scene, float v, int32_t) {
         placeCapsule(scene, kLeftCapsuleSlot, -9, 0, 300.0 * easeCos(v) - 325.0);
         follow(scene, kLeftCapsuleSlot, kLeftFollowerSlot, 32);
     }},
    {176000, 192000, [](Scene& scene, float, int32_t) {
         placeCapsule(scene, kRightCapsuleSlot, 9, 0, 25);
         placeCapsule(scene, kRightFollowerSlot, 9, 0, -7);
     }},
    {192000, 208000, [](Scene& scene, float v, int32_t) {
         placeCapsule(scene, kRightCapsuleSlot, 9, 0, 325.0 - 300.0 * easeCos(v));
         follow(scene, kRightCapsuleSlot, kRightFollowerSlot, -32);
     }},
    {192000, 256000, [](Scene& scene, float w, int32_t) {
         placeCapsule(scene, kLeftCapsuleSlot, -9, 0, 300.0 - 600.0 * static_cast<double>(w));
         colourSlot(scene, kLeftCapsuleSlot, 5);
     }},
    {224000, 240000, [](Scene& scene, float v, int32_t) {
         placeCapsule(scene, kRightCapsuleSlot, 9, 0, 300.0 * easeSin(v) - 250.0);
         follow(scene, kRightCapsuleSlot, kRightFollowerSlot, -32);
         follow(scene, kRightCapsuleSlot, kLeftFollowerSlot, -64);  // joins the train as its third capsule
     }},
    {256000, 258000, hideScene},
    // Second showing.
    {640000, 656000, [](Scene& scene, float v, int32_t T) {
         showScene(scene);
         placeCapsule(scene, kLeftCapsuleSlot, -9, 0, 100.0 - 100.0 * static_cast<double>(v));
         follow(scene, kLeftCapsuleSlot, kLeftFollowerSlot, 32);
         colourBlock(T, scene, kColourAccentsA);
     }},
    {656000, 672000, [](Scene& scene, float v, int32_t T) {
         // The sine of elapsed ticks times 17.1 gives a new, nearly random shake every frame.
         const double shake = static_cast<double>(0.1f) *
                              std::sin(static_cast<double>(T - 656000) * static_cast<double>(17.1f));
         placeCapsule(scene, kLeftCapsuleSlot, -9.0 - 15.0 * easeSin(v), shake - 2.0 * static_cast<double>(v),
                      -100.0 * static_cast<double>(v));
         follow(scene, kLeftCapsuleSlot, kLeftFollowerSlot, 32);
         colourBlock(T, scene, kColourAccentsB);
     }},
    {672000, 704000, [](Scene& scene, float, int32_t T) {
         leftPairAside(scene);
         colourBlock(T, scene, kColourAccentsC);
     }},
    {704000, 753000, [](Scene& scene, float, int32_t T) {
         leftPairAside(scene);
         colourBlock(T, scene, kColourAccentsD);
     }},
    {753000, 755000, hideScene},
};

}  // namespace

void scriptTubes(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }

std::span<const ScriptWindow> tubesWindows() { return kWindows; }
