#include "compound/shadow_rays.h"

#include <typeinfo>

#include "compound/blob_cluster.h"
#include "compound/child_dispatch.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "raytrace/sphere.h"

// Why a shadow ray may stop at the first blocker, and a group at its first valid child hit.
//
// lightFrom asks every active object but the excluded one for its nearest hit. Besides the answer
// (some t with 0 < t < 1), those calls write two kinds of state:
//  (a) hit records (hitPoint, hitNormal) of the object and of every child it traces;
//  (b) lastHit of every group they reach: the object itself, its nested groups, the group of a
//      rotated object.
// The rotated object's cached turns are formed from its angle alone, here as there.
//
// (a) Every caller reads a hit record right after the intersect that wrote it, on that object:
// the renderer reads the nearest object of a search it has just made (no other object of the
// search shares a child with it: every object owns its children alone, and light spheres are never
// active); a group reads the child it has just traced (clip test, chooseHit) and contains() reads
// only a sibling's shape; a rotated object reads its group's. So a record a shadow ray would have
// written is written again before anyone reads it.
//
// (b) lastHit is read by id(), colourAt(), reflectivityAt(), hasId() and isEnabled().
//  - id(), colourAt(), reflectivityAt(): only of the nearest object of a search, right after it.
//  - hasId(x) on an active object, before every intersect of a search: x is 0 on primary rays, and
//    no object answers to 0 (ids start at 1), whatever its lastHit. Otherwise x is the id() of
//    the nearest object B of the search just made, read right after it. B answers to x and so is
//    skipped, untouched, by every ray until the next primary ray (the shadow rays from its surface
//    and the reflected search from it, with the same x). Any other object H answers to x only if
//    x names H itself or an object in H's own tree; ids are unique and trees disjoint, so H never
//    does, whatever H's lastHit holds. (So B's index in the active list stands for x, and the
//    planned searches skip B by its index without asking hasId: every class listed here answers
//    to its own id() as CsgGroup's and the base's hasId do.)
//  - isEnabled() of a nested group N, asked by its parent's child loop: N's own flag, and the flag
//    of the child lastHit names. Where every child of N answers true in every state (a plain child
//    with its flag set; a group with its flag set whose children all do so too), or N's own flag
//    is clear, the answer is the same whatever N's lastHit holds. planShadowRays checks that for
//    every nested group of every active object, once per render call (the flags change only
//    between frames), and that every object is of a class listed here; where either fails, the
//    plan is left empty and every shadow ray of the call asks in full.
// So what the early stops leave unwritten is never read, every full search (primary, reflected)
// takes the same values as before and makes the same choices, and the answer itself does not
// depend on which objects are asked or in which order once one blocks: the last blocker is asked
// first.

namespace {

enum ShadowKind : uint8_t {
    kAskedInFull = 0,  // not planned
    kPlain,            // intersect writes its own hit record only; hasId() is the base's own-id test
    kSphere,           // as kPlain, with Sphere::intersect
    kGroup,
    kRotated,
    kBlob,
};

// Whether the object's isEnabled() is true in every state of its tree.
bool enabledInEveryState(SceneObject& object)
{
    if ((object.enabled & 0xFF) == 0) return false;
    if (childClass(object) != ChildClass::Group) return true;
    CsgGroup& group = static_cast<CsgGroup&>(object);
    for (int i = 0; i < group.childCount; ++i) {
        if (!enabledInEveryState(*group.children[i])) return false;
    }
    return true;
}

// Whether every object below the group is of a class childClass lists, and every nested group's
// isEnabled() is the same whatever its lastHit holds.
bool treeAnswersWithoutRecords(CsgGroup& group, bool nested)
{
    bool childrenAlwaysEnabled = true;
    for (int i = 0; i < group.childCount; ++i) {
        SceneObject& child = *group.children[i];
        const ChildClass found = childClass(child);
        if (found == ChildClass::Other) return false;
        if (found == ChildClass::Group && !treeAnswersWithoutRecords(static_cast<CsgGroup&>(child), true))
            return false;
        if (!enabledInEveryState(child)) childrenAlwaysEnabled = false;
    }
    return !nested || (group.enabled & 0xFF) == 0 || childrenAlwaysEnabled;
}

ShadowKind kindOf(SceneObject& object)
{
    const std::type_info& type = typeid(object);
    if (type == typeid(CsgGroup))
        return treeAnswersWithoutRecords(static_cast<CsgGroup&>(object), false) ? kGroup : kAskedInFull;
    if (type == typeid(RotatedObject)) {
        CsgGroup* group = static_cast<RotatedObject&>(object).group;
        return group != nullptr && treeAnswersWithoutRecords(*group, false) ? kRotated : kAskedInFull;
    }
    if (type == typeid(Sphere) || type == typeid(TexturedSphere)) return kSphere;
    if (type == typeid(BlobCluster)) return kBlob;
    if (type == typeid(InnerSphere) || type == typeid(CheckerPlaneY) ||
        type == typeid(TexturedPlaneY))
        return kPlain;
    const ChildClass found = childClass(object);
    return found == ChildClass::Other || found == ChildClass::Group ? kAskedInFull : kPlain;
}

// Whether active[i] has a hit with 0 < t < 1 along toLight.
inline bool objectBlocks(const ShadowPlan& plan, int i, const Vec3& point, const Vec3& toLight)
{
    SceneObject* object = plan.active[i];
    float t;
    switch (plan.kinds[i]) {
    case kGroup:
        return static_cast<CsgGroup&>(*object).blocksWithin(point, toLight, toLight.dot(toLight), 1.0f);
    case kRotated: return static_cast<RotatedObject&>(*object).blocks(point, toLight);
    case kBlob: return static_cast<BlobCluster&>(*object).blocks(point, toLight);
    case kSphere: {
        const Sphere& sphere = static_cast<const Sphere&>(*object);
        t = sphereDistance(point, toLight, sphere.position, sphere.radiusSquared);
        break;
    }
    default: t = object->intersect(point, toLight); break;
    }
    return t > 0.0f && t < 1.0f;
}

bool blockedWithoutRecords(ShadowPlan& plan, const Vec3& point, const Vec3& toLight, int excludeIndex, int cache)
{
    const int first = plan.lastBlocker[cache];
    if (first >= 0 && first != excludeIndex && objectBlocks(plan, first, point, toLight)) return true;
    for (int i = 0; i < plan.count; ++i) {
        if (i == first || i == excludeIndex) continue;
        if (objectBlocks(plan, i, point, toLight)) {
            plan.lastBlocker[cache] = static_cast<int8_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

void planShadowRays(Scene& scene, ShadowPlan& plan)
{
    plan.blocked = nullptr;
    plan.active = scene.active;
    plan.count = scene.activeCount;
    if (plan.count < 0 || plan.count > kObjectSlots) return;
    for (int i = 0; i < plan.count; ++i) {
        const ShadowKind kind = kindOf(*scene.active[i]);
        if (kind == kAskedInFull) return;
        plan.kinds[i] = kind;
        SceneObject& object = *scene.active[i];
        plan.bounded[i] = kind == kSphere || kind == kGroup || kind == kBlob;
        plan.boundCentre[i] = object.position;
        plan.boundRadiusSquared[i] = kind == kSphere ? static_cast<Sphere&>(object).radiusSquared
                                   : kind == kGroup  ? static_cast<CsgGroup&>(object).boundRadiusSquared
                                                     : kBlobBoundRadiusSquared;
        if (kind == kRotated) {
            // The group's bound about the turn's centre, where the group sits at its own origin:
            // the turn keeps lengths and angles to within a few float roundings.
            const CsgGroup& group = *static_cast<RotatedObject&>(object).group;
            plan.bounded[i] = group.position.x == 0.0f && group.position.y == 0.0f && group.position.z == 0.0f;
            plan.boundRadiusSquared[i] = group.boundRadiusSquared;
        }
    }
    for (int8_t& last : plan.lastBlocker) last = -1;
    plan.blocked = blockedWithoutRecords;
}
