#include "compound/blob_cluster.h"

#include <cmath>
#include <cstring>

static_assert(kMaxBlobBalls % 4 == 0, "the ball loop takes four balls at a time");

namespace {

constexpr float kInfluenceRadiusSquared = 16.0f;
constexpr float kThreshold = 144.0f;
constexpr float kBoundRadiusSquared = kBlobBoundRadiusSquared;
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

namespace {

// Where along a ray one ball's sample can count: every t outside [low, high] gives a sample whose
// float q = |toBall + t d|^2, formed as the march forms it, is at least 16, so the march passes
// that ball over there. The bound: each sample component is the exact toBall + t d (the product
// of two floats is exact in double) with relative error below 6e-8, its square exact, the sum of
// squares rounded twice more, so the float q is at least 0.9999998 times the exact one. The
// interval is that of the exact q below 16 (1 + 2^-16), taken about the vertex of the exact
// quadratic A t^2 + 2 B t + C in double; its errors (below 1e-4 in the minimum, while
// C + B^2 / A < 1e8, and far below the widening 2^-16 gives in t) leave every t outside it with
// an exact q above 16 (1 + 1e-6). Outside that range of sizes, or for values that are not
// finite, the ball counts everywhere.
struct InfluenceSpan {
    double low;
    double high;
    double peak;  // above every 16 - q the march can form for the ball along the ray
};

constexpr double kSpanRadiusSquared = 16.0 * (1.0 + 0x1p-16);

InfluenceSpan influenceSpan(const Vec3& toBall, const Vec3& d, double A)
{
    const double B = double(toBall.x) * double(d.x) + double(toBall.y) * double(d.y) + double(toBall.z) * double(d.z);
    const double C = double(toBall.x) * double(toBall.x) + double(toBall.y) * double(toBall.y) +
                     double(toBall.z) * double(toBall.z);
    const double vertex = -B / A;
    const double reach = B * B / A;
    constexpr double kInfinity = __builtin_inf();
    if (!(C + reach < 1e8)) return {-kInfinity, kInfinity, kInfinity};
    const double minimum = C - reach;
    if (minimum >= kSpanRadiusSquared) return {kInfinity, -kInfinity, 0.0};
    const double halfWidth = std::sqrt((kSpanRadiusSquared - minimum) / A);
    // The float q is at least 0.9999998 times the exact one, which is at least minimum - 1e-4.
    const double peak = 16.0 - (minimum - 1e-4) * 0.9999998 + 1e-5;
    return {vertex - halfWidth, vertex + halfWidth, peak > 16.0 ? 16.0 + 1e-5 : peak};
}

// Balls the ray surely misses, four at a time in float arithmetic. The plain loop skips a ball
// whose float discriminant is negative. With u = 2^-24, B = toBall . d and C = toBall . toBall
// exact (toBall the same floats here, a float difference being the float of the double one),
// D = B^2 - a (C - 16): the plain loop's double b^2 - a (c - 16) lies within u (3.01 a C + 1e-6 a)
// of D. The float form here before its last rounding lies within u (12.01 a C + 32.01 a) of D,
// and a negative F, its rounding, is at most it times 1 + u. So F < -(a (c' + 16) 2^-19 + 1e-30),
// a margin over twice both errors and far above the smallest float, makes the plain
// discriminant a negative float (not a -0). A value that overflows is inf or NaN and fails the
// test (a (c' + 16) overflows no later than a (c' - 16)); an underflow adds far less than the
// margin's spare.
typedef float FourFloats __attribute__((vector_size(16)));
typedef int32_t FourInts __attribute__((vector_size(16)));

inline unsigned laneBits(FourInts set)
{
#if defined(__SSE__)
    return static_cast<unsigned>(__builtin_ia32_movmskps((FourFloats)set));
#else
    return (set[0] ? 1u : 0u) | (set[1] ? 2u : 0u) | (set[2] ? 4u : 0u) | (set[3] ? 8u : 0u);
#endif
}

// A bit per ball of centre[0..3] that the ray may enter.
inline unsigned ballsNotSurelyMissed(const Vec3* centre, const Vec3& local, const Vec3& d, float a)
{
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "centres lie packed, x y z after each other");
    FourFloats p, q, r;  // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(centre);
    std::memcpy(&p, bytes, sizeof p);
    std::memcpy(&q, bytes + sizeof p, sizeof q);
    std::memcpy(&r, bytes + 2 * sizeof p, sizeof r);
    const FourFloats x2y2x3y3 = __builtin_shufflevector(q, r, 2, 3, 5, 6);
    const FourFloats y0z0y1z1 = __builtin_shufflevector(p, q, 1, 2, 4, 5);
    const FourFloats x = local.x - __builtin_shufflevector(p, x2y2x3y3, 0, 3, 4, 6);
    const FourFloats y = local.y - __builtin_shufflevector(y0z0y1z1, x2y2x3y3, 0, 2, 5, 7);
    const FourFloats z = local.z - __builtin_shufflevector(y0z0y1z1, r, 1, 3, 4, 7);
    const FourFloats b = x * d.x + y * d.y + z * d.z;
    const FourFloats c = x * x + y * y + z * z;
    const FourFloats disc = b * b - a * (c - kInfluenceRadiusSquared);
    const FourFloats margin = a * (c + kInfluenceRadiusSquared) * 0x1p-19f + 1e-30f;
    return laneBits(disc < -margin) ^ 15u;
}

// Whether the ray meets the bound sphere ahead of its origin, with local = origin - position and
// a = d . d (then not 0) as the march takes them.
bool meetsBound(const Vec3& o, const Vec3& d, const Vec3& position, Vec3& local, float& a)
{
    local = difference(o, position);
    a = d.dot(d);
    const float b = local.dot(d);
    if (a == 0.0f) return false;
    const float disc = static_cast<float>(double(b) * double(b)
        - double(a) * (double(local.dot(local)) - double(kBoundRadiusSquared)));
    if (disc <= 0.0f) return false;
    return (std::sqrt(double(disc)) - double(b)) / double(a) > 0.0;
}

}  // namespace

template <bool shadowOnly>
float BlobCluster::march(const Vec3& origin, const Vec3& direction, const Vec3& local, float a)
{
    const Vec3 o = origin;
    const Vec3 d = direction;
    const int balls = ballCount < kMaxBlobBalls ? ballCount : kMaxBlobBalls;

    // Bracket the march between the nearest entry ahead of the origin and the farthest exit.
    // The balls entered ahead of the origin, in index order, with the ray origin relative to each.
    int marchBalls[kMaxBlobBalls];
    float toBallX[kMaxBlobBalls], toBallY[kMaxBlobBalls], toBallZ[kMaxBlobBalls];
    InfluenceSpan spans[kMaxBlobBalls];
    const double A = double(d.x) * double(d.x) + double(d.y) * double(d.y) + double(d.z) * double(d.z);
    int marchCount = 0;
    float tNear = kNoEntryYet;
    float tFar = 0.0f;
    bool haveNearest = false;
    bool haveFarthest = false;
    for (int first = 0; first < balls; first += 4) {  // first + 3 < kMaxBlobBalls
        unsigned mayEnter = ballsNotSurelyMissed(&centres[first], local, d, a);
        if (balls - first < 4) mayEnter &= (1u << (balls - first)) - 1;
        for (; mayEnter != 0; mayEnter &= mayEnter - 1) {  // the others' discriminants are negative
            const int i = first + __builtin_ctz(mayEnter);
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
                spans[marchCount] = influenceSpan(toBall, d, A);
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
    }
    if (!haveNearest || !haveFarthest) return -1.0f;
    // No step's field can pass the threshold when even every ball at its peak does not: each
    // share w^2 is at most peak^2, and the float sums round up by less than the 1e-4 left over.
    double peakField = 0.0;
    for (int m = 0; m < marchCount; ++m) peakField += spans[m].peak * spans[m].peak;
    if (peakField * (1.0 + 1e-4) < double(kThreshold)) return -1.0f;
    // tFar is at least the exit of the ball that gives tNear, itself at least its entry, so the
    // steps' t never decrease (each rounding is monotonic): past t = 1 no crossing can block a
    // shadow ray. (An infinite tFar gives a NaN t at step 0, which ends a shadow ray's march too.)
    const auto stepT = [&](int j) {
        return static_cast<float>(double(tNear) + (double(tFar) - double(tNear)) * double(j) * double(kStepFraction));
    };
    // Whether the field at t passes the threshold: the march's step without the normal.
    const auto fieldPasses = [&](float t) {
        float fieldSum = 0.0f;
        for (int m = 0; m < marchCount; ++m) {
            if (double(t) < spans[m].low || double(t) > spans[m].high) continue;  // q >= 16 there
            const Vec3 sample = pointAlong(Vec3{toBallX[m], toBallY[m], toBallZ[m]}, t, d);
            const float q = sample.dot(sample);
            if (!(q < kInfluenceRadiusSquared)) continue;
            const float w = static_cast<float>(double(kInfluenceRadiusSquared) - double(q));
            fieldSum = static_cast<float>(double(fieldSum) + double(w) * double(w));
            if (fieldSum > kThreshold) return true;
        }
        return false;
    };
    if (shadowOnly) {
        // A shadow ray asks only whether the first crossing lies before t = 1, and any step with
        // t < 1 whose field passes the threshold says yes (the first crossing is at it or before
        // it, and every t is at least tNear > 0). Blocked rays mostly cross at the step nearest
        // the closest approach to the ball with the highest peak: that step is asked first.
        int strongest = 0;
        for (int m = 1; m < marchCount; ++m) {
            if (spans[m].peak > spans[strongest].peak) strongest = m;
        }
        const double vertex = 0.5 * (spans[strongest].low + spans[strongest].high);
        const double steps = (vertex - double(tNear)) / ((double(tFar) - double(tNear)) * double(kStepFraction));
        if (steps >= 0.0 && steps <= double(kMarchSteps - 1)) {  // not for infinite or NaN ends
            const float t = stepT(static_cast<int>(steps + 0.5));
            if (t < 1.0f && fieldPasses(t)) return t;
        }
    }

    // March; the normal gathers every contribution up to the crossing, not just the last sample.
    // It is summed here and written to the hit record only at a crossing: a miss writes nothing.
    float normalX = 0.0f, normalY = 0.0f, normalZ = 0.0f;
    for (int j = 0; j < kMarchSteps; ++j) {
        const float t = stepT(j);
        if (shadowOnly) {
            if (!(t < 1.0f)) return -1.0f;
            if (fieldPasses(t)) return t;
            continue;
        }
        float fieldSum = 0.0f;
        bool havePoint = false;
        Vec3 point;  // the sample point in the world frame, formed once per step when needed
        for (int m = 0; m < marchCount; ++m) {
            if (double(t) < spans[m].low || double(t) > spans[m].high) continue;  // q >= 16 there
            const int i = marchBalls[m];
            const Vec3 sample = pointAlong(Vec3{toBallX[m], toBallY[m], toBallZ[m]}, t, d);
            const float q = sample.dot(sample);
            if (!(q < kInfluenceRadiusSquared)) continue;
            const float w = static_cast<float>(double(kInfluenceRadiusSquared) - double(q));
            if (!havePoint) {
                point = pointAlong(o, t, d);
                havePoint = true;
            }
            const Vec3 outward = difference(difference(point, centres[i]), position);
            const float outwardLength = outward.length();
            // A sample exactly on a ball centre has no outward direction: that share is skipped.
            if (outwardLength > 0.0f) {
                const double weight = double(w) / double(outwardLength);
                normalX = static_cast<float>(double(normalX) + double(outward.x) * weight);
                normalY = static_cast<float>(double(normalY) + double(outward.y) * weight);
                normalZ = static_cast<float>(double(normalZ) + double(outward.z) * weight);
            }
            fieldSum = static_cast<float>(double(fieldSum) + double(w) * double(w));
            if (fieldSum > kThreshold) {
                hitPoint = point;
                hitNormal.set(normalX, normalY, normalZ);
                // Only a crossing on a ball centre with nothing sampled before it leaves no
                // direction at all; the normal then stays zero rather than becoming NaN.
                if (hitNormal.length() > 0.0f) hitNormal.normalize();
                return t;
            }
        }
    }
    return -1.0f;
}

float BlobCluster::intersect(const Vec3& o, const Vec3& d)
{
    // Few rays that reach the march cross nothing (the peak test turns most misses away), so
    // the normal is gathered on the way in the one march.
    Vec3 local;
    float a;
    if (!meetsBound(o, d, position, local, a)) return -1.0f;
    return march<false>(o, d, local, a);
}

bool BlobCluster::blocks(const Vec3& o, const Vec3& d)
{
    Vec3 local;
    float a;
    if (!meetsBound(o, d, position, local, a)) return false;
    const float t = march<true>(o, d, local, a);
    return t > 0.0f && t < 1.0f;
}
