/*
 * Fires rays with hand-computed answers at a solid sphere and an inner one, and looks up texels on
 * a textured one. intersect returns the ray parameter t and leaves the point and normal of a hit
 * in the sphere's own fields, so the tests read hitPoint and hitNormal only after the call. The
 * texture tests share a fixture that is built anew for each of them, so overwritten texels or a
 * changed colour do not reach the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "raytrace/sphere.h"

namespace {

void expectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// One ray and its expected hit. t counts in lengths of direction, so point = origin + t *
// direction: from z = -5 with direction 2, t = 2 gives -5 + 2 * 2 = -1.
struct SphereHit {
    const char* what;
    Vec3 origin;
    Vec3 direction;
    float t;
    Vec3 point;
    Vec3 normal;
};

TEST(Sphere, HitsFromOutside)
{
    const SphereHit cases[] = {
        {"unit direction", {0, 0, -5}, {0, 0, 1}, 4, {0, 0, -1}, {0, 0, -1}},
        {"t in units of a longer direction", {0, 0, -5}, {0, 0, 2}, 2, {0, 0, -1}, {0, 0, -1}},
        {"grazing ray, disc = 0", {1, 0, -5}, {0, 0, 1}, 5, {1, 0, 0}, {1, 0, 0}},
    };
    for (const SphereHit& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sphere for each case, so that hit fields left by the case before cannot satisfy
        // the checks.
        Sphere sphere(0, 0, 0, 1);
        EXPECT_EQ(sphere.intersect(c.origin, c.direction), c.t);
        expectVec(sphere.hitPoint, c.point.x, c.point.y, c.point.z);
        expectVec(sphere.hitNormal, c.normal.x, c.normal.y, c.normal.z);
    }
}

TEST(Sphere, ConstructorKeepsTheSquaredRadius)
{
    Sphere sphere(1, 2, 3, 512);
    // 512 * 512 = 262144 is a power of two and exact as a float, so plain equality holds.
    EXPECT_EQ(sphere.radiusSquared, 262144.0f);
    expectVec(sphere.position, 1, 2, 3);
    EXPECT_EQ(sphere.colour, 7);
}

TEST(Sphere, MissesAndInsideRays)
{
    // Same centre and radius for both, so any difference in the answers comes from the type alone.
    Sphere outer(0, 0, 0, 1);
    InnerSphere inner(0, 0, 0, 1);

    // From the centre: the solid sphere is invisible, the inner one shows its far wall.
    EXPECT_EQ(outer.intersect(Vec3{0, 0, 0}, Vec3{0, 0, 1}), -1.0f);
    // The roots from the centre are -1 and 1, and the inner sphere takes the far one. Its normal
    // points inward, back towards the ray's origin.
    EXPECT_EQ(inner.intersect(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 1.0f);
    expectVec(inner.hitPoint, 0, 0, 1);
    expectVec(inner.hitNormal, 0, 0, -1);

    // Pointing away: the inner sphere reports its negative far root unchanged.
    EXPECT_EQ(outer.intersect(Vec3{0, 0, -5}, Vec3{0, 0, -1}), -1.0f);
    // Here z = -5 - t, which meets the sphere at t = -6 and t = -4; the larger is the far root. So
    // -1 is not the only negative result an inner sphere can give.
    EXPECT_EQ(inner.intersect(Vec3{0, 0, -5}, Vec3{0, 0, -1}), -4.0f);

    // Zero direction and a clear miss.
    EXPECT_EQ(outer.intersect(Vec3{0, 0, -5}, Vec3{0, 0, 0}), -1.0f);
    EXPECT_EQ(inner.intersect(Vec3{0, 0, -5}, Vec3{0, 0, 0}), -1.0f);
    // The ray runs at distance 2 from the centre, outside the radius of 1, so there is no real
    // root.
    EXPECT_EQ(outer.intersect(Vec3{2, 0, -5}, Vec3{0, 0, 1}), -1.0f);
    EXPECT_EQ(inner.intersect(Vec3{2, 0, -5}, Vec3{0, 0, 1}), -1.0f);
}

TEST(Sphere, ContainsIsStrict)
{
    Sphere sphere(0, 0, 0, 1);
    InnerSphere inner(0, 0, 0, 1);
    EXPECT_TRUE(sphere.contains(Vec3{0, 0, 0}));
    // Exactly on the surface: distance 1 equals the radius and counts as outside.
    EXPECT_FALSE(sphere.contains(Vec3{0, 1, 0}));
    EXPECT_TRUE(inner.contains(Vec3{0, 0.5f, 0}));
    EXPECT_FALSE(inner.contains(Vec3{1, 0, 0}));
}

class TexturedSphereTest : public ::testing::Test {
protected:
    std::unique_ptr<TexturedSphere> sphere = std::make_unique<TexturedSphere>(0.0f, 1500.0f, 0.0f, 1500.0f);
};

TEST_F(TexturedSphereTest, TexelsAndTheirProperties)
{
    struct Texel {
        float x;
        uint8_t texel;
        uint8_t colour;
        float reflectivity;
        uint8_t brightness;
    };
    // In these rows the colour is the texel's low three bits, 228 % 8 = 4, and the brightness is
    // the texel with its low four bits set, 228 | 15 = 239.
    const Texel cases[] = {
        {0, 228, 4, 0.0f, 239},
        {76, 238, 6, 0.5f, 239},
        {26, 164, 4, 0.0f, 175},
    };
    for (const Texel& c : cases) {
        SCOPED_TRACE(c.x);
        // With z = 0 the row is 0, so the index into texels is the column alone.
        const int column = static_cast<int>(c.x);
        EXPECT_EQ(sphere->texels[column], c.texel);
        const Vec3 p{c.x, -3, 0};
        EXPECT_EQ(sphere->colourAt(p), c.colour);
        EXPECT_EQ(sphere->reflectivityAt(p), c.reflectivity);
        EXPECT_EQ(sphere->brightnessAt(p), c.brightness);
    }
}

TEST_F(TexturedSphereTest, LookUpTruncatesTowardZeroAndWraps)
{
    struct LookUp {
        Vec3 point;
        int row;
        int column;
    };
    // The row comes from z and the column from x; y has no influence. The expected values follow
    // from adding 1024, cutting the fraction and wrapping at 256: x = 259.5 gives 1283 and column
    // 3, z = -504.1 gives 519 and row 7.
    const LookUp cases[] = {
        {{0, 5, 0}, 0, 0},
        {{-1024, -77, -1024}, 0, 0},
        {{76, 0, 0}, 0, 76},
        {{-1025.5f, 0, 0}, 0, 255},  // trunc(-1.5) = -1
        {{-1024.5f, 0, 0}, 0, 0},    // trunc(-0.5) = 0
        {{0, 0, 1.75f}, 1, 0},
        {{256 + 3.5f, 0, -512 + 7.9f}, 7, 3},
    };
    // Mark one texel at a time so that only the right row and column can answer.
    std::fill(std::begin(sphere->texels), std::end(sphere->texels), uint8_t{0});
    for (const LookUp& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.z);
        sphere->texels[c.row * 256 + c.column] = 0xAB;
        EXPECT_EQ(sphere->texelAt(c.point), 0xAB);
        sphere->texels[c.row * 256 + c.column] = 0;
    }
}

TEST_F(TexturedSphereTest, OwnColourAndReflectivityAreNeverReported)
{
    // Both values differ from what texel 0 gives, colour 4 and reflectivity 0, so the checks tell
    // the two sources apart.
    sphere->setColour(1);
    sphere->setReflectivity(0.9f);
    EXPECT_EQ(sphere->colourAt(Vec3{0, 0, 0}), 4);
    EXPECT_EQ(sphere->reflectivityAt(Vec3{0, 0, 0}), 0.0f);
}

}  // namespace
