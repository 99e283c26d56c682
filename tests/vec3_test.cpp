/*
 * Checks vector arithmetic and the defaults of a scene object with small hand-worked cases.
 * Rotations and reflections go through expectNear, which allows 1e-6 per component. Results that
 * must be exact are compared with plain equality or byte by byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

namespace {

// The float nearest to pi/2 is slightly off, so its cosine is about -4e-8 rather than 0, which the
// quarter turns need a tolerance for.
constexpr float kHalfPi = static_cast<float>(std::numbers::pi / 2);

void expectNear(const Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(Vec3, QuarterTurnsFollowTheAxisConvention)
{
    Vec3 forward{0, 0, 1};
    forward.rotateY(kHalfPi);
    expectNear(forward, 1, 0, 0);

    Vec3 up{0, 0, 1};
    up.rotateX(kHalfPi);
    expectNear(up, 0, -1, 0);

    Vec3 right{1, 0, 0};
    right.rotateZ(kHalfPi);
    expectNear(right, 0, 1, 0);
}

TEST(Vec3, RotationByZeroKeepsTheBits)
{
    const Vec3 original{0.1f, -3.7f, 1e-20f};
    Vec3 v = original;
    v.rotateX(0.0f);
    v.rotateY(0.0f);
    v.rotateZ(0.0f);
    // A byte comparison fails on a change in the last bit, even in the 1e-20 that a tolerance of
    // 1e-6 could not tell from zero.
    EXPECT_EQ(std::memcmp(&v, &original, sizeof v), 0);
}

TEST(Vec3, Reflect)
{
    const Vec3 n{0, -1, 0};
    Vec3 r;
    r.reflect(Vec3{0, 1, 0}, n);
    expectNear(r, 0, -1, 0);
    // The dot product with n is -1, so d - 2(d.n)n gives (1, 1 - 2, 0).
    r.reflect(Vec3{1, 1, 0}, n);
    expectNear(r, 1, -1, 0);
    r.reflect(Vec3{1, 0, 2}, n);
    expectNear(r, 1, 0, 2);
}

TEST(Vec3, LengthDotAndSetLength)
{
    EXPECT_EQ((Vec3{3, 4, 0}).length(), 5.0f);
    EXPECT_EQ((Vec3{1, 2, 3}).dot(Vec3{4, 5, 6}), 32.0f);
    Vec3 v{0, 0, 5};
    v.setLength(2);
    EXPECT_EQ(v.z, 2.0f);
    EXPECT_EQ(v.x, 0.0f);
}

TEST(Vec3, PointAlongRoundsOnce)
{
    // o + t d with the product kept in double: 1 + 3 * (1/3 as float) rounds once.
    const float third = 1.0f / 3.0f;
    const Vec3 p = pointAlong(Vec3{1, 0, 0}, 3.0f, Vec3{third, 0, 0});
    EXPECT_EQ(p.x, static_cast<float>(1.0 + 3.0 * double(third)));
}

TEST(SceneObjectBase, DefaultsAndEnabledFlag)
{
    SceneObject first;
    SceneObject second;
    EXPECT_EQ(second.id(), first.id() + 1);
    EXPECT_FALSE(first.hasId(0));
    EXPECT_EQ(first.intersect(Vec3{}, Vec3{0, 0, 1}), -1.0f);
    EXPECT_FALSE(first.contains(Vec3{}));
    EXPECT_EQ(first.brightnessAt(Vec3{}), 255);
    EXPECT_EQ(first.colourAt(Vec3{}), 7);
    EXPECT_EQ(first.reflectivityAt(Vec3{}), 0.0f);
    first.setColour(9);
    EXPECT_EQ(first.colourAt(Vec3{}), 9);
    // 256 is non-zero but its low eight bits are zero, and the object is expected to be off.
    first.setEnabled(256);
    EXPECT_FALSE(first.isEnabled());
    first.setEnabled(1);
    EXPECT_TRUE(first.isEnabled());
}

}  // namespace
