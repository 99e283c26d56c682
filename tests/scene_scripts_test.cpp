/*
 * Plays the film to chosen script times and checks what the scripts have done by then to the
 * scene's objects: position, colour, size, angle and whether a slot is active. Most tests call
 * playTo(T) and then read objects through slot(n), cast to the type that slot holds. Within a test
 * T never goes down, since one scene is carried from check to check. Many checks come in pairs,
 * one unit before a change and right on it, to pin the exact boundary. Two tests call
 * updateTimeline or scriptCluster directly instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "raytrace/sphere.h"
#include "tests/film_fixture.h"
#include "timeline/scripts.h"

namespace {

using SceneScripts = FilmTest;

bool isActive(const std::vector<int>& slots, int slot)
{
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// With the default tolerance of 0, EXPECT_NEAR demands equal values; a tolerance is given only
// where the expected number is rounded or a limit is merely approached.
void expectAt(const Vec3& p, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

// ---- Opening ----

TEST_F(SceneScripts, OpeningSetUpSinksThePostsAndParksTheRest)
{
    const CsgGroup& gate = static_cast<CsgGroup&>(slot(1));
    EXPECT_EQ(gate.children[0]->position.y, 40.0f);
    EXPECT_EQ(gate.children[1]->position.y, 40.0f);
    // y grows downwards: the posts at 40 lie below their resting height of 11.875, and the other
    // pieces are parked much deeper at 240.
    for (int k = 2; k <= 6; ++k) EXPECT_EQ(gate.children[k]->position.y, 240.0f) << "child " << k;
    const Sphere& backdrop = static_cast<Sphere&>(slot(2));
    expectAt(backdrop.position, -500, -200, 800);
    EXPECT_EQ(backdrop.radiusSquared, 96096.0f);
    EXPECT_EQ(backdrop.colour, 2);
}

// Runs without the fixture, so it builds and releases its own scene. The checks are EXPECT_, not
// ASSERT_, so that a failure still reaches scene.release().
TEST(OpeningSetUp, ActsOnlyFromMinusAMillion)
{
    Scene scene;
    setupScene(scene);
    const CsgGroup& gate = *static_cast<CsgGroup*>(scene.objects[1]);
    // updateTimeline takes a clock, not T, so the offset is subtracted to land on T = -1000001.
    // One unit before the set-up acts, the sphere still has its built radiusSquared of 1 and the
    // post its built height.
    updateTimeline(scene, -1000001 - kScriptTimeOffset);
    EXPECT_EQ(static_cast<Sphere*>(scene.objects[2])->radiusSquared, 1.0f);
    EXPECT_EQ(gate.children[0]->position.y, 11.875f);
    updateTimeline(scene, -1000000 - kScriptTimeOffset);
    EXPECT_EQ(static_cast<Sphere*>(scene.objects[2])->radiusSquared, 96096.0f);
    EXPECT_EQ(gate.children[0]->position.y, 40.0f);
    scene.release();
}

// One check of one gate child at time T. An empty optional means that the value is not looked at
// in that row.
struct GatePieceCase {
    int32_t T;
    int child;
    std::optional<float> y;      // exact
    std::optional<int> colour;
};

// Rows must stay in order of T, as the test plays one scene straight through them. Pairs bracket a
// change: child 0 goes from colour 4 to 3 between 5025 and 5026, and from 2 to 1 between 7076 and
// 7077. Child 4 jumps from its parking place at 240 to -53.125 at 64000 and is 50 lower, at
// -3.125, by 70000, when child 5 still waits at -53.125.
const GatePieceCase kGate[] = {
    {3999, 0, std::nullopt, 1},  // still rising (about 26.88), in the post's built colour
    {4000, 0, 11.875f, 4},
    {5025, 0, std::nullopt, 4},
    {5026, 0, std::nullopt, 3},
    {6052, 0, std::nullopt, 2},
    {7076, 0, std::nullopt, 2},
    {7077, 0, std::nullopt, 1},
    {63999, 4, 240.0f, std::nullopt},
    {64000, 4, -53.125f, std::nullopt},
    {70000, 4, -3.125f, 4},
    {70000, 5, -53.125f, std::nullopt},
    {70000, 0, 11.875f, 4},
    {106153, 3, std::nullopt, 2},
    {106154, 3, std::nullopt, 1},
    {127999, 0, 11.875f, 1},
    {127999, 3, 11.875f, 1},
    {127999, 4, -3.125f, 1},
    {127999, 5, -3.125f, 1},
    {127999, 6, -15.0f, 1},
};

TEST_F(SceneScripts, OpeningPostsRiseSnapAndFade)
{
    const CsgGroup& gate = static_cast<CsgGroup&>(slot(1));
    for (const GatePieceCase& expected : kGate) {
        playTo(expected.T);
        const SceneObject& piece = *gate.children[expected.child];
        SCOPED_TRACE(::testing::Message() << "T = " << expected.T << ", child " << expected.child);
        if (expected.y) {
            EXPECT_EQ(piece.position.y, *expected.y);
        }
        if (expected.colour) {
            EXPECT_EQ(piece.colour, *expected.colour);
        }
        // The 3999 row leaves y empty because the height in mid-rise is a computed fraction, so it
        // is compared here with a tolerance instead.
        if (expected.T == 3999) {
            EXPECT_NEAR(piece.position.y, 26.878f, 0.001f);
        }
    }
}

// ---- Tubes ----

TEST_F(SceneScripts, TubesSetUp)
{
    for (int s : {5, 6, 7}) EXPECT_EQ(slot(s).colour, 6) << "slot " << s;
    expectAt(slot(10).position, 9, 0, -325);
    expectAt(slot(11).position, 9, 0, -357);
}

// Partners stay 32 apart in z at every time checked: 275 and 307, -25 and 7, 112.868 and 80.868.
// At 239999 three capsules form one train with the same spacing, at 50, 18 and -14.
TEST_F(SceneScripts, TubesCapsulesGlideInPairs)
{
    playTo(128000);
    expectAt(slot(8).position, -9, 0, 275);
    expectAt(slot(9).position, -9, 0, 307);
    playTo(160000);  // the cosine glide starts at 1
    expectAt(slot(8).position, -9, 0, -25);
    expectAt(slot(9).position, -9, 0, 7);
    playTo(200000);  // the second glide of slot 10 and the crossing of slot 8 in one frame
    expectAt(slot(10).position, 9, 0, 112.868f, 0.001f);
    expectAt(slot(11).position, 9, 0, 80.868f, 0.001f);
    expectAt(slot(8).position, -9, 0, 225);
    EXPECT_EQ(slot(8).colour, 5);
    playTo(239999);  // slot 9 has joined the train behind slot 11
    expectAt(slot(10).position, 9, 0, 50, 0.001f);
    expectAt(slot(11).position, 9, 0, 18, 0.001f);
    expectAt(slot(9).position, 9, 0, -14, 0.001f);
    playTo(672000);  // the pair rests beside its groove
    expectAt(slot(8).position, -24, -2, -100);
    expectAt(slot(9).position, -24, -2, -68);
}

TEST_F(SceneScripts, TubesAccentsBlinkEverythingToColourFour)
{
    // Colours outside the accents, indexed by slot - 4: slot 4 has 8, slots 5 to 7 have 6, and
    // slots 8 to 11 have 2.
    const int base[] = {8, 6, 6, 6, 2, 2, 2, 2};  // slots 4 to 11
    struct AccentCase {
        int32_t T;
        bool accent;
    };
    // The first element names AccentCase so that the list's type can be deduced; bare braces alone
    // would not compile here.
    for (const AccentCase& c : {AccentCase{648000, true}, {650000, false}, {655500, true}, {656500, false},
                                {671999, true}, {672000, false}, {689999, true}, {690000, false},
                                {752999, true}}) {
        playTo(c.T);
        for (int s = 4; s <= 11; ++s) {
            EXPECT_EQ(slot(s).colour, c.accent ? 4 : base[s - 4]) << "T = " << c.T << ", slot " << s;
        }
    }
}

// ---- Blob cluster ----

TEST_F(SceneScripts, ClusterAnimatesFromScriptTimeAndCollapsesInItsLastShowing)
{
    BlobCluster& cluster = static_cast<BlobCluster&>(slot(13));
    // A second cluster outside the scene that gets only animate(T). Whatever differs from it in
    // the scene's cluster was added by the script.
    BlobCluster reference;

    playTo(255999);
    EXPECT_FALSE(isActive(activeSlots(), 13));
    expectAt(cluster.centres[1], 0, 0, 0);

    playTo(256000);
    reference.animate(256000);
    EXPECT_EQ(cluster.phase, reference.phase);
    for (int i = 0; i < 8; ++i) expectAt(cluster.centres[i], reference.centres[i].x, reference.centres[i].y, reference.centres[i].z);

    // The factor f falls from 1 here to 0 at 608000, and the height is -10 f: -10 at 576000, -5 at
    // 592000 and about -0.0003 at 607999.
    playTo(576000);  // f = 1: nothing flattened yet
    reference.animate(576000);
    for (int i = 0; i < 8; ++i) expectAt(cluster.centres[i], reference.centres[i].x, reference.centres[i].y, reference.centres[i].z);
    EXPECT_EQ(cluster.position.y, -10.0f);
    EXPECT_EQ(cluster.colour, 4);
    EXPECT_EQ(slot(12).colour, 4);

    playTo(607999);  // flattened to almost nothing, resting on the floor
    reference.animate(607999);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cluster.centres[i].x, reference.centres[i].x);
        // At 607999 f is 1/32000, so a ball up to 4 units from the middle height ends within
        // 4/32000 of it; 1e-6 is left for rounding. x and z must stay exactly as animate gave
        // them.
        EXPECT_NEAR(cluster.centres[i].y, 0.0f, 4.0f / 32000 + 1e-6f);
        EXPECT_EQ(cluster.centres[i].z, reference.centres[i].z);
    }
    EXPECT_NEAR(cluster.position.y, 0.0f, 0.001f);
}

// The sinking must not depend on there being balls. Halfway through the collapse f = (608000 -
// 592000) / 32000 = 0.5, which puts the cluster at -10 * 0.5 = -5.
TEST_F(SceneScripts, ClusterWithoutBallsStillSinks)
{
    BlobCluster& cluster = static_cast<BlobCluster&>(slot(13));
    cluster.ballCount = 0;
    scriptCluster(592000, scene);
    EXPECT_EQ(cluster.position.y, -5.0f);
}

// ---- Water ----

TEST_F(SceneScripts, WaterSetUpStandsUntilTheFirstShowing)
{
    playTo(287999);
    expectAt(slot(16).position, 0, 0, -64);
    expectAt(slot(17).position, 0, 0, 0);
    expectAt(slot(18).position, 0, 0, -128);
    expectAt(slot(19).position, 0, 0, 0);
    expectAt(slot(20).position, 0, -44, 0);
    EXPECT_EQ(slot(17).colour, 1);
    EXPECT_EQ(slot(17).reflectivity, 0.5f);
    for (int s : {18, 19}) EXPECT_EQ(slot(s).colour, 2);
    for (int s : {16, 20}) EXPECT_EQ(slot(s).colour, 7);
    EXPECT_EQ(slot(21).colour, 6);
}

TEST_F(SceneScripts, WaterBobsAndTheSmallSphereGlides)
{
    playTo(288000);
    EXPECT_NEAR(slot(17).position.y, std::sin(288000.0 / 1500.0) - 2.0, 1e-4);
    EXPECT_FALSE(isActive(activeSlots(), 21));

    playTo(303999);
    const float before = slot(17).position.y;
    playTo(304000);  // the surface follows T itself, across the window boundary
    // One unit of T moves the sine by at most 1/1500, about 0.0007, so 0.001 passes a continuous
    // motion but catches a restart at the window boundary.
    EXPECT_NEAR(slot(17).position.y, before, 0.001f);
    EXPECT_TRUE(isActive(activeSlots(), 21));
    expectAt(slot(21).position, 0, -38, 0);

    playTo(319999);
    expectAt(slot(21).position, 0, -22, -128, 0.01f);
    // The surface is sin(T / 1500) - 2 and so stays between -3 and -1. The 16 samples span 15000 /
    // 1500 = 10 radians, more than a whole wave.
    for (int32_t T = 320000; T < 336000; T += 1000) {
        playTo(T);
        EXPECT_GE(slot(17).position.y, -3.0f);
        EXPECT_LE(slot(17).position.y, -1.0f);
    }
}

// Each of these objects ends 24 units lower than its set-up position, with x and z kept; slot 20,
// for example, goes from -44 to -20.
TEST_F(SceneScripts, WaterLastShowingSinks)
{
    playTo(495999);
    expectAt(slot(16).position, 0, 24, -64, 0.01f);
    EXPECT_EQ(slot(17).colour, 4);
    playTo(511999);
    expectAt(slot(18).position, 0, 24, -128, 0.01f);
    expectAt(slot(19).position, 0, 24, 0, 0.01f);
    expectAt(slot(20).position, 0, -20, 0, 0.01f);
}

// ---- Ring stack ----

TEST_F(SceneScripts, RingsFallOneAfterAnotherThenTurn)
{
    // The return type is spelled out to keep the reference; a deduced one would drop it and try to
    // copy the object.
    const auto ring = [this](int s) -> RotatedObject& { return static_cast<RotatedObject&>(slot(s)); };
    EXPECT_EQ(ring(22).colour, 4);
    EXPECT_EQ(ring(23).colour, 2);
    EXPECT_EQ(ring(24).colour, 1);

    playTo(512000);
    expectAt(ring(22).position, 0, -104, 0);
    expectAt(ring(23).position, 0, -1114, 0);
    expectAt(ring(24).position, 0, -1124, 0);
    playTo(525000);
    expectAt(ring(22).position, 0, -4, 0);
    expectAt(ring(23).position, 0, -114, 0);
    EXPECT_EQ(ring(22).angle, 0.0f);
    // This is pi / 8, held by the middle ring alone; at 608000 all three angles are 0 again before
    // the turning.
    EXPECT_EQ(ring(23).angle, 0.39269909f);
    EXPECT_EQ(ring(24).angle, 0.0f);
    playTo(558000);
    expectAt(ring(23).position, 0, -14, 0);
    expectAt(ring(24).position, 0, -24, 0);

    playTo(608000);
    for (int s : {22, 23, 24}) EXPECT_EQ(ring(s).angle, 0.0f) << "slot " << s;
    playTo(639999);
    EXPECT_NEAR(ring(22).angle, 3 * M_PI, 0.001);
    EXPECT_NEAR(ring(23).angle, 2 * M_PI, 0.001);
    EXPECT_NEAR(ring(24).angle, M_PI, 0.001);
}

// ---- Finale ----

TEST_F(SceneScripts, FinaleShowsItsObjectsOnceAndKeepsThem)
{
    playTo(752999);
    for (int s = 28; s <= 31; ++s) EXPECT_FALSE(isActive(activeSlots(), s)) << "slot " << s;
    EXPECT_EQ(slot(30).colour, 7);
    playTo(753000);
    for (int s = 28; s <= 31; ++s) EXPECT_TRUE(isActive(activeSlots(), s)) << "slot " << s;
    EXPECT_EQ(slot(29).colour, 7);
    EXPECT_EQ(slot(30).colour, 1);
    EXPECT_EQ(slot(31).colour, 2);
}

}  // namespace
