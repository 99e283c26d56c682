// Shadow cones: for one light and one sphere of the sphere form (a sphere's own test, a group's or
// a blob's bound), the shadow rays toward that light whose line surely misses the sphere, known
// from the ray's direction alone, so the sphere's test (which then writes nothing and answers a
// miss) is not made. Formed once per light and render call: the lights stay put during a call.
//
// Why "surely". A shadow ray from P to the light L has the direction v = fl(L - P) and reaches the
// sphere's test as the float origin o (P less the centre C, in one or, for a nested group, two
// roundings, or turned as well for a turned ring's bound) with v (or v turned), a = fl(v . v).
// The test forms b = fl(o . v), c = fl(o . o) and disc = fl(b^2 - a (c - r^2)) (the inner part in
// double), and misses where disc <= 0 (a sphere's own test: disc < 0). With B, A, |o|^2 exact,
// B^2 - A (|o|^2 - r^2) = A (r^2 - h^2), h the distance from C to the float line o + t v, and the
// roundings (each at most e = 2^-24 relative) move disc by less than A (4.1 e |o|^2 + 1.1 e r^2 + the
// double roundings): so h^2 >= r^2 (1 + 4e-7) + 4e-7 |o|^2 + 1e-6 leaves disc below -A 1e-6 < 0, a
// normal float as long as a >= 1e-20.
// The float line lies within 1e-6 (|v| + 2 |o| + |c|) of the line through L along v (|c| the
// nested group's offset in its parent, 0 at the top): v is L - P rounded once per component, the
// origin has at most two roundings and a turn with float sine and cosine (about 12 e |o| more).
// That line passes C at D sin(psi), D = |C - L|, psi the angle between v and C - L. So with
// |v|^2 <= maxA (|v| <= 4096 (1 + 1e-4)) and |o| <= O = 1.001 (4096 (1 + 1e-4) + D) + |c|,
// sin(psi) > S = (sqrt(r^2 (1 + 4e-7) + 4e-7 O^2 + 1e-6) + 1e-6 (|v| + 2 O + |c|)) / D is enough,
// which is cos^2(psi) < 1 - S^2, tested as s^2 < k a with s = u . v in double (u the unit vector
// from L to C) and k = (1 - S^2)(1 - 1e-6): the slack covers a's rounding and s's (both far
// below 1e-6 of (1 - S^2) |v|^2 while 1 - S^2 >= 1e-3, below which a cone is never formed).
#pragma once

#include <cmath>

#include "raytrace/vec3.h"

constexpr float kShadowConeMaxA = 4096.0f * 4096.0f;

// A shadow ray's direction v as the cones take it, formed once per ray: a = v . v as the tests
// form it; a ray outside 1e-20 <= a <= kShadowConeMaxA is ruled out by no cone (a taken as -1).
struct ConeRay {
    ConeRay(const Vec3& v, float vv)
        : x(v.x), y(v.y), z(v.z), a(vv <= kShadowConeMaxA && vv >= 1e-20f ? double(vv) : -1.0)
    {
    }
    double x, y, z, a;
};

struct ShadowCone {
    double ux = 0.0, uy = 0.0, uz = 0.0;  // unit vector from the light to the centre
    double k = 0.0;                       // 0: the cone rules out no ray (and no ray with a = -1 is)

    // Whether the line of the shadow ray surely misses the sphere (its test returns a miss).
    bool misses(const ConeRay& ray) const
    {
        const double s = ux * ray.x + uy * ray.y + uz * ray.z;
        return s * s < k * ray.a;
    }
};

// The cone of the sphere about (cx, cy, cz) (radius squared r2) for the light, for a test whose
// origin is the shadow ray's origin less the object's position and then less an offset of length
// `offset` (|c| above; a nested group's position in its parent).
inline ShadowCone shadowCone(const Vec3& light, double cx, double cy, double cz, float r2, double offset)
{
    ShadowCone cone;
    const double x = cx - double(light.x);
    const double y = cy - double(light.y);
    const double z = cz - double(light.z);
    const double d = std::sqrt(x * x + y * y + z * z);
    if (!(d >= 1.0 && d < 1e12) || !(double(r2) >= 0.0 && double(r2) < 1e24) || !(offset >= 0.0 && offset < 1e12))
        return cone;
    const double vMax = 4096.0 * (1.0 + 1e-4);
    const double oMax = 1.001 * (vMax + d) + offset;
    const double needed = std::sqrt(double(r2) * (1.0 + 4e-7) + 4e-7 * oMax * oMax + 1e-6);
    const double s = (needed + 1e-6 * (vMax + 2.0 * oMax + offset)) / d;
    const double room = 1.0 - s * s;
    if (!(s > 0.0 && room >= 1e-3)) return cone;
    cone.ux = x / d;
    cone.uy = y / d;
    cone.uz = z / d;
    cone.k = room * (1.0 - 1e-6);
    return cone;
}
