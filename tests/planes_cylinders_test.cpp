/*
 * Checks the ray tracer's horizontal planes and its Y and Z cylinders with rays whose results can
 * be worked out by hand. A call to intersect returns the distance along the ray and leaves
 * hitPoint and hitNormal in the object, so they are compared straight after the call that set
 * them. The surface look-ups and contains take a point directly and need no ray first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"

namespace {

void expectVec(const Vec3& v, float x, float y, float z)
{
    // These comparisons allow a few units of rounding in the last place, whereas the tests compare
    // distances exactly.
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(PlaneY, HitFromEitherSideWithTheFixedNormal)
{
    PlaneY floor(0, -1);
    EXPECT_EQ(floor.intersect(Vec3{0, -10, 0}, Vec3{0, 1, 0}), 10.0f);
    expectVec(floor.hitPoint, 0, 0, 0);
    expectVec(floor.hitNormal, 0, -1, 0);

    EXPECT_EQ(floor.intersect(Vec3{3, 10, 4}, Vec3{0, -1, 0}), 10.0f);
    expectVec(floor.hitPoint, 3, 0, 4);
    expectVec(floor.hitNormal, 0, -1, 0);

    // No ray is cast here: the constructor alone must set the normal and position.
    PlaneY ceiling(-20, 1);
    expectVec(ceiling.hitNormal, 0, 1, 0);
    expectVec(ceiling.position, 0, -20, 0);
}

TEST(PlaneY, Misses)
{
    // A distance of 0 counts as a miss too, so a ray leaving the surface does not hit it again at
    // its start.
    PlaneY floor(0, -1);
    EXPECT_EQ(floor.intersect(Vec3{0, -10, 0}, Vec3{1, 0, 0}), -1.0f);   // parallel
    EXPECT_EQ(floor.intersect(Vec3{0, -10, 0}, Vec3{0, -1, 0}), -1.0f);  // moving away
    EXPECT_EQ(floor.intersect(Vec3{0, 0, 0}, Vec3{0, 1, 0}), -1.0f);     // starting on it
}

TEST(PlaneY, ContainsTheOpenHalfSpaceBehindTheNormal)
{
    // With normal -1 the inside is y > 0, and with normal 1 it is y below the plane's height; a
    // point on the plane is outside.
    PlaneY floor(0, -1);
    EXPECT_TRUE(floor.contains(Vec3{0, 5, 0}));
    EXPECT_FALSE(floor.contains(Vec3{0, -5, 0}));
    EXPECT_FALSE(floor.contains(Vec3{0, 0, 0}));
    PlaneY upper(10, 1);
    EXPECT_TRUE(upper.contains(Vec3{0, 9, 0}));
    EXPECT_FALSE(upper.contains(Vec3{0, 11, 0}));
}

TEST(CheckerPlaneY, Squares)
{
    CheckerPlaneY checker(0, -1);
    EXPECT_EQ(checker.reflectivityAt(Vec3{}), 0.5f);
    struct Square {
        float x;
        float z;
        uint8_t brightness;
    };
    // Squares are 8 wide and dark where the two square numbers add up to an even number. They
    // round down, not towards zero: -0.5 lies in square -1 and is bright, -8.5 in square -2 and is
    // dark. The height 123 must have no effect.
    const Square cases[] = {
        {0, 0, 0}, {8, 0, 254}, {-0.5f, 0, 254}, {8, 8, 0}, {7.9f, 0, 0}, {0, -8.5f, 0},
    };
    for (const Square& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(checker.brightnessAt(Vec3{c.x, 123, c.z}), c.brightness);
    }
}

TEST(TexturedPlaneY, WaveTableAndLookUp)
{
    auto plane = std::make_unique<TexturedPlaneY>(0.0f, -1);
    EXPECT_EQ(plane->colourAt(Vec3{}), 6);
    EXPECT_EQ(plane->texels[0], 200);
    EXPECT_EQ(plane->brightnessAt(Vec3{0, 50, 0}), 200);
    uint8_t lowest = 255, highest = 0;
    for (uint8_t t : plane->texels) {
        lowest = t < lowest ? t : lowest;
        highest = t > highest ? t : highest;
    }
    EXPECT_EQ(lowest, 150);
    EXPECT_EQ(highest, 249);
    // trunc(p + 512) modulo 256, low bits of the two's complement integer.
    EXPECT_EQ(plane->brightnessAt(Vec3{-512.5f, 0, 0}), plane->texels[0]);
    EXPECT_EQ(plane->brightnessAt(Vec3{-513.5f, 0, 0}), plane->texels[255]);
    // x gives the column and z the row: -507 + 512 = 5 and -510 + 512 = 2. The next line reaches
    // the same texel by wrapping: 261 + 512 = 773, which is 5 modulo 256, and -1022 + 512 = -510,
    // which is 2.
    EXPECT_EQ(plane->brightnessAt(Vec3{-507, 0, -510}), plane->texels[2 * 256 + 5]);
    EXPECT_EQ(plane->brightnessAt(Vec3{5 + 256, 0, 2 - 1024}), plane->texels[2 * 256 + 5]);
}

TEST(CylinderY, HitsAndMisses)
{
    CylinderY pillar(0, 0, 1);
    EXPECT_EQ(pillar.radiusSquared, 1.0f);
    EXPECT_EQ(pillar.intersect(Vec3{0, 5, -5}, Vec3{0, 0, 1}), 4.0f);
    expectVec(pillar.hitPoint, 0, 5, -1);
    expectVec(pillar.hitNormal, 0, 0, -1);

    // This direction has no x or z part, so the quadratic's leading term is 0 and must not be
    // divided by.
    EXPECT_EQ(pillar.intersect(Vec3{0, 5, -5}, Vec3{0, 1, 0}), -1.0f);  // along the axis
    EXPECT_EQ(pillar.intersect(Vec3{3, 0, -5}, Vec3{0, 0, 1}), -1.0f);  // beside it
    // From inside, the nearer root is returned as it is: a miss for every caller.
    EXPECT_EQ(pillar.intersect(Vec3{0, 0, 0.5f}, Vec3{0, 0, 1}), -1.5f);

    // The arguments are x, z and radius. Height is ignored: (11, 21) is 1 + 1 = 2 from the axis
    // squared, below 4, while (12, 20) gives exactly 4 and is outside.
    CylinderY offAxis(10, 20, 2);
    expectVec(offAxis.position, 10, 0, 20);
    EXPECT_TRUE(offAxis.contains(Vec3{11, -100, 21}));
    EXPECT_FALSE(offAxis.contains(Vec3{12, 0, 20}));  // on the surface
}

TEST(CylinderZ, HitsAndMisses)
{
    // Radius 2 also shows that the normal is scaled to length 1: the hit lies at x = -2, but the
    // normal is -1.
    CylinderZ tube(0, 0, 2);
    EXPECT_EQ(tube.radiusSquared, 4.0f);
    EXPECT_EQ(tube.intersect(Vec3{-5, 0, 7}, Vec3{1, 0, 0}), 3.0f);
    expectVec(tube.hitPoint, -2, 0, 7);
    expectVec(tube.hitNormal, -1, 0, 0);
    EXPECT_EQ(tube.intersect(Vec3{-5, 0, 7}, Vec3{0, 0, 1}), -1.0f);

    // Here the arguments are x, y and radius, and z is the ignored coordinate.
    CylinderZ offAxis(3, -4, 1);
    expectVec(offAxis.position, 3, -4, 0);
    EXPECT_TRUE(offAxis.contains(Vec3{3.5f, -4, 99}));
    EXPECT_FALSE(offAxis.contains(Vec3{3, -3, 0}));
    EXPECT_FALSE(offAxis.contains(Vec3{3.5f, 0, 0}));
}

}  // namespace
