#include "compound/csg_group.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compound/child_dispatch.h"
#include "compound/clip_surfaces.h"
#include "compound/csg_kinds.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/shadow_cone.h"
#include "raytrace/sphere.h"

CsgGroup::CsgGroup(float x, float y, float z, int32_t kind)
{
    position.set(x, y, z);
    buildGroupKind(*this, kind);
    // Most children's hits are never picked: those that normalise their normal leave it to
    // chooseHit. Only chooseHit reads a child's normal, right after the child's intersect.
    for (int i = 0; i < childCount; ++i) {
        if (childClass(*children[i]) == ChildClass::Curved) children[i]->normalisedByOwner = true;
    }
}

CsgGroup::~CsgGroup()
{
    for (int i = 0; i < childCount; ++i) delete children[i];
}

namespace {

// The clip half of CsgGroup::isValidHit: the child's hit point lies inside every listed sibling.
inline bool insideClips(CsgGroup& group, int child)
{
    const Vec3& point = group.children[child]->hitPoint;
    for (int j = 0; j < group.clipCounts[child]; ++j) {
        if (!group.children[group.clipLists[child][j]]->contains(point)) return false;
    }
    return true;
}

// The far wall t > 0 of the bounding sphere along a ray from local (the group frame), or -1 where
// the ray misses or touches the sphere or the far wall lies behind it.
inline float farWall(const Vec3& local, const Vec3& direction, float a, float boundRadiusSquared)
{
    if (a == 0.0f) return -1.0f;
    const float b = local.dot(direction);
    const float disc = static_cast<float>(double(b) * double(b)
        - double(a) * (double(local.dot(local)) - double(boundRadiusSquared)));
    if (disc <= 0.0f) return -1.0f;
    // a > 0, so a far wall behind the origin shows in the sign of the numerator, before the
    // division; a positive quotient can still round to 0.
    const double farNumerator = std::sqrt(double(disc)) - double(b);
    if (farNumerator <= 0.0) return -1.0f;
    const float tFar = static_cast<float>(farNumerator / double(a));
    return tFar <= 0.0f ? -1.0f : tFar;
}

}  // namespace

float CsgGroup::intersect(const Vec3& origin, const Vec3& direction)
{
    return intersectWithin(origin, direction, direction.dot(direction));
}

float CsgGroup::intersectWithin(const Vec3& origin, const Vec3& direction, float a)
{
    // Children live in the group frame; t is the same there since the direction is unchanged.
    const Vec3 local = difference(origin, position);
    const float tFar = farWall(local, direction, a, boundRadiusSquared);
    if (tFar <= 0.0f) return -1.0f;
    // Most rays miss the bounding sphere: the children are traced in a call of their own, so
    // the miss above stays a short leaf.
    return intersectChildren(local, direction, a, tFar);
}

float CsgGroup::intersectChildren(const Vec3& local, const Vec3& direction, float a, float tFar)
{
    return nearestChild<false>(local, direction, a, tFar, 0xFF);
}

float CsgGroup::intersectSeen(const Vec3& origin, const Vec3& direction, uint8_t seen)
{
    const float a = direction.dot(direction);
    const Vec3 local = difference(origin, position);
    const float tFar = farWall(local, direction, a, boundRadiusSquared);
    if (tFar <= 0.0f) return -1.0f;
    if (viewHull.ready && hullMisses(viewHull, local, direction, tFar)) return missedHull();
    if (seen == 0xFF && !viewHullsBelow) return intersectChildren(local, direction, a, tFar);
    return intersectSeenChildren(local, direction, a, tFar, seen);
}

float CsgGroup::intersectWithinSeen(const Vec3& origin, const Vec3& direction, float a)
{
    const Vec3 local = difference(origin, position);
    const float tFar = farWall(local, direction, a, boundRadiusSquared);
    if (tFar <= 0.0f) return -1.0f;
    if (viewHull.ready && hullMisses(viewHull, local, direction, tFar)) return missedHull();
    if (!viewHullsBelow) return intersectChildren(local, direction, a, tFar);
    return intersectSeenChildren(local, direction, a, tFar, 0xFF);
}

float CsgGroup::missedHull()
{
    // A ray that passes the hull finds no valid child hit below tFar (compound/group_hull.h): the
    // children's loop would end with lastHit -1 and -1, having written only their hit records.
    lastHit = -1;
    return -1.0f;
}

float CsgGroup::intersectSeenChildren(const Vec3& local, const Vec3& direction, float a, float tFar, uint8_t seen)
{
    return nearestChild<true>(local, direction, a, tFar, seen);
}

template <bool masked>
float CsgGroup::nearestChild(const Vec3& local, const Vec3& direction, float a, float tFar, uint8_t seen)
{
    // A child left out of seen is one that would miss before writing anything: a miss here too.
    auto unseen = [seen](int i) { return masked && ((seen >> i) & 1) == 0; };

    // Strictly nearer only: of equal distances the lower index wins, and nothing at or beyond the
    // far wall of the bounding sphere is ever chosen. The clip tests change nothing, so they run
    // only for a child nearer than the best valid one so far.
    const ClipShapes shapes = clipsReadOnlyShape();
    if (shapes == ClipShapes::FixedLeaves) {
        // The loop below for children that are all plain: none is a group.
        lastHit = -1;
        float best = tFar;
        for (int i = 0; i < childCount; ++i) {
            SceneObject& child = *children[i];
            if ((child.enabled & 0xFF) == 0 || unseen(i)) continue;
            const float t = child.intersect(local, direction);
            if (t > 0.0f && t < best && insideClips(*this, i)) {
                best = t;
                lastHit = i;
            }
        }
        return lastHit < 0 ? -1.0f : chooseHit(best);
    }
    if (shapes == ClipShapes::FixedGroups) {
        // The loop below for children that are all groups.
        lastHit = -1;
        float best = tFar;
        for (int i = 0; i < childCount; ++i) {
            CsgGroup& child = static_cast<CsgGroup&>(*children[i]);
            if (unseen(i) || !child.CsgGroup::isEnabled()) continue;
            // CsgGroup::intersect along the same direction, whose a is already known.
            const float t = masked && (child.viewHull.ready || child.viewHullsBelow)
                                ? child.intersectWithinSeen(local, direction, a)
                                : child.intersectWithin(local, direction, a);
            if (t > 0.0f && t < best && child.CsgGroup::isEnabled() && insideClips(*this, i)) {
                best = t;
                lastHit = i;
            }
        }
        return lastHit < 0 ? -1.0f : chooseHit(best);
    }
    if (shapes != ClipShapes::Varying) {
        // A clip test then reads only a sibling's shape, never what its intersect writes, so each
        // child is judged right after it is traced: the same tests on the same values.
        lastHit = -1;
        float best = tFar;
        for (int i = 0; i < childCount; ++i) {
            SceneObject& child = *children[i];
            if (unseen(i) || !childEnabled(child)) continue;  // a child not asked is a miss
            const float t = masked && childClass(child) == ChildClass::Group
                                ? static_cast<CsgGroup&>(child).intersectSeen(local, direction, 0xFF)
                                : child.intersect(local, direction);
            // isValidHit without asking a plain child's flag again: its intersect never writes it.
            if (t > 0.0f && t < best && (childClass(child) != ChildClass::Group || childEnabled(child)) &&
                insideClips(*this, i)) {
                best = t;
                lastHit = i;
            }
        }
        return lastHit < 0 ? -1.0f : chooseHit(best);
    }

    float distances[kMaxGroupChildren];
    for (int i = 0; i < childCount; ++i) {
        distances[i] = -1.0f;  // a child not asked is a miss
        if (!unseen(i) && childEnabled(*children[i])) distances[i] = children[i]->intersect(local, direction);
    }
    lastHit = -1;
    float best = tFar;
    for (int i = 0; i < childCount; ++i) {
        if (distances[i] > 0.0f && distances[i] < best && isValidHit(i)) {
            best = distances[i];
            lastHit = i;
        }
    }
    return lastHit < 0 ? -1.0f : chooseHit(best);
}

namespace {

// The t the child's intersect returns, for a child of a listed leaf shape, without its hit
// record; the record's point would be pointAlong(origin, t, direction), as each of them writes it.
inline float leafDistance(LeafShape shape, SceneObject& child, const Vec3& origin, const Vec3& direction)
{
    switch (shape) {
    case LeafShape::Plane: return static_cast<const Plane&>(child).distance(origin, direction);
    case LeafShape::PlaneX: return static_cast<const PlaneX&>(child).distance(origin, direction);
    case LeafShape::PlaneY: return static_cast<const PlaneY&>(child).distance(origin, direction);
    case LeafShape::PlaneZ: return static_cast<const PlaneZ&>(child).distance(origin, direction);
    case LeafShape::Sphere: {
        const Sphere& sphere = static_cast<const Sphere&>(child);
        return sphereDistance(origin, direction, sphere.position, sphere.radiusSquared);
    }
    case LeafShape::CylinderY: {
        float t;
        return static_cast<const CylinderY&>(child).root(origin, direction, t) ? t : -1.0f;
    }
    case LeafShape::CylinderZ: {
        float t;
        return static_cast<const CylinderZ&>(child).root(origin, direction, t) ? t : -1.0f;
    }
    case LeafShape::InnerCylinderX: return static_cast<const InnerCylinderX&>(child).distance(origin, direction);
    case LeafShape::InnerCylinderY: return static_cast<const InnerCylinderY&>(child).distance(origin, direction);
    case LeafShape::InnerCylinderZ: return static_cast<const InnerCylinderZ&>(child).distance(origin, direction);
    case LeafShape::Virtual:
    case LeafShape::Group: break;
    }
    return child.intersect(origin, direction);
}

// The sibling's contains(point), called directly where its exact class is a listed leaf shape.
inline bool leafContains(LeafShape shape, SceneObject& sibling, const Vec3& point)
{
    switch (shape) {
    case LeafShape::Plane: return static_cast<Plane&>(sibling).Plane::contains(point);
    case LeafShape::PlaneX: return static_cast<PlaneX&>(sibling).PlaneX::contains(point);
    case LeafShape::PlaneY: return static_cast<PlaneY&>(sibling).PlaneY::contains(point);
    case LeafShape::PlaneZ: return static_cast<PlaneZ&>(sibling).PlaneZ::contains(point);
    case LeafShape::Sphere: return static_cast<Sphere&>(sibling).Sphere::contains(point);
    case LeafShape::CylinderY: return static_cast<CylinderY&>(sibling).CylinderY::contains(point);
    case LeafShape::CylinderZ: return static_cast<CylinderZ&>(sibling).CylinderZ::contains(point);
    case LeafShape::InnerCylinderX: return static_cast<InnerCylinderX&>(sibling).InnerCylinderX::contains(point);
    case LeafShape::InnerCylinderY: return static_cast<InnerCylinderY&>(sibling).InnerCylinderY::contains(point);
    case LeafShape::InnerCylinderZ: return static_cast<InnerCylinderZ&>(sibling).InnerCylinderZ::contains(point);
    case LeafShape::Virtual:
    case LeafShape::Group: break;
    }
    return sibling.contains(point);
}

// insideClips for a hit point of the child that its intersect would have recorded.
inline bool insideClipsAt(const CsgGroup& group, int child, const Vec3& point)
{
    for (int j = 0; j < group.clipCounts[child]; ++j) {
        const int sibling = group.clipLists[child][j];
        if (!leafContains(group.leafShapes[sibling], *group.children[sibling], point)) return false;
    }
    return true;
}

}  // namespace

void CsgGroup::lookUpLeafShapes()
{
    for (int i = 0; i < childCount; ++i) {
        leafShapes[i] = listedLeafShape(*children[i]);
    }
    leafShapesKnown = true;
}

// Why a shadow segment that passes no point within every slab has no valid child hit. The group
// counts only hits with 0 < t < bound <= 1 along o + t d (the group frame). Take a slab plane q:
// x = X facing +x (it contains p.x < X); every child is clipped by q or is a plane x = X' <= X
// (q itself among them). (1) A child clipped by q: its hit point's x is fl(o.x + t d.x) (the
// product exact in double, the sum rounded to double, then to float), within 6e-8 (|o.x| + |d.x|)
// of the exact o.x + t d.x, and below X where it counts: so o.x + t d.x < X + m,
// m = 2.5e-7 (|o.x| + |d.x| + |low| + |high|). (2) A plane x = X': its t is
// fl(fl(X' - o.x) / d.x), within 1.2e-7 of the exact quotient, so o.x + t d.x lies within
// 1.2e-7 |X' - o.x| < m of X' <= X. Mirrored for a plane facing -x, and for y and z. So the t of a
// valid hit lies in [0, 1] and, on every axis, where o + t d is within the slab widened by m: the
// quotients (low - m - o.x) / d.x and (high + m - o.x) / d.x bound that set to a few 2^-53 of
// their size, and where those intervals and [0, 1] have no t in common (by more than that), no
// child hit counts. With one slab this is the segment lying wholly beyond a plane (no quotient
// needed). The planes' positions and normals are read when the slabs are formed, once per render
// call.
// Why no child hit counts where, over the t of the segment o + t d within the widened slab along
// the hole's axis (those t, clamped to [0, 1], hold every hit that can count: the slab proof below),
// the segment stays inside the hole by m = 1e-6 (|o'| + R)^2 / ri + 1e-6 (|o'| + |d'| + |X| + R)
// (o' = o - X and d' across the axis, X the axis point, ri the hole's radius, R the largest
// cylinder's; the farthest point of that stretch from the axis is one of its ends, the squared
// distance being convex in t). Every child is clipped by the inner cylinder q (which contains
// only what is outside the hole) or is an outer cylinder about the same axis with radius
// rc >= ri, and the cylinders are clipped by both slab planes. (1) A child clipped by q: its hit
// point is rounded from a point of that stretch, within 1e-7 (|o'| + |d'| + |X|) across the axis,
// so inside the hole: q does not contain it. (2) A cylinder (q or an outer one): its root is the
// root tau of its quadratic with the float a and b (whose points lie within
// 5e-7 (|o'| + rc)^2 / rc of its circle) moved by the roundings of disc, sqrt and quotient; the
// line passes the axis within ri - m, so disc >= a ri m / 2 and the move is below
// 3e-7 (|o'| + rc) along the line, and the cylinder's origin is off the group's by 1e-7 (|o'| + |X|):
// the hit point lies within m of radius rc >= ri, so outside the stretch, so outside the widened
// slab, and a slab plane does not contain it.
namespace {

// Whether sibling q is on child c's clip list.
bool clippedBy(const CsgGroup& group, int c, int q)
{
    for (int j = 0; j < group.clipCounts[c]; ++j) {
        if (group.clipLists[c][j] == q) return true;
    }
    return false;
}

}  // namespace

void CsgGroup::findHole(int axis, double low, double high)
{
    const LeafShape inner = axis == 1 ? LeafShape::InnerCylinderY : LeafShape::InnerCylinderZ;
    const LeafShape outer = axis == 1 ? LeafShape::CylinderY : LeafShape::CylinderZ;
    const int u = 0, v = axis == 1 ? 2 : 1;
    for (int q = 0; q < childCount; ++q) {
        if (leafShapes[q] != inner) continue;
        const float* point = &children[q]->position.x;
        const float r2 = axis == 1 ? static_cast<const InnerCylinderY&>(*children[q]).radiusSquared
                                   : static_cast<const InnerCylinderZ&>(*children[q]).radiusSquared;
        double reach = std::sqrt(double(r2));
        bool hides = r2 > 0.0f;
        for (int c = 0; c < childCount && hides; ++c) {
            if (c == q) continue;
            if (clippedBy(*this, c, q)) continue;
            const float* other = &children[c]->position.x;
            const float otherR2 = leafShapes[c] != outer ? 0.0f
                                : axis == 1 ? static_cast<const CylinderY&>(*children[c]).radiusSquared
                                            : static_cast<const CylinderZ&>(*children[c]).radiusSquared;
            hides = leafShapes[c] == outer && other[u] == point[u] && other[v] == point[v] && otherR2 >= r2;
            if (hides && std::sqrt(double(otherR2)) > reach) reach = std::sqrt(double(otherR2));
        }
        if (!hides || !(reach < 1e15)) continue;
        holeAxis = static_cast<uint8_t>(1 + axis);
        holeU = point[u];
        holeV = point[v];
        holeRadius = std::sqrt(double(r2));
        holeReach = reach;
        holeLow = low;
        holeHigh = high;
        holeSize = std::fabs(low) + std::fabs(high);
        return;
    }
}

void CsgGroup::formShadowSlabs()
{
    if (!leafShapesKnown) lookUpLeafShapes();
    slabAxisCount = 0;
    holeAxis = 0;
    for (int i = 0; i < childCount; ++i) {
        if (leafShapes[i] == LeafShape::Virtual || leafShapes[i] == LeafShape::Group) return;
    }
    const LeafShape planes[3] = {LeafShape::PlaneX, LeafShape::PlaneY, LeafShape::PlaneZ};
    const double reach = std::sqrt(double(boundRadiusSquared));
    for (int axis = 0; axis < 3; ++axis) {
        double low = -INFINITY, high = INFINITY;
        for (int q = 0; q < childCount; ++q) {
            if (leafShapes[q] != planes[axis]) continue;
            const double place = (&children[q]->position.x)[axis];
            const float normal = (&children[q]->hitNormal.x)[axis];
            if (!(normal == 1.0f || normal == -1.0f)) continue;
            // A plane that misses the bounding sphere cuts off only what its test cuts off.
            if (!(std::fabs(place) < reach)) continue;
            const bool facingUp = normal > 0.0f;
            bool bounds = true;
            for (int c = 0; c < childCount && bounds; ++c) {
                if (c == q) continue;
                if (clippedBy(*this, c, q)) continue;
                // A plane of the same axis on the slab's side of q.
                const double other = (&children[c]->position.x)[axis];
                bounds = leafShapes[c] == planes[axis] && (facingUp ? other <= place : other >= place);
            }
            if (!bounds) continue;
            if (facingUp && place < high) high = place;
            if (!facingUp && place > low) low = place;
        }
        if (low == -INFINITY && high == INFINITY) continue;
        if (low != -INFINITY && high != INFINITY && axis != 0) findHole(axis, low, high);
        slabAxes[slabAxisCount] = static_cast<uint8_t>(axis);
        slabLow[slabAxisCount] = low;
        slabHigh[slabAxisCount] = high;
        slabSize[slabAxisCount] =
            (low == -INFINITY ? 0.0 : std::fabs(low)) + (high == INFINITY ? 0.0 : std::fabs(high));
        ++slabAxisCount;
    }
}

namespace {

// Whether no point of the segment local + t direction, 0 <= t <= 1, lies within every slab of
// the group, each widened by its margin: then no child hit counts.
inline bool outsideSlabs(const CsgGroup& group, const Vec3& local, const Vec3& direction)
{
    const float* o = &local.x;
    const float* d = &direction.x;
    if (group.slabAxisCount == 1) {
        // One slab: the segment lies wholly beyond one of its planes, without the quotients.
        const int axis = group.slabAxes[0];
        const double start = o[axis];
        const double end = start + double(d[axis]);
        const double margin = 2.5e-7 * (std::fabs(start) + std::fabs(double(d[axis])) + group.slabSize[0]);
        const double low = start < end ? start : end;
        const double high = start < end ? end : start;
        return low > group.slabHigh[0] + margin || high < group.slabLow[0] - margin;
    }
    double enter = 0.0, exit = 1.0;
    for (int k = 0; k < group.slabAxisCount; ++k) {
        const int axis = group.slabAxes[k];
        const double start = o[axis];
        const double step = d[axis];
        const double margin = 2.5e-7 * (std::fabs(start) + std::fabs(step) + group.slabSize[k]);
        const double low = group.slabLow[k] - margin;
        const double high = group.slabHigh[k] + margin;
        if (step == 0.0) {
            if (start < low || start > high) return true;
            continue;
        }
        double t0 = (low - start) / step;
        double t1 = (high - start) / step;
        if (step < 0.0) std::swap(t0, t1);
        if (t0 > enter) enter = t0;
        if (t1 < exit) exit = t1;
    }
    // The quotients are off by a few 2^-53 of their size at most.
    return enter - exit > 1e-9 * (1.0 + std::fabs(enter) + std::fabs(exit));
}

// Whether the stretch of the segment within the widened slab along the hole's axis stays inside
// the hole by the margin (the proof at findHole): then no child hit counts.
inline bool holeHides(const CsgGroup& group, const Vec3& local, const Vec3& direction)
{
    const float* o = &local.x;
    const float* d = &direction.x;
    const int axis = group.holeAxis - 1;
    const int u = 0, v = axis == 1 ? 2 : 1;
    const double start = o[axis];
    const double step = d[axis];
    double from = 0.0, to = 1.0;
    if (step != 0.0) {
        const double margin = 2.5e-7 * (std::fabs(start) + std::fabs(step) + group.holeSize);
        double t0 = (group.holeLow - margin - start) / step;
        double t1 = (group.holeHigh + margin - start) / step;
        if (step < 0.0) std::swap(t0, t1);
        const double slack = 1e-9 * (1.0 + std::fabs(t0) + std::fabs(t1));
        if (t0 - slack > from) from = t0 - slack;
        if (t1 + slack < to) to = t1 + slack;
        if (!(from <= to)) return false;  // the slab test has its own word on that
    }
    const double ou = double(o[u]) - group.holeU, ov = double(o[v]) - group.holeV;
    const double du = d[u], dv = d[v];
    const double across = std::fabs(ou) + std::fabs(ov);  // at least |o'|
    const double acrossD = std::fabs(du) + std::fabs(dv);
    const double reach = across + group.holeReach;
    const double margin = 1e-6 * reach * reach / group.holeRadius +
                          1e-6 * (across + acrossD + std::fabs(group.holeU) + std::fabs(group.holeV) + group.holeReach);
    if (!(margin < group.holeRadius)) return false;
    const double inside = group.holeRadius - margin;
    // The squared distances are formed in double, off by far less than the slack.
    const double limit = inside * inside - 1e-14 * (across + acrossD) * (across + acrossD);
    const double u0 = ou + from * du, v0 = ov + from * dv;
    const double u1 = ou + to * du, v1 = ov + to * dv;
    return u0 * u0 + v0 * v0 < limit && u1 * u1 + v1 * v1 < limit;
}

}  // namespace

bool CsgGroup::blocksWithin(const Vec3& origin, const Vec3& direction, float a, float limit,
                            const ShadowCone* childCones, const ConeRay* coneRay)
{
    // The children a cone does not rule out (a cone has shown a nested group's bound test a miss,
    // so it answers false). Where none is left the answer is false, whatever the bound test says.
    uint32_t open = ~0u;
    if (childCones != nullptr) {
        open = 0;
        for (int i = 0; i < childCount; ++i) {
            if (!childCones[i].misses(*coneRay)) open |= 1u << i;
        }
        if (open == 0) return false;
    }
    // The bounding sphere's test of intersectWithin.
    const Vec3 local = difference(origin, position);
    if (slabAxisCount > 0 && outsideSlabs(*this, local, direction)) return false;
    if (holeAxis != 0 && holeHides(*this, local, direction)) return false;
    const float tFar = farWall(local, direction, a, boundRadiusSquared);
    if (tFar <= 0.0f) return false;
    // intersectWithin returns the nearest valid child hit below tFar, and that is below limit
    // exactly when some valid child hit lies in 0 < t < min(tFar, limit): the first one found
    // answers. A nested group without a clip list of its own counts when some hit of its own lies
    // below that bound: the same question one level down. With a clip list its hit point is
    // needed, so it is traced in full.
    // A child of a listed leaf shape is asked for its t alone: its hit record is read by no one
    // but the clip test right after (compound/shadow_rays.cpp), which is given the point the
    // record would hold, and only for a t that can count.
    const float bound = tFar < limit ? tFar : limit;
    if (!leafShapesKnown) lookUpLeafShapes();
    for (int i = 0; i < childCount; ++i) {
        SceneObject& child = *children[i];
        // isEnabled() of every child is its own flag here, for a nested group too.
        if ((child.enabled & 0xFF) == 0) continue;
        const LeafShape shape = leafShapes[i];
        if (shape == LeafShape::Group) {
            CsgGroup& group = static_cast<CsgGroup&>(child);
            if (clipCounts[i] == 0) {
                if ((open >> i & 1u) == 0) continue;
                if (group.blocksWithin(local, direction, a, bound)) return true;
                continue;
            }
            const float t = group.intersectWithin(local, direction, a);
            if (t > 0.0f && t < bound && insideClips(*this, i)) return true;
            continue;
        }
        if (shape == LeafShape::Virtual) {
            const float t = child.intersect(local, direction);
            if (t > 0.0f && t < bound && insideClips(*this, i)) return true;
            continue;
        }
        const float t = leafDistance(shape, child, local, direction);
        if (t > 0.0f && t < bound && insideClipsAt(*this, i, pointAlong(local, t, direction))) return true;
    }
    return false;
}

float CsgGroup::chooseHit(float t)
{
    SceneObject& chosen = *children[lastHit];
    // The chosen hit is t > 0, so the child's intersect has just written its normal.
    if (chosen.normalisedByOwner) chosen.hitNormal.normalize();
    hitPoint = sum(chosen.hitPoint, position);
    hitNormal = chosen.hitNormal;
    return t;
}

CsgGroup::ClipShapes CsgGroup::clipsReadOnlyShape()
{
    if (clipShapes == ClipShapes::Unknown) {
        // Every Plain, Curved and Group child answers contains() from its shape alone (planes keep
        // their fixed normal, a group's contains is the base's false); any other class might not.
        int groups = 0;
        bool listed = true;
        for (int i = 0; i < childCount; ++i) {
            const ChildClass found = childClass(*children[i]);
            if (found == ChildClass::Other) listed = false;
            if (found == ChildClass::Group) ++groups;
        }
        clipShapes = !listed ? ClipShapes::Varying
                   : groups == 0 ? ClipShapes::FixedLeaves
                   : groups == childCount ? ClipShapes::FixedGroups
                   : ClipShapes::Fixed;
    }
    return clipShapes;
}

bool CsgGroup::isValidHit(int child)
{
    SceneObject& hit = *children[child];
    if (!childEnabled(hit)) return false;
    for (int j = 0; j < clipCounts[child]; ++j) {
        if (!children[clipLists[child][j]]->contains(hit.hitPoint)) return false;
    }
    return true;
}

SceneObject* CsgGroup::hitChild() const
{
    return (lastHit >= 0 && lastHit < childCount) ? children[lastHit] : nullptr;
}

bool CsgGroup::hasId(int32_t id)
{
    if (SceneObject* child = hitChild()) return child->id() == id;
    return ownId == id;
}

int32_t CsgGroup::id()
{
    if (SceneObject* child = hitChild()) return child->id();
    return ownId;
}

uint8_t CsgGroup::colourAt(const Vec3& point)
{
    if (colour < 8) return colour;
    if (SceneObject* child = hitChild()) return child->colourAt(point);
    return 7;
}

float CsgGroup::reflectivityAt(const Vec3& point)
{
    if (reflectivity < 255.0f) return reflectivity;
    if (SceneObject* child = hitChild()) return child->reflectivityAt(point);
    return reflectivity;
}

bool CsgGroup::isEnabled()
{
    if ((enabled & 0xFF) == 0) return false;  // the group's own flag, as SceneObject::isEnabled
    if (SceneObject* child = hitChild()) return childEnabled(*child);
    return true;
}

void CsgGroup::setClipList(int child, int count, const int* indices)
{
    count = std::clamp(count, 0, kMaxClipEntries);
    clipCounts[child] = static_cast<uint8_t>(count);
    for (int j = 0; j < count; ++j) clipLists[child][j] = indices[j];
}
