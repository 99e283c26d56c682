/*
 * Checks the groups that the CsgGroup constructor builds for each kind. A table pins their child
 * counts, ids, colours and bounds, and further tests pin the positions of nested pieces. Rays are
 * then sent at single kinds, with the expected distance and lastHit worked out from the
 * dimensions. Ids come from one shared counter, so the order in which a constructor creates its
 * children is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/sphere.h"

namespace {

const Vec3 kAlongZ{0, 0, 1};
// y grows downwards in these scenes, so a smaller y is higher up.
const Vec3 kDown{0, 1, 0};
const Vec3 kUp{0, -1, 0};

// Checks that every object of the tree drew its id in pre-order from `expected`; returns the
// id after the last one.
int32_t expectPreOrderIds(CsgGroup& group, int32_t expected)
{
    EXPECT_EQ(group.ownId, expected);
    ++expected;
    for (int i = 0; i < group.childCount; ++i) {
        if (auto* nested = dynamic_cast<CsgGroup*>(group.children[i])) {
            // A nested group uses up ids for its whole subtree, so the next sibling has to go on
            // from the value returned here.
            expected = expectPreOrderIds(*nested, expected);
        } else {
            EXPECT_EQ(group.children[i]->ownId, expected) << "child " << i << " of kind group " << group.ownId;
            ++expected;
        }
    }
    return expected;
}

// idsDrawn counts the group itself and everything nested in it, while childCount covers its direct
// children.
struct KindCase {
    int32_t kind;
    int childCount;
    int idsDrawn;
    uint8_t colour;
    float reflectivity;
    float boundRadiusSquared;
};

class CsgKinds : public testing::TestWithParam<KindCase> {};

TEST_P(CsgKinds, BuildsItsChildrenInIndexOrder)
{
    const KindCase& c = GetParam();
    const int32_t before = objectIdCounter;
    CsgGroup group(1, 2, 3, c.kind);
    EXPECT_EQ(objectIdCounter - before, c.idsDrawn);
    EXPECT_EQ(group.childCount, c.childCount);
    EXPECT_EQ(group.colour, c.colour);
    EXPECT_EQ(group.reflectivity, c.reflectivity);
    EXPECT_EQ(group.boundRadiusSquared, c.boundRadiusSquared);
    EXPECT_EQ(group.lastHit, -1);
    EXPECT_EQ(group.position.z, 3.0f);
    if (c.kind != SphereCap) {  // its own order is checked below
        // The counter holds the last id given out. The group therefore has before + 1, and the
        // walk must end one past the counter if no object outside the tree drew an id.
        EXPECT_EQ(expectPreOrderIds(group, before + 1), objectIdCounter + 1);
    }
    for (int i = 0; i < group.childCount; ++i) {
        for (int j = 0; j < group.clipCounts[i]; ++j) {
            // A child must not clip itself, and an index of childCount or more would name a slot
            // without a child.
            EXPECT_NE(group.clipLists[i][j], i);
            EXPECT_LT(group.clipLists[i][j], group.childCount);
        }
    }
}

// The sums follow the nesting: ArchGate is itself, four posts of 7 ids, two lintels of 8 and a
// block of 8, which makes 53. SegmentedRing is 1 + 4 * 7 = 29. The last row is a kind without
// children, which keeps a bound of 0.
INSTANTIATE_TEST_SUITE_P(Table, CsgKinds, testing::Values(
    KindCase{ArchGate, 7, 1 + 4 * 7 + 2 * 8 + 8, 8, 0.0f, 1257.8125f},
    KindCase{SphereCap, 2, 3, 2, 0.5f, 2500.0f},
    KindCase{Tunnel, 8, 9, 8, 255.0f, 14400.0f},
    KindCase{Capsule, 3, 1 + 3 + 3 + 4, 2, 0.0f, 299.0f},
    KindCase{ArchRamp, 6, 7, 7, 0.0f, 3072.0f},
    KindCase{Ring, 4, 5, 7, 0.0f, 1089.0f},
    KindCase{SegmentedRing, 4, 29, 2, 0.0f, 289.0f},
    KindCase{GatePost, 6, 7, 1, 0.0f, 242.578125f},
    KindCase{ArchedLintel, 7, 8, 1, 0.0f, 186.328125f},
    KindCase{ArchedBlock, 7, 8, 1, 0.0f, 732.8125f},
    KindCase{CapsuleEndFront, 2, 3, 2, 0.0f, 64.0f},
    KindCase{CapsuleEndBack, 2, 3, 2, 0.0f, 64.0f},
    KindCase{CapsuleBody, 3, 4, 2, 0.0f, 144.0f},
    KindCase{RingQuarterA, 6, 7, 7, 0.0f, 114.0f},
    KindCase{RingQuarterB, 6, 7, 7, 0.0f, 114.0f},
    KindCase{RingQuarterC, 6, 7, 7, 0.0f, 114.0f},
    KindCase{RingQuarterD, 6, 7, 7, 0.0f, 114.0f},
    KindCase{7, 0, 1, 7, 0.0f, 0.0f}));

// The pieces the scene scripts reach by index.
TEST(CsgKinds, NestedPiecesSitWhereTheScriptsExpectThem)
{
    CsgGroup gate(0, 0, 0, ArchGate);
    // Indices 0 to 3 are the posts, in pairs at x = -15 and 15. 4 and 5 are the lintels over those
    // pairs, and 6 is the block on top.
    const float gateX[] = {-15, -15, 15, 15, -15, 15, 0};
    const float gateY[] = {11.875f, 11.875f, 11.875f, 11.875f, -3.125f, -3.125f, -15};
    const float gateZ[] = {7.5f, -7.5f, 7.5f, -7.5f, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(dynamic_cast<CsgGroup*>(gate.children[i]), nullptr);
        EXPECT_EQ(gate.children[i]->position.x, gateX[i]);
        EXPECT_EQ(gate.children[i]->position.y, gateY[i]);
        EXPECT_EQ(gate.children[i]->position.z, gateZ[i]);
    }

    CsgGroup capsule(0, 0, 0, Capsule);
    EXPECT_EQ(capsule.children[0]->position.z, 12.0f);
    EXPECT_EQ(capsule.children[1]->position.z, -12.0f);
    EXPECT_EQ(capsule.children[2]->position.z, 0.0f);

    CsgGroup ring(0, 0, 0, SegmentedRing);
    // The lowest bit of the index chooses the side in x and the next bit the side in z, so quarter
    // 2 lies at (-9, 9).
    const float quarterX[] = {-9, 9, -9, 9};
    const float quarterZ[] = {-9, -9, 9, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ring.children[i]->position.x, quarterX[i]);
        EXPECT_EQ(ring.children[i]->position.z, quarterZ[i]);
    }

    CsgGroup tunnel(0, 0, 0, Tunnel);
    EXPECT_NE(dynamic_cast<PlaneY*>(tunnel.children[0]), nullptr);
    EXPECT_EQ(tunnel.children[1]->colour, 0);
    EXPECT_EQ(tunnel.children[2]->colour, 0);
    EXPECT_EQ(tunnel.children[3]->colour, 1);
    EXPECT_EQ(tunnel.children[3]->reflectivity, 0.5f);
}

TEST(CsgKinds, SphereCapMakesItsPlaneBeforeItsSphere)
{
    CsgGroup cap(0, 0, 0, SphereCap);
    ASSERT_NE(dynamic_cast<Sphere*>(cap.children[0]), nullptr);
    ASSERT_NE(dynamic_cast<PlaneY*>(cap.children[1]), nullptr);
    EXPECT_EQ(cap.children[1]->ownId, cap.ownId + 1);
    EXPECT_EQ(cap.children[0]->ownId, cap.ownId + 2);
    // The centre is 86.603 above the plane. With a radius of 100 the sphere reaches 100 - 86.603 =
    // 13.397 below it and cuts it in a circle of squared radius 10000 - 7500 = 2500, the bound in
    // the table. The root is taken in double and then narrowed, since the comparison is exact.
    EXPECT_EQ(cap.children[0]->position.y, static_cast<float>(-std::sqrt(7500.0)));

    EXPECT_EQ(cap.intersect(Vec3{0, -50, 0}, kDown), 50.0f) << "the disc in the floor plane";
    EXPECT_NEAR(cap.intersect(Vec3{0, 50, 0}, kUp), 50.0f - 13.397f, 1e-3f) << "the bulge below it";
    EXPECT_EQ(cap.colourAt(cap.hitPoint), 2);
    EXPECT_EQ(cap.reflectivityAt(cap.hitPoint), 0.5f);
}

TEST(CsgKinds, GatePostFaceAndItsEdge)
{
    CsgGroup post(0, 0, 0, GatePost);
    EXPECT_EQ(post.intersect(Vec3{0, 0, -100}, kAlongZ), 96.25f);
    EXPECT_EQ(post.hitNormal.x, 0.0f);
    EXPECT_EQ(post.hitNormal.y, 0.0f);
    EXPECT_EQ(post.hitNormal.z, -1.0f);
    EXPECT_EQ(post.lastHit, 0);
    // x = 8 is still within the bounding sphere, whose radius is about 15.6, so it is the clipping
    // of the faces that makes this ray miss.
    EXPECT_EQ(post.intersect(Vec3{8, 0, -100}, kAlongZ), -1.0f) << "beside the post";
}

TEST(CsgKinds, ArchGateShowsItsPiecesAndItsArches)
{
    CsgGroup gate(0, 0, 0, ArchGate);
    // The front face of post 1 answers with its own colour and the id of that face.
    EXPECT_EQ(gate.intersect(Vec3{-15, 10, -100}, kAlongZ), 88.75f);
    // Post 1 stands at z = -7.5 and its face 3.75 in front of that, at -11.25, hence 100 - 11.25 =
    // 88.75.
    EXPECT_EQ(gate.lastHit, 1);
    auto* post = static_cast<CsgGroup*>(gate.children[1]);
    EXPECT_EQ(gate.id(), post->children[0]->ownId);
    EXPECT_EQ(gate.colourAt(gate.hitPoint), 1);
    // id() goes down to the innermost hit child, but the colour comes from the first group that
    // has one of its own. The gate's 8 defers to the post, and the post's 1, now 5, ends the
    // search.
    post->setColour(5);
    EXPECT_EQ(gate.colourAt(gate.hitPoint), 5);

    // Under the block, between the pairs of posts, there is nothing.
    EXPECT_EQ(gate.intersect(Vec3{0, 10, -100}, kAlongZ), -1.0f);
    // Straight up the middle the ray meets the roof of the block's channel.
    EXPECT_EQ(gate.intersect(Vec3{0, 20, 0}, kUp), 32.5f);
    EXPECT_EQ(gate.lastHit, 6);
    EXPECT_NEAR(gate.hitPoint.y, -12.5f, 1e-5f);
    // The normal points down, back towards the ray.
    EXPECT_NEAR(gate.hitNormal.y, 1.0f, 1e-6f);
    // Up through the gap of a pair, the lintel's channel roof (radius 3.75 above y = -1.25).
    EXPECT_EQ(gate.intersect(Vec3{-15, 20, 0}, kUp), 25.0f);
    EXPECT_EQ(gate.lastHit, 4);
}

TEST(CsgKinds, TunnelFloorAndGroove)
{
    CsgGroup tunnel(0, 0, 0, Tunnel);
    EXPECT_EQ(tunnel.intersect(Vec3{0, -20, 0}, kDown), 20.0f);
    EXPECT_EQ(tunnel.lastHit, 0);

    EXPECT_EQ(tunnel.intersect(Vec3{9, -20, 0}, kDown), 26.0f) << "through the floor's cut into the groove";
    EXPECT_EQ(tunnel.lastHit, 2);
    EXPECT_EQ(tunnel.hitPoint.y, 6.0f);
    EXPECT_EQ(tunnel.colourAt(tunnel.hitPoint), 0);

    // The vault is the inside of a cylinder with its axis at y = 10 and a radius of 40, so its top
    // is at y = -30, 10 above the origin of the ray.
    EXPECT_EQ(tunnel.intersect(Vec3{0, -20, 0}, kUp), 10.0f) << "the vault overhead";
    EXPECT_EQ(tunnel.lastHit, 3);
    EXPECT_EQ(tunnel.colourAt(tunnel.hitPoint), 1);
    EXPECT_EQ(tunnel.reflectivityAt(tunnel.hitPoint), 0.5f);
}

TEST(CsgKinds, CapsuleBackTip)
{
    CsgGroup capsule(0, 0, 0, Capsule);
    // The end piece sits at z = -12 and its tip reaches 4 further, to -16. The front end mirrors
    // this, so both tips are 84 away from a start at 100.
    EXPECT_EQ(capsule.intersect(Vec3{0, 0, -100}, kAlongZ), 84.0f);
    EXPECT_EQ(capsule.lastHit, 1);
    EXPECT_EQ(capsule.hitPoint.z, -16.0f);
    EXPECT_EQ(capsule.intersect(Vec3{0, -100, 0}, kDown), 94.0f) << "the body's side";
    EXPECT_EQ(capsule.lastHit, 2);
    EXPECT_EQ(capsule.intersect(Vec3{0, 0, 100}, Vec3{0, 0, -1}), 84.0f) << "the front tip";
    EXPECT_EQ(capsule.lastHit, 0);
}

TEST(CsgKinds, RingFaceAndHole)
{
    CsgGroup ring(0, 0, 0, Ring);
    EXPECT_EQ(ring.intersect(Vec3{14, 0, -100}, kAlongZ), 97.0f);
    EXPECT_EQ(ring.lastHit, 0);
    EXPECT_EQ(ring.intersect(Vec3{10, 0, -100}, kAlongZ), -1.0f) << "through the hole";
    // 17 is past the rim's radius of 16 but well inside the bounding radius of 33, so the ray does
    // get as far as the children.
    EXPECT_EQ(ring.intersect(Vec3{17, 0, -100}, kAlongZ), -1.0f) << "outside the rim";
}

TEST(CsgKinds, ArchRampWallArchAndBoundingSphere)
{
    CsgGroup ramp(0, 0, 0, ArchRamp);
    EXPECT_EQ(ramp.intersect(Vec3{-100, -18, 0}, Vec3{1, 0, 0}), 96.0f) << "the wall's side below its top";
    EXPECT_EQ(ramp.lastHit, 1);
    EXPECT_EQ(ramp.intersect(Vec3{-100, -5, 0}, Vec3{1, 0, 0}), -1.0f) << "through the arch";
    // The ray passes the centre at a squared distance of 5 * 5 + 60 * 60 = 3625, more than the
    // bound of 3072, so no child is asked.
    EXPECT_EQ(ramp.intersect(Vec3{-100, -5, 60}, Vec3{1, 0, 0}), -1.0f) << "wall end outside the sphere";
    EXPECT_NEAR(ramp.intersect(Vec3{0, -50, 0}, kDown), 30.0f, 1e-4f) << "the sloping top at z = 0";
    EXPECT_EQ(ramp.lastHit, 3);
}

// A curved child's normal reaches the group exactly as the same primitive alone reports it, also
// where the group normalises it only for the child it picks.
TEST(CsgKinds, PickedCurvedChildGivesItsOwnUnitNormal)
{
    struct Case {
        int32_t kind;
        Vec3 origin;
        Vec3 direction;
        // Points at one of the locals below and owns nothing.
        SceneObject* alone;  // the picked child's twin, in the group's frame
        int picked;
    };
    InnerCylinderZ vault(0.0f, 10.0f, 40.0f);
    CylinderZ rim(0.0f, 0.0f, 16.0f);
    Sphere tip(0.0f, 0.0f, -2.0f, 6.0f);
    const Case cases[] = {
        {Tunnel, Vec3{3, -20, 5}, Vec3{0.3f, -1, 0.2f}, &vault, 3},
        {Ring, Vec3{30, 1, 0.5f}, Vec3{-1, 0.05f, 0.01f}, &rim, 2},
        {CapsuleEndFront, Vec3{1, 2, 30}, Vec3{0.01f, -0.02f, -1}, &tip, 0},
    };
    for (const Case& c : cases) {
        // The group stands at the origin, so its frame is the world's and the twin can be given
        // the same ray.
        CsgGroup group(0, 0, 0, c.kind);
        const float t = group.intersect(c.origin, c.direction);
        ASSERT_GT(t, 0.0f) << c.kind;
        EXPECT_EQ(group.lastHit, c.picked) << c.kind;
        // This call also fills the twin's hitNormal, which is read next. The distances must match
        // exactly, although the directions are not of unit length.
        EXPECT_EQ(c.alone->intersect(c.origin, c.direction), t) << c.kind;
        const Vec3 n = c.alone->hitNormal;
        EXPECT_NEAR(n.length(), 1.0f, 1e-6f) << c.kind;
        // Both copies are checked: the one the group reports and the one left in the picked child.
        for (const Vec3& seen : {group.hitNormal, group.children[c.picked]->hitNormal}) {
            EXPECT_EQ(seen.x, n.x) << c.kind;
            EXPECT_EQ(seen.y, n.y) << c.kind;
            EXPECT_EQ(seen.z, n.z) << c.kind;
        }
    }
}

struct QuarterRay {
    float x;
    float z;
    int quarter;  // -1: the ray passes through
};

class SegmentedRingRays : public testing::TestWithParam<QuarterRay> {};

TEST_P(SegmentedRingRays, DownwardRayMeetsTheTopFaceOfItsQuarter)
{
    const QuarterRay& c = GetParam();
    CsgGroup ring(0, 0, 0, SegmentedRing);
    const float t = ring.intersect(Vec3{c.x, -50, c.z}, kDown);
    if (c.quarter < 0) {
        EXPECT_EQ(t, -1.0f);
        return;
    }
    // The top face is at y = -2, which is 48 below the start at -50.
    EXPECT_EQ(t, 48.0f);
    EXPECT_EQ(ring.lastHit, c.quarter);
    EXPECT_EQ(ring.hitPoint.x, c.x);
    EXPECT_EQ(ring.hitPoint.y, -2.0f);
    EXPECT_EQ(ring.hitPoint.z, c.z);
    EXPECT_EQ(ring.hitNormal.y, -1.0f);
    auto* quarter = static_cast<CsgGroup*>(ring.children[c.quarter]);
    // The top face is child 0 in each quarter, and the ring's id must reach down to it through the
    // quarter.
    EXPECT_EQ(ring.id(), quarter->children[0]->ownId);
    EXPECT_EQ(ring.colourAt(ring.hitPoint), 2);
}

// The rays that pass through cover the gaps between quarters, such as (14, 0), the hole at (-5,
// -5) and the outside at (-12, -12). The last has a squared distance of 288, just under the bound
// of 289, so it is the clipping that rejects it.
INSTANTIATE_TEST_SUITE_P(Table, SegmentedRingRays, testing::Values(
    QuarterRay{-10, -10, 0}, QuarterRay{10, -10, 1}, QuarterRay{-10, 10, 2}, QuarterRay{10, 10, 3},
    QuarterRay{-14, -2.5f, 0}, QuarterRay{2.5f, 14, 3},
    QuarterRay{14, 0, -1}, QuarterRay{0, -14, -1}, QuarterRay{-14, 1.5f, -1},
    QuarterRay{-5, -5, -1}, QuarterRay{-12, -12, -1}));

} // namespace
