/*
 * Checks that a RotatedObject answers rays like the segmented ring group it holds, turned about
 * the vertical axis by its angle and shifted by its position. The ray is carried into the group's
 * frame, the group is intersected there, and the hit is carried back. Identity and colour come
 * from the object itself, not from the group's parts.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "compound/csg_group.h"
#include "compound/rotated_object.h"

namespace {

// y grows downwards, so rays starting at y = -50 fall onto the ring.
const Vec3 kDown{0, 1, 0};
// As a float this is not exactly a quarter turn, so its cosine is about -4e-8 and turned hits are
// compared with a tolerance.
constexpr float kQuarterTurn = static_cast<float>(std::numbers::pi / 2);

TEST(RotatedObject, DrawsItsOwnIdBeforeItsGroup)
{
    const int32_t before = objectIdCounter;
    RotatedObject object;
    // One id for the object and 29 for the group with its parts. Differences are used because the
    // counter is shared by all objects created before.
    EXPECT_EQ(objectIdCounter - before, 1 + 29);
    EXPECT_EQ(object.ownId, before + 1);
    EXPECT_EQ(object.group->ownId, before + 2);
    EXPECT_EQ(object.angle, 0.0f);
    EXPECT_EQ(object.colour, 7);
    EXPECT_EQ(object.group->childCount, 4);
}

TEST(RotatedObject, UnturnedItAnswersAsItsGroup)
{
    RotatedObject object;
    CsgGroup ring(0, 0, 0, SegmentedRing);
    const Vec3 origins[] = {{-10, -50, -10}, {10, -50, 10}, {14, -50, 0}, {3, -30, 14}};
    const Vec3 directions[] = {kDown, kDown, kDown, {0.1f, 1, -0.2f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Exact equality holds because an angle of 0 has sine 0 and cosine 1. After a miss only
        // the distance is compared.
        const float t = object.intersect(origins[i], directions[i]);
        EXPECT_EQ(t, ring.intersect(origins[i], directions[i]));
        if (t > 0.0f) {
            EXPECT_EQ(object.hitPoint.x, ring.hitPoint.x);
            EXPECT_EQ(object.hitPoint.z, ring.hitPoint.z);
            EXPECT_EQ(object.hitNormal.y, ring.hitNormal.y);
        }
    }
}

TEST(RotatedObject, QuarterTurnCarriesTheRayIntoTheGroupFrame)
{
    RotatedObject object;
    object.angle = kQuarterTurn;

    // (0, 14) turns to (14, 0): the gap between two quarters.
    EXPECT_EQ(object.intersect(Vec3{0, -50, 14}, kDown), -1.0f);

    // (10, -10) turns to (-10, -10): the top face of RingQuarterA.
    EXPECT_NEAR(object.intersect(Vec3{10, -50, -10}, kDown), 48.0f, 1e-5f);
    // Here (x, z) turns to (z, -x) on the way in; the group's hit at (-10, -10) has to come back
    // as (10, -10).
    EXPECT_EQ(object.group->lastHit, 0);
    EXPECT_NEAR(object.hitPoint.x, 10.0f, 1e-5f);
    EXPECT_NEAR(object.hitPoint.y, -2.0f, 1e-5f);
    EXPECT_NEAR(object.hitPoint.z, -10.0f, 1e-5f);
    EXPECT_NEAR(object.hitNormal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(object.hitNormal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(object.hitNormal.z, 0.0f, 1e-6f);

    // (-10, 10) turns to (10, 10): RingQuarterD.
    EXPECT_NEAR(object.intersect(Vec3{-10, -50, 10}, kDown), 48.0f, 1e-5f);
    EXPECT_EQ(object.group->lastHit, 3);
    EXPECT_NEAR(object.hitPoint.x, -10.0f, 1e-5f);
    EXPECT_NEAR(object.hitPoint.z, 10.0f, 1e-5f);
}

TEST(RotatedObject, PositionShiftsTheTurnedRing)
{
    RotatedObject object;
    object.angle = kQuarterTurn;
    // The position is subtracted before turning: (110, -55, -10) becomes (10, -50, -10), the ray
    // of the test above. Turning first would carry it far off the ring.
    object.position.set(100, -5, 0);
    EXPECT_NEAR(object.intersect(Vec3{110, -55, -10}, kDown), 48.0f, 1e-5f);
    EXPECT_NEAR(object.hitPoint.x, 110.0f, 1e-4f);
    EXPECT_NEAR(object.hitPoint.y, -7.0f, 1e-5f);
    EXPECT_NEAR(object.hitPoint.z, -10.0f, 1e-4f);
}

TEST(RotatedObject, AnswersWithItsOwnIdAndColour)
{
    RotatedObject object;
    object.angle = kQuarterTurn;
    object.setColour(4);
    ASSERT_GT(object.intersect(Vec3{10, -50, -10}, kDown), 0.0f);
    EXPECT_EQ(object.id(), object.ownId);
    EXPECT_TRUE(object.hasId(object.ownId));
    // The group's id is not recognised, so callers have to use the object's own id.
    EXPECT_FALSE(object.hasId(object.group->id()));
    EXPECT_EQ(object.colourAt(object.hitPoint), 4);
    EXPECT_EQ(object.reflectivityAt(object.hitPoint), 0.0f);
    // This point lies 2 units below the top face just hit, yet the object does not report
    // containing it.
    EXPECT_FALSE(object.contains(Vec3{10, 0, -10}));
}

} // namespace
