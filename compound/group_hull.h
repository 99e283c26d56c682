// The hull of a group of plain children: a box in the group frame that holds every hit point the
// group can choose, so that a ray that passes the box by a margin finds nothing there and its
// children need not be asked.
//
// Why a child's valid hit lies in the box. A child c's hit counts only where its hit point p
// lies inside every sibling on c's clip list; a plane k perpendicular to axis a (PlaneX, PlaneY,
// PlaneZ) contains p exactly when p_a lies on the inner side of k's position (the test is exact
// in double on floats). And when c is itself such a plane, p_a is its position up to roundings.
// So p lies in the box of c: its own position on its axis, and on every axis the tightest sides
// its clip list's planes give; the hull is the smallest box around those of all children
// (unbounded sides where nothing bounds them). Every class a plain group holds writes
// p = pointAlong(origin, t, direction) for the t it returns, so the ray's exact point at that t
// lies within 2^-23 (|origin| + t |direction| + |position|) of the box on each axis (one rounding
// of p; for a plane's own hit, the rounding of its t as well). hullMisses takes a margin of
// more than 1e-5 times that (see ViewHull), and its slab sums in double err by far less than the
// room that leaves.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "raytrace/vec3.h"

class CsgGroup;

struct GroupHull {
    bool bounded = false;      // some side is bounded: the test can say no
    float lo[3] = {-INFINITY, -INFINITY, -INFINITY};
    float hi[3] = {INFINITY, INFINITY, INFINITY};
    double scale = 0.0;        // the largest bounded side's size, for the margin
};

// The hull of a group whose children are all plain (ChildClass Plain or Curved); unbounded for
// any other. Reads the children's classes, clip lists, positions and plane normals as they stand.
GroupHull hullOf(CsgGroup& group);

// A hull as the rays from one origin (in the group frame) meet it, with hullMisses' margin for
// any ray from there that enters the group's bounding sphere: its far wall tFar has
// tFar |direction| <= 2 |origin| + R (R the sphere's radius) up to a few roundings, so
// 1e-5 (3 |origin|_1 + R + scale + 1) covers every t it can hold.
struct ViewHull {
    bool ready = false;
    Vec3 origin;
    uint8_t axes = 0;  // bit per axis with a bounded side
    double fromLo[3] = {}, fromHi[3] = {};  // the sides less the margin, more the margin, less origin
};

// The hull for rays from origin into a bounding sphere of radius boundRadius; not ready where it
// bounds nothing.
inline ViewHull viewHullFrom(const GroupHull& hull, const Vec3& origin, double boundRadius)
{
    ViewHull view;
    if (!hull.bounded) return view;
    const double o[3] = {double(origin.x), double(origin.y), double(origin.z)};
    const double margin = 1e-5 * (3.0 * (std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2])) + boundRadius +
                                  hull.scale + 1.0);
    if (!std::isfinite(margin)) return view;
    for (int a = 0; a < 3; ++a) {
        if (hull.lo[a] == -INFINITY && hull.hi[a] == INFINITY) continue;
        view.axes |= static_cast<uint8_t>(1u << a);
        view.fromLo[a] = (double(hull.lo[a]) - margin) - o[a];
        view.fromHi[a] = (double(hull.hi[a]) + margin) - o[a];
    }
    view.origin = origin;
    view.ready = view.axes != 0;
    return view;
}

// Whether the ray local + t direction (in the group frame) surely has no point in the hull for
// 0 < t < tFar, tFar the far wall of the group's bounding sphere along it: then no child hit
// counts. Only for rays from the view hull's own origin; any other ray is not judged (false).
inline bool hullMisses(const ViewHull& hull, const Vec3& local, const Vec3& direction, float tFar)
{
    if (!(local.x == hull.origin.x && local.y == hull.origin.y && local.z == hull.origin.z)) return false;
    const double step[3] = {double(direction.x), double(direction.y), double(direction.z)};
    double enter = 0.0, leave = double(tFar);
    for (int a = 0; a < 3; ++a) {
        if (((hull.axes >> a) & 1) == 0) continue;
        if (step[a] == 0.0) {
            // The origin outside the slab stays there.
            if (hull.fromLo[a] > 0.0 || hull.fromHi[a] < 0.0) return true;
            continue;
        }
        double near = hull.fromLo[a] / step[a], far = hull.fromHi[a] / step[a];
        if (step[a] < 0.0) std::swap(near, far);
        if (near > enter) enter = near;
        if (far < leave) leave = far;
        if (enter > leave) return true;
    }
    return false;
}
