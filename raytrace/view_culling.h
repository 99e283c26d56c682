// View-ray culling: for a run of neighbouring cells, the objects and light spheres that no view
// ray of the run can hit, known before the rays are traced, so the nearest search and the glow
// tests skip them. Only objects whose intersect has the sphere form (ShadowPlan::bounded, and the
// plain light spheres) are ever skipped, and only where that intersect surely returns -1 before
// writing anything: skipping it changes nothing.
//
// Why "surely". The camera is outside the sphere, D^2 >= 1.072 r^2 (D = |centre - camera|), so
// the sphere is seen within the angle alpha = asin(r / D) <= 75 degrees of the direction u to its
// centre. Every ray d of the run lies within theta of the run's axis c, and the axis is more than
// theta + alpha + delta from u (delta = 3e-3), so every ray is more than alpha + delta from u.
// For such a ray, at angle phi to u: while sin(phi) >= sin(alpha + delta) the exact
// disc = |d|^2 (r^2 - D^2 sin^2 phi) is below -|d|^2 D^2 (sin^2(alpha + delta) - sin^2 alpha),
// at least 9e-6 |d|^2 D^2 in size, while the float disc (b and the squares rounded to float, the
// rest in double) is off by less than 1e-6 |d|^2 D^2: it is negative, and intersect returns -1.
// Past 180 degrees - alpha - delta the sphere lies behind: b = (camera - centre) . d is above
// 0.2 |d| D, so b > a 2^-149 (the sphere's miss) and sqrt(disc) - b <= -0.03 |d| D (the far wall
// of a group's or a blob's bound) hold with the same room. The angles are taken in double from
// the float directions the rays use, with far less error than delta. A rotated object turns the
// ray before its group's bound is tested: a few more roundings of 6e-8 in the turned origin and
// direction, which leave the float disc off by less than 2e-6 |d|^2 D^2, still well inside the room.
//
// Nested groups. A group traces each nested group child along the same direction from the
// camera as it stands in that child's frame (the float differences the intersects form, read off
// once per frame by the scene's view planner), and the child's intersect begins with its bounding
// sphere's test, which returns -1 before writing anything on a miss. So the same test, with the
// camera at that point and the centre at 0, skips the child for a run: the group then takes it as
// a miss unasked (CsgGroup::intersectSeen), as it would have found it. In a turned ring the ray is
// turned first: the turned rays lie within theta + 2e-7 of the turned axis (the float turn is a
// rotation times a scale, and each component is rounded once), so the child's reach there gets
// another 1e-6.
#pragma once

#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "raytrace/scene.h"
#include "raytrace/scene_queries.h"
#include "raytrace/sphere.h"

constexpr int kCullRun = 16;  // cells of one row judged together
constexpr int kMaxNestedChildren = 8;  // children of one group

// One sphere as the camera sees it this frame.
struct ViewSphere {
    bool cullable = false;
    double ux = 0.0, uy = 0.0, uz = 0.0;  // unit direction from the camera to the centre
    double cosReach = 1.0, sinReach = 0.0;  // of alpha + delta
};

// The nested groups of one active object, as the scene's view planner finds them for the camera:
// each child of sphere form with the camera in its own frame, exactly as the object's intersect
// forms that point.
struct ViewNested {
    uint8_t cullable = 0;  // bit per child of sphere form
    bool turned = false;   // the object turns the ray by (turnCos, turnSin) about y first (Vec3::turnY)
    float turnCos = 1.0f, turnSin = 0.0f;
    Vec3 camera[kMaxNestedChildren];
    float radiusSquared[kMaxNestedChildren] = {};
};

// What the view planner gives the renderer: the nested groups of the active objects and how to
// ask an object with some of them taken as misses.
struct ViewPlan {
    enum Via : uint8_t { Intersect, Group, TurnedGroup };
    // intersect of the object with each child whose bit in seen is clear taken as a miss, unasked;
    // exact where each such child surely misses (see above). The object is of the class via names.
    float (*intersectSeen)(SceneObject& object, Via via, const Vec3& origin, const Vec3& direction,
                           uint8_t seen) = nullptr;
    uint8_t via[kObjectSlots] = {};      // how a view ray asks each active object (a Via)
    // Whether intersectSeen pays even with every child seen (some group of the tree has a hull).
    bool hulls[kObjectSlots] = {};
    int8_t nestedOf[kObjectSlots] = {};  // index into nested, or -1
    int32_t nestedCount = 0;
    ViewNested nested[kObjectSlots];
};

struct ViewCulling {
    int32_t count = 0;  // active objects
    ViewSphere objects[kObjectSlots];
    ViewSphere lights[kMaxLights];
    // The nested groups' spheres in the frames where their objects trace them.
    const ViewPlan* plan = nullptr;
    ViewSphere nested[kObjectSlots][kMaxNestedChildren];
};

inline ViewSphere viewSphere(const Vec3& camera, const Vec3& centre, float radiusSquared, double extraReach = 0.0)
{
    ViewSphere sphere;
    const double x = double(centre.x) - double(camera.x);
    const double y = double(centre.y) - double(camera.y);
    const double z = double(centre.z) - double(camera.z);
    const double distanceSquared = x * x + y * y + z * z;
    const double r2 = double(radiusSquared);
    if (!(r2 >= 0.0) || !(distanceSquared >= 1.072 * r2) || !(distanceSquared > 0.0) ||
        !(distanceSquared < 1e30))
        return sphere;
    const double distance = std::sqrt(distanceSquared);
    const double reach = std::asin(std::sqrt(r2 / distanceSquared)) + 3e-3 + extraReach;
    sphere.cullable = true;
    sphere.ux = x / distance;
    sphere.uy = y / distance;
    sphere.uz = z / distance;
    sphere.cosReach = std::cos(reach);
    sphere.sinReach = std::sin(reach);
    return sphere;
}

// The spheres of the frame; none where the plan has no word on the objects. view, when given,
// names the nested groups of the objects (for the same plan and camera).
inline void readyViewCulling(ViewCulling& culling, const ShadowPlan& plan, const Vec3& camera,
                             Sphere* const* lights, int32_t lightCount, const ViewPlan* view = nullptr)
{
    culling.count = plan.blocked != nullptr ? plan.count : 0;
    for (int32_t i = 0; i < culling.count; ++i) {
        culling.objects[i] = plan.bounded[i] ? viewSphere(camera, plan.boundCentre[i], plan.boundRadiusSquared[i])
                                             : ViewSphere{};
    }
    for (int32_t j = 0; j < lightCount; ++j) {
        // Only the plain sphere's intersect is known to have the form.
        culling.lights[j] = typeid(*lights[j]) == typeid(Sphere)
                                ? viewSphere(camera, lights[j]->position, lights[j]->radiusSquared)
                                : ViewSphere{};
    }
    culling.plan = culling.count > 0 && view != nullptr && view->intersectSeen != nullptr ? view : nullptr;
    if (culling.plan == nullptr) return;
    const Vec3 origin{};
    for (int32_t n = 0; n < view->nestedCount && n < kObjectSlots; ++n) {
        const ViewNested& nested = view->nested[n];
        for (int c = 0; c < kMaxNestedChildren; ++c) {
            culling.nested[n][c] = (nested.cullable >> c) & 1
                ? viewSphere(nested.camera[c], origin, nested.radiusSquared[c], nested.turned ? 1e-6 : 0.0)
                : ViewSphere{};
        }
    }
}

// A run of rays as a cone: every ray lies within theta of the unit axis c (cosT = cos theta,
// sinT = sin theta, theta with a margin for the roundings of its own sums).
struct RunCone {
    bool usable = false;
    double cx = 0.0, cy = 0.0, cz = 0.0;
    double cosT = 1.0, sinT = 0.0;
};

inline RunCone runCone(const Vec3* d, int n)
{
    RunCone cone;
    // Any axis will do, as long as theta is measured from it: the sum of the rays.
    double cx = 0.0, cy = 0.0, cz = 0.0;
    for (int k = 0; k < n; ++k) {
        cx += double(d[k].x);
        cy += double(d[k].y);
        cz += double(d[k].z);
    }
    const double axisLength = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (!(axisLength > 0.0) || !std::isfinite(axisLength)) return cone;
    cx /= axisLength;
    cy /= axisLength;
    cz /= axisLength;
    double cosTheta = 1.0;
    for (int k = 0; k < n; ++k) {
        const double length = std::sqrt(double(d[k].x) * d[k].x + double(d[k].y) * d[k].y + double(d[k].z) * d[k].z);
        const double c = (cx * d[k].x + cy * d[k].y + cz * d[k].z) / length;
        if (!(c >= cosTheta)) cosTheta = c;  // a zero or endless ray makes NaN, and the cone unusable
    }
    if (!(cosTheta > 0.9)) return cone;
    // theta + 1e-6 from cos theta: the sums above err by far less than 1e-6 in the angle.
    constexpr double kCosMargin = 0.9999999999995;  // cos 1e-6
    constexpr double kSinMargin = 1e-6;             // sin 1e-6, to 1e-19
    const double sinTheta = std::sqrt(std::fmax(0.0, 1.0 - cosTheta * cosTheta));
    cone.usable = true;
    cone.cx = cx;
    cone.cy = cy;
    cone.cz = cz;
    cone.cosT = cosTheta * kCosMargin - sinTheta * kSinMargin;
    cone.sinT = sinTheta * kCosMargin + cosTheta * kSinMargin;
    return cone;
}

// Whether every ray of the cone passes the sphere by more than its reach: the axis lies more than
// theta + reach from u, its cosine to u below cos(theta + reach).
inline bool hiddenFrom(const RunCone& cone, double cx, double cy, double cz, const ViewSphere& sphere)
{
    if (!sphere.cullable) return false;
    const double limit = cone.cosT * sphere.cosReach - cone.sinT * sphere.sinReach;
    return cx * sphere.ux + cy * sphere.uy + cz * sphere.uz < limit;
}

// What the rays d[0 .. n-1] need: the active indices they may hit, in list order, into visible
// (returns how many; every index where the culling has no word), a bit per light sphere they may
// hit, and, where seen is given, for each visible object the bits of its nested groups they may
// hit (all bits where the culling has no word).
inline int visibleFor(const ViewCulling& culling, int32_t activeCount, int32_t lightCount, const Vec3* d, int n,
                      uint8_t* visible, uint32_t& lightBits, uint8_t* seen = nullptr)
{
    lightBits = (1u << lightCount) - 1u;
    if (activeCount > kObjectSlots) activeCount = kObjectSlots;
    int count = 0;
    const RunCone cone = runCone(d, n);
    if (!cone.usable) {
        for (int32_t i = 0; i < activeCount; ++i) {
            if (seen != nullptr) seen[count] = 0xFF;
            visible[count++] = static_cast<uint8_t>(i);
        }
        return count;
    }
    for (int32_t i = 0; i < activeCount; ++i) {
        if (i < culling.count && hiddenFrom(cone, cone.cx, cone.cy, cone.cz, culling.objects[i])) continue;
        if (seen != nullptr) {
            uint8_t bits = 0xFF;
            const int nested = culling.plan != nullptr && i < culling.count ? culling.plan->nestedOf[i] : -1;
            if (nested >= 0) {
                const ViewNested& group = culling.plan->nested[nested];
                double cx = cone.cx, cy = cone.cy, cz = cone.cz;
                if (group.turned) {
                    // The axis turned as the rays are (Vec3::turnY), in double, made unit again.
                    const double c = group.turnCos, s = group.turnSin;
                    const double tx = cx * c + cz * s, tz = cz * c - cx * s;
                    const double length = std::sqrt(tx * tx + cy * cy + tz * tz);
                    cx = tx / length;
                    cy /= length;
                    cz = tz / length;
                }
                for (int c = 0; c < kMaxNestedChildren; ++c) {
                    if (hiddenFrom(cone, cx, cy, cz, culling.nested[nested][c])) bits &= static_cast<uint8_t>(~(1u << c));
                }
            }
            seen[count] = bits;
        }
        visible[count++] = static_cast<uint8_t>(i);
    }
    for (int32_t j = 0; j < lightCount; ++j) {
        if (hiddenFrom(cone, cone.cx, cone.cy, cone.cz, culling.lights[j])) lightBits &= ~(1u << j);
    }
    return count;
}
