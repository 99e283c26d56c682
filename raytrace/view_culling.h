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
#pragma once

#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "raytrace/scene.h"
#include "raytrace/scene_queries.h"
#include "raytrace/sphere.h"

constexpr int kCullRun = 16;  // cells of one row judged together

// One sphere as the camera sees it this frame.
struct ViewSphere {
    bool cullable = false;
    double ux = 0.0, uy = 0.0, uz = 0.0;  // unit direction from the camera to the centre
    double cosReach = 1.0, sinReach = 0.0;  // of alpha + delta
};

struct ViewCulling {
    int32_t count = 0;  // active objects
    ViewSphere objects[kObjectSlots];
    ViewSphere lights[kMaxLights];
};

inline ViewSphere viewSphere(const Vec3& camera, const Vec3& centre, float radiusSquared)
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
    const double reach = std::asin(std::sqrt(r2 / distanceSquared)) + 3e-3;
    sphere.cullable = true;
    sphere.ux = x / distance;
    sphere.uy = y / distance;
    sphere.uz = z / distance;
    sphere.cosReach = std::cos(reach);
    sphere.sinReach = std::sin(reach);
    return sphere;
}

// The spheres of the frame; none where the plan has no word on the objects.
inline void readyViewCulling(ViewCulling& culling, const ShadowPlan& plan, const Vec3& camera,
                             Sphere* const* lights, int32_t lightCount)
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
}

// What the rays d[0 .. n-1] need: the active indices they may hit, in list order, into visible
// (returns how many; every index where the culling has no word), and a bit per light sphere they
// may hit.
inline int visibleFor(const ViewCulling& culling, int32_t activeCount, int32_t lightCount, const Vec3* d, int n,
                      uint8_t* visible, uint32_t& lightBits)
{
    lightBits = (1u << lightCount) - 1u;
    if (activeCount > kObjectSlots) activeCount = kObjectSlots;
    int count = 0;
    // The run's axis and the widest angle theta of its rays from it.
    double cx = 0.0, cy = 0.0, cz = 0.0;
    for (int k = 0; k < n; ++k) {
        const double length = std::sqrt(double(d[k].x) * d[k].x + double(d[k].y) * d[k].y + double(d[k].z) * d[k].z);
        cx += double(d[k].x) / length;
        cy += double(d[k].y) / length;
        cz += double(d[k].z) / length;
    }
    const double axisLength = std::sqrt(cx * cx + cy * cy + cz * cz);
    double cosTheta = 1.0;
    bool usable = axisLength > 0.0 && std::isfinite(axisLength);
    if (usable) {
        cx /= axisLength;
        cy /= axisLength;
        cz /= axisLength;
        for (int k = 0; k < n; ++k) {
            const double length =
                std::sqrt(double(d[k].x) * d[k].x + double(d[k].y) * d[k].y + double(d[k].z) * d[k].z);
            const double c = (cx * d[k].x + cy * d[k].y + cz * d[k].z) / length;
            if (c < cosTheta) cosTheta = c;
        }
        usable = cosTheta > 0.9;
    }
    if (!usable) {
        for (int32_t i = 0; i < activeCount; ++i) visible[count++] = static_cast<uint8_t>(i);
        return count;
    }
    const double theta = std::acos(cosTheta) + 1e-6;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    // The axis lies more than theta + reach from u: its cosine to u is below cos(theta + reach).
    auto hidden = [&](const ViewSphere& sphere) {
        if (!sphere.cullable) return false;
        const double limit = cosT * sphere.cosReach - sinT * sphere.sinReach;
        return cx * sphere.ux + cy * sphere.uy + cz * sphere.uz < limit;
    };
    for (int32_t i = 0; i < activeCount; ++i) {
        if (i < culling.count && hidden(culling.objects[i])) continue;
        visible[count++] = static_cast<uint8_t>(i);
    }
    for (int32_t j = 0; j < lightCount; ++j) {
        if (hidden(culling.lights[j])) lightBits &= ~(1u << j);
    }
    return count;
}
