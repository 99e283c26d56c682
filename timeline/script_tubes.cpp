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

constexpr int kTunnelSlot = 4;
constexpr int kLastPieceSlot = 11;  // slots 4 to 11 make up the scene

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

// Second showing: colours of the scene between accents.
void setBaseColours(Scene& scene)
{
    colourSlot(scene, kTunnelSlot, 8);  // the tunnel shows each child's own colour
    for (int slot = 5; slot <= 7; ++slot) colourSlot(scene, slot, 6);
    for (int slot = 8; slot <= 11; ++slot) colourSlot(scene, slot, 2);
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

}  // namespace

void scriptTubes(int32_t T, Scene& scene)
{
    if (inWindow(T, -1000000, 0)) {
        for (int slot = 5; slot <= 7; ++slot) colourSlot(scene, slot, 6);
        Sphere& light = *scene.lights[1];  // the light script replaces this from the first frame
        light.position.set(0, -20, 0);
        scene.lightIntensity[1] = 3;
        light.radiusSquared = 9;
        placeCapsule(scene, 10, 9, 0, -325);
        placeCapsule(scene, 11, 9, 0, -357);
    }

    // First showing.
    if (inWindow(T, 128000, 144000)) {
        showSlots(scene, kTunnelSlot, kLastPieceSlot);
        const float v = windowProgress(T, 128000, 16000);
        placeCapsule(scene, 8, -9, 0, 275.0 - 300.0 * easeSin(v));
        follow(scene, 8, 9, 32);
    }
    if (inWindow(T, 144000, 160000)) {
        placeCapsule(scene, 8, -9, 0, -25);
        placeCapsule(scene, 9, -9, 0, 7);
        const float v = windowProgress(T, 144000, 16000);
        placeCapsule(scene, 10, 9, 0, 300.0 * easeSin(v) - 275.0);
        follow(scene, 10, 11, -32);
    }
    if (inWindow(T, 160000, 176000)) {
        const float v = windowProgress(T, 160000, 16000);
        placeCapsule(scene, 8, -9, 0, 300.0 * easeCos(v) - 325.0);
        follow(scene, 8, 9, 32);
    }
    if (inWindow(T, 176000, 192000)) {
        placeCapsule(scene, 10, 9, 0, 25);
        placeCapsule(scene, 11, 9, 0, -7);
    }
    if (inWindow(T, 192000, 208000)) {
        const float v = windowProgress(T, 192000, 16000);
        placeCapsule(scene, 10, 9, 0, 325.0 - 300.0 * easeCos(v));
        follow(scene, 10, 11, -32);
    }
    if (inWindow(T, 192000, 256000)) {
        const float w = windowProgress(T, 192000, 64000);
        placeCapsule(scene, 8, -9, 0, 300.0 - 600.0 * static_cast<double>(w));
        colourSlot(scene, 8, 5);
    }
    if (inWindow(T, 224000, 240000)) {
        const float v = windowProgress(T, 224000, 16000);
        placeCapsule(scene, 10, 9, 0, 300.0 * easeSin(v) - 250.0);
        follow(scene, 10, 11, -32);
        follow(scene, 10, 9, -64);  // slot 9 joins the train as its third capsule
    }
    if (inWindow(T, 256000, 258000)) hideSlots(scene, kTunnelSlot, kLastPieceSlot);

    // Second showing.
    if (inWindow(T, 640000, 656000)) {
        showSlots(scene, kTunnelSlot, kLastPieceSlot);
        const float v = windowProgress(T, 640000, 16000);
        placeCapsule(scene, 8, -9, 0, 100.0 - 100.0 * static_cast<double>(v));
        follow(scene, 8, 9, 32);
        colourBlock(T, scene, kColourAccentsA);
    }
    if (inWindow(T, 656000, 672000)) {
        const float v = windowProgress(T, 656000, 16000);
        // The sine of elapsed ticks times 17.1 gives a new, nearly random shake every frame.
        const double shake = static_cast<double>(0.1f) *
                             std::sin(static_cast<double>(T - 656000) * static_cast<double>(17.1f));
        placeCapsule(scene, 8, -9.0 - 15.0 * easeSin(v), shake - 2.0 * static_cast<double>(v),
                     -100.0 * static_cast<double>(v));
        follow(scene, 8, 9, 32);
        colourBlock(T, scene, kColourAccentsB);
    }
    if (inWindow(T, 672000, 704000)) {
        placeCapsule(scene, 8, -24, -2, -100);
        follow(scene, 8, 9, 32);
        colourBlock(T, scene, kColourAccentsC);
    }
    if (inWindow(T, 704000, 753000)) {
        placeCapsule(scene, 8, -24, -2, -100);
        follow(scene, 8, 9, 32);
        colourBlock(T, scene, kColourAccentsD);
    }
    if (inWindow(T, 753000, 755000)) hideSlots(scene, kTunnelSlot, kLastPieceSlot);
}
