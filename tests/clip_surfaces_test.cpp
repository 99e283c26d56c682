/*
 * Checks the planes and inner cylinders used as clip surfaces. intersect returns the ray parameter
 * of a hit, or -1 for a miss, and leaves the details in the surface's hitPoint and hitNormal, so
 * these are read right after the call that set them. contains tells which side of the surface a
 * point is on, and a point exactly on the surface does not count as contained.
 */
#include <gtest/gtest.h>

#include "compound/clip_surfaces.h"

namespace {

// Compares component by component. A tolerance of 0 demands identical values.
void expectVec(const Vec3& v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(PlaneX, HitOnlyAheadAndNotWhenParallel)
{
    PlaneX plane(4.0f, 1);
    EXPECT_EQ(plane.intersect(Vec3{0, 0, 0}, Vec3{1, 0, 0}), 4.0f);
    expectVec(plane.hitPoint, 4, 0, 0);
    EXPECT_EQ(plane.intersect(Vec3{0, 0, 0}, Vec3{-1, 0, 0}), -1.0f);
    EXPECT_EQ(plane.intersect(Vec3{0, 0, 0}, Vec3{0, 1, 0}), -1.0f);
    // The parameter would be 0 here, so hits must be strictly positive.
    EXPECT_EQ(plane.intersect(Vec3{4, 0, 0}, Vec3{1, 0, 0}), -1.0f) << "a ray starting on the plane misses";
}

TEST(PlaneX, SameNormalFromEitherSide)
{
    PlaneX plane(4.0f, 1);
    ASSERT_GT(plane.intersect(Vec3{0, 0, 0}, Vec3{1, 0, 0}), 0.0f);
    expectVec(plane.hitNormal, 1, 0, 0);
    // From x = 9 the ray meets the plane from the other side, yet the normal is not turned to face
    // it.
    ASSERT_GT(plane.intersect(Vec3{9, 0, 0}, Vec3{-1, 0, 0}), 0.0f);
    expectVec(plane.hitNormal, 1, 0, 0);
}

TEST(PlaneX, ContainsTheOpenSideBehindTheNormal)
{
    PlaneX plusSide(4.0f, 1);
    EXPECT_FALSE(plusSide.contains(Vec3{4, 0, 0}));
    EXPECT_TRUE(plusSide.contains(Vec3{3.9f, 0, 0}));
    EXPECT_FALSE(plusSide.contains(Vec3{4.1f, 0, 0}));
    // The sign gives the normal's direction and the contained side is the opposite one: x < 4 for
    // the plane at 4 with sign 1, x > -4 for this one.
    PlaneX minusSide(-4.0f, -1);
    EXPECT_TRUE(minusSide.contains(Vec3{-3.9f, 0, 0}));
    EXPECT_FALSE(minusSide.contains(Vec3{-4.1f, 0, 0}));
}

TEST(PlaneZ, HitAndHalfSpace)
{
    PlaneZ plane(-3.0f, -1);
    // The normal is already set by the constructor, before a ray has been tested.
    expectVec(plane.hitNormal, 0, 0, -1);
    // The result counts direction lengths, not distance: z has to go from -10 to -3, and 7 / 2 is
    // 3.5.
    EXPECT_EQ(plane.intersect(Vec3{1, 2, -10}, Vec3{0, 0, 2}), 3.5f);
    expectVec(plane.hitPoint, 1, 2, -3);
    EXPECT_EQ(plane.intersect(Vec3{1, 2, -10}, Vec3{1, 0, 0}), -1.0f);
    EXPECT_TRUE(plane.contains(Vec3{0, 0, -2.9f}));
    EXPECT_FALSE(plane.contains(Vec3{0, 0, -3}));
    EXPECT_FALSE(plane.contains(Vec3{0, 0, -3.1f}));
}

TEST(Plane, SlopedPlaneThroughAPoint)
{
    Plane plane(Vec3{0, -20, 0}, Vec3{0, -8, -1});
    EXPECT_NEAR(plane.normal.length(), 1.0f, 1e-6f);
    // The given normal has length sqrt(65) and is scaled to 1. The offset is the dot product of
    // the point with the scaled normal, about 19.85 here.
    EXPECT_FLOAT_EQ(plane.offset, -20.0f * plane.normal.y);
    expectVec(plane.hitNormal, plane.normal.x, plane.normal.y, plane.normal.z, 0.0f);

    EXPECT_NEAR(plane.intersect(Vec3{0, 0, 0}, Vec3{0, -1, 0}), 20.0f, 1e-4f);
    EXPECT_NEAR(plane.hitPoint.y, -20.0f, 1e-4f);
    EXPECT_EQ(plane.intersect(Vec3{0, 0, 0}, Vec3{1, 0, 0}), -1.0f) << "parallel";
    EXPECT_EQ(plane.intersect(Vec3{0, -30, 0}, Vec3{0, -1, 0}), -1.0f) << "behind";
    EXPECT_TRUE(plane.contains(Vec3{0, 0, 0}));
    // Containment compares the dot product with the offset: the origin gives 0, below 19.85, while
    // y = -30 gives about 29.8.
    EXPECT_FALSE(plane.contains(Vec3{0, -30, 0}));
}

TEST(InnerCylinderZ, SeenFromInsideItReportsTheFarWall)
{
    InnerCylinderZ tube(0.0f, 0.0f, 2.0f);
    EXPECT_EQ(tube.radiusSquared, 4.0f);

    EXPECT_EQ(tube.intersect(Vec3{0, 0, 0}, Vec3{1, 0, 0}), 2.0f);
    expectVec(tube.hitPoint, 2, 0, 0);
    expectVec(tube.hitNormal, -1, 0, 0);

    // The ray crosses the wall at 8 and at 12. The larger crossing is taken, and the normal there
    // points back to the axis.
    EXPECT_EQ(tube.intersect(Vec3{-10, 0, 0}, Vec3{1, 0, 0}), 12.0f) << "the far wall, not the near one at 8";
    expectVec(tube.hitNormal, -1, 0, 0);

    // Both crossings, at -12 and -8, lie behind the start.
    EXPECT_EQ(tube.intersect(Vec3{10, 0, 0}, Vec3{1, 0, 0}), -1.0f);
    EXPECT_EQ(tube.intersect(Vec3{0, 0, 0}, Vec3{0, 0, 1}), -1.0f) << "parallel to the axis";
    EXPECT_EQ(tube.intersect(Vec3{0, 5, 0}, Vec3{1, 0, 0}), -1.0f) << "passes beside the tube";
}

TEST(InnerCylinderZ, ContainsOnlyWhatLiesOutsideTheTube)
{
    InnerCylinderZ tube(0.0f, 0.0f, 2.0f);
    // The z of 5 plays no part. The point is exactly on the wall, which does not count as outside.
    EXPECT_FALSE(tube.contains(Vec3{2, 0, 5}));
    EXPECT_TRUE(tube.contains(Vec3{2.1f, 0, 5}));
    EXPECT_FALSE(tube.contains(Vec3{0, 0, 0}));
}

// The x and y tubes use the other pairs of components across their axes.
TEST(InnerCylinders, AxesAlongXAndY)
{
    // Unlike InnerCylinderZ, this constructor takes the squared radius, so 9 means a radius of 3.
    // The 100 lies along the axis and has no effect on the hit at x = -7.
    InnerCylinderX alongX(Vec3{100, 1, 2}, 9.0f);
    EXPECT_EQ(alongX.intersect(Vec3{-7, 1, 2}, Vec3{0, 1, 0}), 3.0f);
    expectVec(alongX.hitPoint, -7, 4, 2);
    expectVec(alongX.hitNormal, 0, -1, 0);
    EXPECT_EQ(alongX.intersect(Vec3{-7, 1, 2}, Vec3{1, 0, 0}), -1.0f);
    // At z = 5.5 the point is 3.5 from the axis, beyond the radius of 3, and at 4.5 it is 2.5
    // away.
    EXPECT_TRUE(alongX.contains(Vec3{0, 1, 5.5f}));
    EXPECT_FALSE(alongX.contains(Vec3{0, 1, 4.5f}));

    InnerCylinderY alongY(Vec3{1, 100, 2}, 9.0f);
    EXPECT_EQ(alongY.intersect(Vec3{1, -7, 2}, Vec3{0, 0, -1}), 3.0f);
    expectVec(alongY.hitPoint, 1, -7, -1);
    expectVec(alongY.hitNormal, 0, 0, 1);
    EXPECT_EQ(alongY.intersect(Vec3{1, -7, 2}, Vec3{0, 1, 0}), -1.0f);
    EXPECT_TRUE(alongY.contains(Vec3{4.5f, 0, 2}));
    EXPECT_FALSE(alongY.contains(Vec3{3.5f, 0, 2}));
}

TEST(ClipSurfaces, KeepTheBaseDefaults)
{
    // Ids come from a global counter that advances with each constructed object, so the test
    // compares with its current value. Constructing another object between these lines would shift
    // the expected ids.
    const int32_t before = objectIdCounter;
    PlaneX plane(1.0f, 1);
    InnerCylinderZ tube(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(plane.id(), before + 1);
    EXPECT_EQ(tube.id(), before + 2);
    EXPECT_EQ(tube.colourAt(Vec3{}), 7);
    EXPECT_EQ(tube.reflectivityAt(Vec3{}), 0.0f);
    EXPECT_EQ(tube.brightnessAt(Vec3{}), 255);
    EXPECT_TRUE(tube.isEnabled());
}

} // namespace
