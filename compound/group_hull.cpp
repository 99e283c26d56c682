/*
 * Bounds where a group of plain children can be hit, without tracing a ray. Each child gets its
 * own box, narrowed by its own plane and by the planes on its clip list, and the group's box
 * encloses them all. The result is a snapshot, so a child moved afterwards needs a new hull.
 */
#include "compound/group_hull.h"

#include <initializer_list>
#include <typeinfo>

#include "compound/child_dispatch.h"
#include "compound/clip_planes.h"
#include "compound/csg_group.h"
#include "raytrace/plane_y.h"

namespace {

// The axis a plane perpendicular to one is perpendicular to (0, 1, 2), or -1 for any other object.
int planeAxis(const SceneObject& object)
{
    // typeid matches the exact class, so a class derived from one of these planes gives -1 and
    // bounds nothing.
    const std::type_info& type = typeid(object);
    if (type == typeid(PlaneX)) return 0;
    if (type == typeid(PlaneY)) return 1;
    if (type == typeid(PlaneZ)) return 2;
    return -1;
}

float component(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

GroupHull hullOf(CsgGroup& group)
{
    GroupHull hull;
    if (group.childCount <= 0 || group.childCount > kMaxGroupChildren) return GroupHull{};
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int c = 0; c < group.childCount; ++c) {
        SceneObject& child = *group.children[c];
        const ChildClass found = childClass(child);
        // One child of another class opens the whole hull, since its hits could lie outside any
        // box found here.
        if (found != ChildClass::Plain && found != ChildClass::Curved) return GroupHull{};
        float childLo[3] = {-INFINITY, -INFINITY, -INFINITY};
        float childHi[3] = {INFINITY, INFINITY, INFINITY};
        const int own = planeAxis(child);
        if (own >= 0) {
            childLo[own] = childHi[own] = component(child.position, own);
            if (!std::isfinite(childLo[own])) return GroupHull{};
        }
        for (int j = 0; j < group.clipCounts[c]; ++j) {
            const int k = group.clipLists[c][j];
            // Skipping a clip can only widen the box, so the hull still holds every hit.
            if (k < 0 || k >= group.childCount) continue;
            const SceneObject& side = *group.children[k];
            const int axis = planeAxis(side);
            if (axis < 0 || !std::isfinite(component(side.position, axis))) continue;
            // contains: (p - position) * normal < 0 on the axis.
            const float at = component(side.position, axis), normal = component(side.hitNormal, axis);
            // A plane at y = 5 with normal +1 contains y < 5, so childHi[1] drops to 5; another at
            // 3 lowers it to 3.
            if (normal > 0.0f && at < childHi[axis]) childHi[axis] = at;
            if (normal < 0.0f && at > childLo[axis]) childLo[axis] = at;
        }
        for (int a = 0; a < 3; ++a) {
            if (childLo[a] < lo[a]) lo[a] = childLo[a];
            if (childHi[a] > hi[a]) hi[a] = childHi[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        // Crossed sides open the axis: a lone child clipped to y > 4 and y < 2 leaves lo 4, hi 2,
        // and both become infinite.
        hull.lo[a] = lo[a] > -INFINITY && lo[a] <= hi[a] ? lo[a] : -INFINITY;
        hull.hi[a] = hi[a] < INFINITY && lo[a] <= hi[a] ? hi[a] : INFINITY;
        for (const float side : {hull.lo[a], hull.hi[a]}) {
            if (std::isfinite(side)) {
                hull.bounded = true;
                if (std::fabs(double(side)) > hull.scale) hull.scale = std::fabs(double(side));
            }
        }
    }
    return hull;
}
