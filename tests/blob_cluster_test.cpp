#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "compound/blob_cluster.h"

namespace {

const Vec3 kAlongZ{0, 0, 1};

Vec3 offsetFrom(const Vec3& base, float x, float y, float z)
{
    return Vec3{base.x + x, base.y + y, base.z + z};
}

TEST(BlobCluster, ConstructionDefaults)
{
    const int32_t before = objectIdCounter;
    BlobCluster blob;
    EXPECT_EQ(objectIdCounter - before, 1);
    EXPECT_EQ(blob.position.y, -10.0f);
    EXPECT_EQ(blob.colour, 4);
    EXPECT_EQ(blob.reflectivity, 0.0f);
    EXPECT_EQ(blob.ballCount, 8);
    EXPECT_EQ(blob.phase, 0.0f);
    EXPECT_EQ(blob.centres[7].x, 0.0f);
}

TEST(BlobCluster, AnimateAtTimeZero)
{
    BlobCluster blob;
    blob.animate(0);
    EXPECT_EQ(blob.phase, 0.0f);
    EXPECT_EQ(blob.centres[0].x, 0.0f);
    EXPECT_EQ(blob.centres[0].y, 0.0f);
    EXPECT_EQ(blob.centres[0].z, 0.0f);
    EXPECT_NEAR(blob.centres[1].x, 3.8147f, 1e-4f);
    EXPECT_NEAR(blob.centres[1].y, 0.1001f, 1e-4f);
    EXPECT_NEAR(blob.centres[1].z, -3.9386f, 1e-4f);
}

TEST(BlobCluster, AnimateKeepsTheBallsInTheirCube)
{
    BlobCluster blob;
    for (int32_t time = 0; time < 400000; time += 12345) {
        blob.animate(time);
        EXPECT_EQ(blob.phase, static_cast<float>(double(time) * double(0.001f)));
        for (int i = 0; i < blob.ballCount; ++i) {
            EXPECT_LE(std::abs(blob.centres[i].x), 4.0f);
            EXPECT_LE(std::abs(blob.centres[i].y), 4.0f);
            EXPECT_LE(std::abs(blob.centres[i].z), 4.0f);
        }
    }
    EXPECT_EQ(blob.centres[8].x, 0.0f) << "centres past ballCount stay untouched";
}

// All eight balls on the position: entry at 16, exit at 24, samples every 0.25; the fifth ball of
// the sample at 16.75 pushes the field past the threshold.
TEST(BlobCluster, EightBallsInOneSpot)
{
    BlobCluster blob;
    EXPECT_EQ(blob.intersect(offsetFrom(blob.position, 0, 0, -20), kAlongZ), 16.75f);
    EXPECT_EQ(blob.hitPoint.x, blob.position.x);
    EXPECT_EQ(blob.hitPoint.y, blob.position.y);
    EXPECT_EQ(blob.hitPoint.z, -3.25f);
    EXPECT_EQ(blob.hitNormal.x, 0.0f);
    EXPECT_EQ(blob.hitNormal.y, 0.0f);
    EXPECT_EQ(blob.hitNormal.z, -1.0f);
}

TEST(BlobCluster, OneBallShowsAsASphereOfRadiusTwo)
{
    BlobCluster blob;
    blob.ballCount = 1;
    blob.centres[0].set(1, 2, 3);
    const Vec3 centre = offsetFrom(blob.position, 1, 2, 3);
    // Samples from the entry at 16 every 0.25; at 18 (radius 2) the field is exactly 144, which
    // does not pass the threshold yet.
    EXPECT_EQ(blob.intersect(offsetFrom(centre, 0, 0, -20), kAlongZ), 18.25f);
    EXPECT_NEAR(blob.hitNormal.z, -1.0f, 1e-6f);
}

TEST(BlobCluster, Misses)
{
    BlobCluster blob;
    EXPECT_EQ(blob.intersect(offsetFrom(blob.position, 12.2f, 0, -20), kAlongZ), -1.0f) << "outside the bound";
    EXPECT_EQ(blob.intersect(offsetFrom(blob.position, 0, 0, 20), kAlongZ), -1.0f) << "bound behind the ray";
    EXPECT_EQ(blob.intersect(offsetFrom(blob.position, 5, 0, -20), kAlongZ), -1.0f) << "no ball met";
    EXPECT_EQ(blob.intersect(offsetFrom(blob.position, 0, 0, -1), kAlongZ), -1.0f) << "origin inside every ball";
    EXPECT_EQ(blob.intersect(blob.position, Vec3{}), -1.0f) << "zero direction";
}

// A sample exactly on a ball centre adds to the field but has no outward direction. A far ball
// stretches the bracket to 16..144, so the second sample, t = 20, lies on the ball at z = 0.
TEST(BlobCluster, SampleOnABallCentreAddsNoNormal)
{
    BlobCluster blob;
    blob.ballCount = 3;
    blob.centres[0].set(0, 0, 2);
    blob.centres[1].set(0, 0, 0);
    blob.centres[2].set(0, 0, 120);
    const Vec3 origin = offsetFrom(blob.position, 0, 0, -20);
    EXPECT_EQ(blob.intersect(origin, kAlongZ), 20.0f);
    EXPECT_EQ(blob.hitNormal.x, 0.0f);
    EXPECT_EQ(blob.hitNormal.y, 0.0f);
    EXPECT_EQ(blob.hitNormal.z, -1.0f) << "ball 0's share alone";

    // With that sample the only contribution there is no direction at all; nothing turns NaN.
    blob.centres[0].set(0, 0, 120);
    blob.ballCount = 2;
    EXPECT_EQ(blob.intersect(origin, kAlongZ), 20.0f);
    EXPECT_TRUE(std::isfinite(blob.hitNormal.x) && std::isfinite(blob.hitNormal.y) && std::isfinite(blob.hitNormal.z));
}

// The march as plainly written: every ball at every step, the normal gathered on the way. The
// cluster's own march skips balls, steps and whole rays it can prove add nothing; it must give
// these bits.
float plainMarch(const BlobCluster& blob, const Vec3& o, const Vec3& d, Vec3& point, Vec3& normal)
{
    const Vec3 local = difference(o, blob.position);
    const float a = d.dot(d);
    const float b = local.dot(d);
    if (a == 0.0f) return -1.0f;
    const float disc = static_cast<float>(double(b) * double(b) - double(a) * (double(local.dot(local)) - 147.0));
    if (disc <= 0.0f || (std::sqrt(double(disc)) - double(b)) / double(a) <= 0.0) return -1.0f;
    int marchBalls[kMaxBlobBalls];
    Vec3 toBalls[kMaxBlobBalls];
    int count = 0;
    float tNear = 999.0f, tFar = 0.0f;
    bool haveNearest = false, haveFarthest = false;
    for (int i = 0; i < blob.ballCount; ++i) {
        const Vec3 toBall = difference(local, blob.centres[i]);
        const float bi = toBall.dot(d);
        const float discI = static_cast<float>(double(bi) * double(bi) - double(a) * (double(toBall.dot(toBall)) - 16.0));
        if (discI < 0.0f) continue;
        const float s = static_cast<float>(std::sqrt(double(discI)));
        const float tn = static_cast<float>((-double(bi) - double(s)) / double(a));
        if (tn > 0.0f) {
            marchBalls[count] = i;
            toBalls[count++] = toBall;
            if (tn < tNear) {
                tNear = tn;
                haveNearest = true;
            }
        }
        const float tf = static_cast<float>((double(s) - double(bi)) / double(a));
        if (tf > 0.0f && tf > tFar) {
            tFar = tf;
            haveFarthest = true;
        }
    }
    if (!haveNearest || !haveFarthest) return -1.0f;
    normal.set(0, 0, 0);
    for (int j = 0; j < 32; ++j) {
        const float t = static_cast<float>(double(tNear) + (double(tFar) - double(tNear)) * double(j) * double(0.03125f));
        float field = 0.0f;
        for (int m = 0; m < count; ++m) {
            const Vec3 sample = pointAlong(toBalls[m], t, d);
            const float q = sample.dot(sample);
            if (!(q < 16.0f)) continue;
            point = pointAlong(o, t, d);
            const Vec3 outward = difference(difference(point, blob.centres[marchBalls[m]]), blob.position);
            const float w = static_cast<float>(16.0 - double(q));
            const float length = outward.length();
            if (length > 0.0f) {
                const double weight = double(w) / double(length);
                normal.set(static_cast<float>(double(normal.x) + double(outward.x) * weight),
                           static_cast<float>(double(normal.y) + double(outward.y) * weight),
                           static_cast<float>(double(normal.z) + double(outward.z) * weight));
            }
            field = static_cast<float>(double(field) + double(w) * double(w));
            if (field > 144.0f) {
                if (normal.length() > 0.0f) normal.normalize();
                return t;
            }
        }
    }
    return -1.0f;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the cluster's t, hit record and shadow answer along o + t d are the plain march's bits;
// hit says whether the ray hit.
::testing::AssertionResult givesThePlainBits(BlobCluster& blob, const Vec3& o, const Vec3& d, bool& hit)
{
    Vec3 point, normal;
    const float want = plainMarch(blob, o, d, point, normal);
    const float got = blob.intersect(o, d);
    hit = want > 0.0f;
    if (!sameBits(got, want)) return ::testing::AssertionFailure() << "t " << got << " instead of " << want;
    if (blob.blocks(o, d) != (want > 0.0f && want < 1.0f))
        return ::testing::AssertionFailure() << "shadow answer for t " << want;
    if (!hit) return ::testing::AssertionSuccess();
    for (int k = 0; k < 3; ++k) {
        if (!sameBits((&blob.hitPoint.x)[k], (&point.x)[k]) || !sameBits((&blob.hitNormal.x)[k], (&normal.x)[k]))
            return ::testing::AssertionFailure() << "hit record, component " << k;
    }
    return ::testing::AssertionSuccess();
}

TEST(BlobCluster, MarchGivesThePlainMarchsBitsAndShadowAnswers)
{
    BlobCluster blob;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> around(-40.0f, 40.0f);
    std::uniform_real_distribution<float> near(-14.0f, 14.0f);
    int hits = 0, blocked = 0;
    for (int32_t time : {0, 91000, 260000, 455000, 600000}) {
        blob.animate(time);
        for (int ray = 0; ray < 3000; ++ray) {
            const Vec3 o = offsetFrom(blob.position, around(random), around(random), around(random));
            Vec3 d = difference(offsetFrom(blob.position, near(random), near(random), near(random)), o);
            if (ray % 2 == 0) d.normalize();  // view rays, and light vectors of any length
            if (ray % 3 == 0) d.scale(0.1f + 0.001f * float(ray % 700));
            bool hit = false;
            ASSERT_TRUE(givesThePlainBits(blob, o, d, hit)) << "time " << time << " ray " << ray;
            hits += hit;
            blocked += blob.blocks(o, d);
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(blocked, 300) << "shadow rays that cross before t = 1";
}

// Balls are turned away four at a time by a float test with a margin; a ball the ray only just
// enters must still set the march's first step. Ball 0 lies beside the ray at about the
// influence radius (its tangent point before ball 1, which the ray crosses), so whether it counts
// as entered moves every sample.
TEST(BlobCluster, RaysGrazingABallKeepItsEntry)
{
    BlobCluster blob;
    blob.ballCount = 5;  // the fifth lane of the second four stays unused
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int entered = 0, missed = 0;
    for (int frame = 0; frame < 24; ++frame) {
        Vec3 along{unit(random), unit(random), unit(random)};
        along.normalize();
        Vec3 beside{along.y, -along.x, 0.0f};  // at right angles to along
        beside.normalize();
        const Vec3 middle{unit(random), unit(random), unit(random)};
        for (int i = 1; i < 5; ++i) blob.centres[i] = pointAlong(middle, 2.0f, along);
        const float scale = std::ldexp(1.0f, frame % 12 - 4);  // direction lengths 1/16 .. 128
        const Vec3 d{along.x * scale, along.y * scale, along.z * scale};
        const Vec3 o = sum(blob.position, pointAlong(middle, -20.0f, along));
        for (int k = -40; k <= 40; ++k) {
            const float radius = 4.0f * (1.0f + (k % 2 == 0 ? float(k) * 0x1p-16f : float(k) * 0x1p-23f));
            blob.centres[0] = pointAlong(pointAlong(middle, -2.0f, along), radius, beside);
            const Vec3 toBall = difference(difference(o, blob.position), blob.centres[0]);
            const float b = toBall.dot(d);
            const float disc = static_cast<float>(double(b) * double(b) -
                                                  double(d.dot(d)) * (double(toBall.dot(toBall)) - 16.0));
            (disc < 0.0f ? missed : entered) += 1;
            bool hit = false;
            ASSERT_TRUE(givesThePlainBits(blob, o, d, hit)) << "frame " << frame << " k " << k;
            ASSERT_TRUE(hit) << "frame " << frame << " k " << k;
        }
    }
    EXPECT_GT(entered, 200);
    EXPECT_GT(missed, 200);
}

}  // namespace
