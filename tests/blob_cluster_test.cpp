#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
