#include "compound/view_rays.h"

#include <cmath>
#include <typeinfo>

#include "compound/child_dispatch.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"

static_assert(kMaxNestedChildren == kMaxGroupChildren, "a bit of seen for every child of a group");

namespace {

float intersectSeenOf(SceneObject& object, ViewPlan::Via via, const Vec3& origin, const Vec3& direction, uint8_t seen)
{
    if (via == ViewPlan::TurnedGroup) return static_cast<RotatedObject&>(object).intersectSeen(origin, direction, seen);
    return static_cast<CsgGroup&>(object).intersectSeen(origin, direction, seen);
}

// Whether the hull is much smaller than the bounding sphere (radius r about the origin) on some
// axis, so that it turns many rays away.
bool hullWorthAsking(const GroupHull& hull, double r)
{
    for (int a = 0; a < 3; ++a) {
        const double extent = std::fmin(double(hull.hi[a]), r) - std::fmax(double(hull.lo[a]), -r);
        if (extent < 1.2 * r) return true;
    }
    return false;
}

// Every group of the tree gets its hull as the view rays from the camera (at local in the group's
// frame, as its intersect forms it) meet it, where it turns some of them away: the rest none.
// Whether some group of the tree has one.
bool readyHulls(CsgGroup& group, const Vec3& local)
{
    const GroupHull hull = hullOf(group);
    const double r = std::sqrt(double(group.boundRadiusSquared));
    group.viewHull = hullWorthAsking(hull, r) ? viewHullFrom(hull, local, r) : ViewHull{};
    // From inside the box (the margin's room) every ray meets it.
    const ViewHull& view = group.viewHull;
    bool inside = view.ready;
    for (int a = 0; a < 3 && inside; ++a) {
        if (((view.axes >> a) & 1) != 0 && !(view.fromLo[a] <= 0.0 && view.fromHi[a] >= 0.0)) inside = false;
    }
    if (inside) group.viewHull = ViewHull{};
    group.viewHullsBelow = false;
    for (int c = 0; c < group.childCount && c < kMaxGroupChildren; ++c) {
        SceneObject& child = *group.children[c];
        if (childClass(child) == ChildClass::Group &&
            readyHulls(static_cast<CsgGroup&>(child), difference(local, child.position)))
            group.viewHullsBelow = true;
    }
    return group.viewHull.ready || group.viewHullsBelow;
}

}  // namespace

void planViewRays(Scene& scene, const ShadowPlan& plan, const Vec3& camera, ViewPlan& view)
{
    view.intersectSeen = intersectSeenOf;
    view.nestedCount = 0;
    const int32_t count = plan.count < 0 ? 0 : (plan.count > kObjectSlots ? kObjectSlots : plan.count);
    for (int32_t i = 0; i < count; ++i) {
        view.nestedOf[i] = -1;
        view.via[i] = ViewPlan::Intersect;
        view.hulls[i] = false;
        SceneObject& object = *scene.active[i];
        ViewNested& nested = view.nested[view.nestedCount];
        CsgGroup* group = nullptr;
        // Where the group's intersect starts from: the camera, or the camera turned into the ring.
        Vec3 origin = camera;
        nested.turned = false;
        if (childClass(object) == ChildClass::Group) {
            group = &static_cast<CsgGroup&>(object);
        } else if (typeid(object) == typeid(RotatedObject)) {
            RotatedObject& ring = static_cast<RotatedObject&>(object);
            group = ring.group;
            const Vec3 anyDirection{0.0f, 0.0f, 1.0f};
            Vec3 turnedDirection;
            ring.turnRay(camera, anyDirection, origin, turnedDirection);
            ring.turnInto(nested.turnCos, nested.turnSin);
            nested.turned = true;
        }
        if (group == nullptr || typeid(*group) != typeid(CsgGroup)) continue;
        // intersectWithin's group frame, then each nested group's own.
        const Vec3 local = difference(origin, group->position);
        view.hulls[i] = readyHulls(*group, local);
        view.via[i] = nested.turned ? ViewPlan::TurnedGroup : ViewPlan::Group;
        nested.cullable = 0;
        for (int c = 0; c < group->childCount && c < kMaxGroupChildren; ++c) {
            SceneObject& child = *group->children[c];
            if (childClass(child) != ChildClass::Group) continue;
            nested.cullable |= static_cast<uint8_t>(1u << c);
            nested.camera[c] = difference(local, child.position);
            nested.radiusSquared[c] = static_cast<CsgGroup&>(child).boundRadiusSquared;
        }
        if (nested.cullable != 0) view.nestedOf[i] = static_cast<int8_t>(view.nestedCount++);
    }
}
