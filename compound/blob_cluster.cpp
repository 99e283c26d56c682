#include "compound/blob_cluster.h"

#include <cmath>

namespace {

constexpr float kInfluenceRadiusSquared = 16.0f;
constexpr float kThreshold = 144.0f;
constexpr float kBoundRadiusSquared = 147.0f;  // every influence sphere fits inside
constexpr int kMarchSteps = 32;
constexpr float kStepFraction = 0.03125f;
constexpr float kNoEntryYet = 999.0f;

// Path factors, each the reciprocal of a whole number (1327, 1519, 1725, 1829, 1126, 1424, 1639).
constexpr float kK = 0.00075357949f;
constexpr float kA1 = 0.00065832783f;
constexpr float kA2 = 0.00057971012f;
constexpr float kB1 = 0.00054674683f;
constexpr float kB2 = 0.00088809949f;
constexpr float kC1 = 0.00070224720f;
constexpr float kC2 = 0.00061012810f;

} // namespace

BlobCluster::BlobCluster()
{
    position.set(0.0f, -10.0f, 0.0f);
    colour = 4;
}

void BlobCluster::animate(int32_t time)
{
    phase = static_cast<float>(double(time) * double(0.001f));
    const double p = phase;
    const double k = kK;
    for (int i = 0; i < ballCount && i < kMaxBlobBalls; ++i) {
        const double f = static_cast<float>(i);
        centres[i].x = static_cast<float>(
            4.0 * std::sin(p * k * std::sin(p * double(kA1) + 31.0 * f) + 123.0 * std::sin(18.0 * f + p * double(kA2))));
        centres[i].y = static_cast<float>(
            4.0 * std::sin(p * k * std::sin(p * double(kB1) + 21.0 * f) + 123.0 * std::sin(12.0 * f + p * double(kB2))));
        centres[i].z = static_cast<float>(
            4.0 * std::sin(123.0 * std::sin(27.0 * f + p * double(kC1)) + p * k * std::sin(p * double(kC2) + 11.0 * f)));
    }
}

float BlobCluster::intersect(const Vec3& o, const Vec3& d)
{
    const Vec3 local = difference(o, position);
    const float a = d.dot(d);
    const float b = local.dot(d);
    if (a == 0.0f) return -1.0f;

    const float disc = static_cast<float>(double(b) * double(b)
        - double(a) * (double(local.dot(local)) - double(kBoundRadiusSquared)));
    if (disc <= 0.0f) return -1.0f;
    if ((std::sqrt(double(disc)) - double(b)) / double(a) <= 0.0) return -1.0f;

    const int balls = ballCount < kMaxBlobBalls ? ballCount : kMaxBlobBalls;

    // Bracket the march between the nearest entry ahead of the origin and the farthest exit.
    // The balls entered ahead of the origin, in index order, with the ray origin relative to each.
    int marchBalls[kMaxBlobBalls];
    float toBallX[kMaxBlobBalls], toBallY[kMaxBlobBalls], toBallZ[kMaxBlobBalls];
    int marchCount = 0;
    float tNear = kNoEntryYet;
    float tFar = 0.0f;
    bool haveNearest = false;
    bool haveFarthest = false;
    for (int i = 0; i < balls; ++i) {
        const Vec3 toBall = difference(local, centres[i]);
        const float bi = toBall.dot(d);
        const float discI = static_cast<float>(double(bi) * double(bi)
            - double(a) * (double(toBall.dot(toBall)) - double(kInfluenceRadiusSquared)));
        if (discI < 0.0f) continue;
        const float s = static_cast<float>(std::sqrt(double(discI)));
        const float tn = static_cast<float>((-double(bi) - double(s)) / double(a));
        if (tn > 0.0f) {
            marchBalls[marchCount] = i;
            toBallX[marchCount] = toBall.x;
            toBallY[marchCount] = toBall.y;
            toBallZ[marchCount] = toBall.z;
            ++marchCount;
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

    // March; the normal gathers every contribution up to the crossing, not just the last sample.
    hitNormal.set(0.0f, 0.0f, 0.0f);
    for (int j = 0; j < kMarchSteps; ++j) {
        const float t = static_cast<float>(double(tNear) + (double(tFar) - double(tNear)) * double(j) * double(kStepFraction));
        float fieldSum = 0.0f;
        bool havePoint = false;
        Vec3 point;  // the sample point in the world frame, formed once per step when needed
        for (int m = 0; m < marchCount; ++m) {
            const int i = marchBalls[m];
            const Vec3 sample = pointAlong(Vec3{toBallX[m], toBallY[m], toBallZ[m]}, t, d);
            const float q = sample.dot(sample);
            if (!(q < kInfluenceRadiusSquared)) continue;
            if (!havePoint) {
                point = pointAlong(o, t, d);
                havePoint = true;
            }
            hitPoint = point;
            const Vec3 outward = difference(difference(hitPoint, centres[i]), position);
            const float w = static_cast<float>(double(kInfluenceRadiusSquared) - double(q));
            const float outwardLength = outward.length();
            // A sample exactly on a ball centre has no outward direction: that share is skipped.
            if (outwardLength > 0.0f) {
                const double weight = double(w) / double(outwardLength);
                hitNormal.set(static_cast<float>(double(hitNormal.x) + double(outward.x) * weight),
                              static_cast<float>(double(hitNormal.y) + double(outward.y) * weight),
                              static_cast<float>(double(hitNormal.z) + double(outward.z) * weight));
            }
            fieldSum = static_cast<float>(double(fieldSum) + double(w) * double(w));
            if (fieldSum > kThreshold) {
                hitPoint = point;
                // Only a crossing on a ball centre with nothing sampled before it leaves no
                // direction at all; the normal then stays zero rather than becoming NaN.
                if (hitNormal.length() > 0.0f) hitNormal.normalize();
                return t;
            }
        }
    }
    return -1.0f;
}
