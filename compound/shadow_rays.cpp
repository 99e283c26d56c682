#include "compound/shadow_rays.h"

#include <cmath>

#include "compound/blob_cluster.h"
#include "compound/child_dispatch.h"
#include "compound/csg_group.h"
#include "compound/object_classes.h"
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
//    planned searches skip B by its index without asking hasId: every class with a shadow class answers
//    to its own id() as CsgGroup's and the base's hasId do.)
//  - isEnabled() of a nested group N, asked by its parent's child loop: N's own flag, and the flag
//    of the child lastHit names. Where every child of N answers true in every state (a plain child
//    with its flag set; a group with its flag set whose children all do so too), or N's own flag
//    is clear, the answer is the same whatever N's lastHit holds. planShadowRays checks that for
//    every nested group of every active object, once per render call (the flags change only
//    between frames), and that every object has a shadow class (compound/object_classes.h); where either fails, the
//    plan is left empty and every shadow ray of the call asks in full.
// So what the early stops leave unwritten is never read, every full search (primary, reflected)
// takes the same values as before and makes the same choices, and the answer itself does not
// depend on which objects are asked or in which order once one blocks: the last blocker is asked
// first.

namespace {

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

// How a shadow ray asks the object: its class's shadow class, or in full where a group's tree
// does not answer without its records.
ShadowClass kindOf(SceneObject& object)
{
    const ShadowClass listed = listedShadowClass(object);
    switch (listed) {
    case ShadowClass::Group:
        return treeAnswersWithoutRecords(static_cast<CsgGroup&>(object), false) ? listed : ShadowClass::InFull;
    case ShadowClass::Rotated: {
        CsgGroup* group = static_cast<RotatedObject&>(object).group;
        return group != nullptr && treeAnswersWithoutRecords(*group, false) ? listed : ShadowClass::InFull;
    }
    case ShadowClass::InFull:
    case ShadowClass::Plain:
    case ShadowClass::Sphere:
    case ShadowClass::Blob: return listed;
    }
    return ShadowClass::InFull;
}

// Whether active[i] has a hit with 0 < t < 1 along toLight (a = toLight . toLight), with the
// shadow cones of the ray's light.
inline bool objectBlocks(const ShadowPlan& plan, int i, const Vec3& point, const Vec3& toLight, float a,
                         const ShadowCone* cones, const ConeRay& coneRay)
{
    // A cone that rules the ray out has shown the object's first test, of its bound, a miss.
    const int own = plan.coneOf[i];
    if (own >= 0 && cones[own].misses(coneRay)) return false;
    SceneObject* object = plan.active[i];
    float t;
    switch (static_cast<ShadowClass>(plan.kinds[i])) {
    case ShadowClass::Group: {
        const int children = plan.childConesOf[i];
        return static_cast<CsgGroup&>(*object).blocksWithin(point, toLight, a, 1.0f,
                                                            children >= 0 ? cones + children : nullptr, &coneRay);
    }
    case ShadowClass::Rotated: {
        const int children = plan.childConesOf[i];
        return static_cast<RotatedObject&>(*object).blocks(point, toLight, children >= 0 ? cones + children : nullptr,
                                                           &coneRay);
    }
    case ShadowClass::Blob: return static_cast<BlobCluster&>(*object).blocks(point, toLight);
    case ShadowClass::Sphere: {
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
    const float a = toLight.dot(toLight);
    const ConeRay coneRay(toLight, a);
    const ShadowCone* cones = plan.cones[cache < kMaxLights ? cache : cache - kMaxLights];
    const int first = plan.lastBlocker[cache];
    if (first >= 0 && first != excludeIndex && objectBlocks(plan, first, point, toLight, a, cones, coneRay))
        return true;
    for (int i = 0; i < plan.count; ++i) {
        if (i == first || i == excludeIndex) continue;
        if (objectBlocks(plan, i, point, toLight, a, cones, coneRay)) {
            plan.lastBlocker[cache] = static_cast<int8_t>(i);
            return true;
        }
    }
    return false;
}

// The shadow cones of every light for the bounds of the active objects and of the nested groups
// of the groups among them (and of the turned rings' groups) whose children are all nested groups
// without clip lists (the arch gate, the capsules, the segmented rings), as far as the plan has room.
void planShadowCones(Scene& scene, ShadowPlan& plan)
{
    const int lights = scene.lightCount < 0 ? 0 : (scene.lightCount > kMaxLights ? kMaxLights : scene.lightCount);
    int used = 0;
    for (int i = 0; i < plan.count; ++i) {
        plan.coneOf[i] = -1;
        plan.childConesOf[i] = -1;
        if (!plan.bounded[i] || used >= ShadowPlan::kCones) continue;
        const Vec3& centre = plan.boundCentre[i];
        plan.coneOf[i] = static_cast<int8_t>(used);
        for (int j = 0; j < lights; ++j) {
            plan.cones[j][used] = shadowCone(scene.lights[j]->position, centre.x, centre.y, centre.z,
                                             plan.boundRadiusSquared[i], 0.0);
        }
        ++used;
        const ShadowClass kind = static_cast<ShadowClass>(plan.kinds[i]);
        if (kind != ShadowClass::Group && kind != ShadowClass::Rotated) continue;
        // A turned ring's group sits at the turn's centre (it is bounded), and the ray reaches it
        // turned by the float cosine and sine RotatedObject forms from its angle: the matrix
        // M = (c s; -s c) on (x, z). A nested group at c_k in the turned frame sits at
        // M^-1 c_k = (c x - s z, y, s x + c z) / (c^2 + s^2) from the centre; the turn's roundings
        // are within the cone's room (raytrace/shadow_cone.h).
        double turnC = 1.0, turnS = 0.0;
        if (kind == ShadowClass::Rotated) {
            const float angle = static_cast<const RotatedObject&>(*plan.active[i]).angle;
            turnC = static_cast<float>(std::cos(double(angle)));
            turnS = static_cast<float>(std::sin(double(angle)));
        }
        const double turnScale = turnC * turnC + turnS * turnS;
        const CsgGroup& group = kind == ShadowClass::Group ? static_cast<const CsgGroup&>(*plan.active[i])
                                                           : *static_cast<const RotatedObject&>(*plan.active[i]).group;
        if (used + group.childCount > ShadowPlan::kCones) continue;
        // Only where every child is a nested group without a clip list can the cones leave none.
        bool allNested = group.childCount > 0;
        for (int c = 0; c < group.childCount; ++c) {
            if (childClass(*group.children[c]) != ChildClass::Group || group.clipCounts[c] != 0) allNested = false;
        }
        if (!allNested) continue;
        plan.childConesOf[i] = static_cast<int8_t>(used);
        for (int c = 0; c < group.childCount; ++c) {
            const CsgGroup& child = static_cast<const CsgGroup&>(*group.children[c]);
            // The nested group's centre in double: off by a few roundings of 2^-53 at most, well
            // inside the cone's room.
            const double cx = child.position.x, cz = child.position.z;
            const double x = double(centre.x) + (turnC * cx - turnS * cz) / turnScale;
            const double y = double(centre.y) + double(child.position.y);
            const double z = double(centre.z) + (turnS * cx + turnC * cz) / turnScale;
            const double offset = std::sqrt(double(child.position.x) * child.position.x +
                                            double(child.position.y) * child.position.y +
                                            double(child.position.z) * child.position.z);
            for (int j = 0; j < lights; ++j) {
                plan.cones[j][used + c] =
                    shadowCone(scene.lights[j]->position, x, y, z, child.boundRadiusSquared, offset);
            }
        }
        used += group.childCount;
    }
}

// The slabs of every group of the tree, for the call.
void formSlabsOfTree(CsgGroup& group)
{
    group.formShadowSlabs();
    for (int i = 0; i < group.childCount; ++i) {
        SceneObject& child = *group.children[i];
        if (childClass(child) == ChildClass::Group) formSlabsOfTree(static_cast<CsgGroup&>(child));
    }
}

}  // namespace

void planShadowRays(Scene& scene, ShadowPlan& plan)
{
    plan.blocked = nullptr;
    plan.active = scene.active;
    plan.count = scene.activeCount;
    if (plan.count < 0 || plan.count > kObjectSlots) return;
    for (int i = 0; i < plan.count; ++i) {
        const ShadowClass kind = kindOf(*scene.active[i]);
        if (kind == ShadowClass::InFull) return;
        plan.kinds[i] = static_cast<uint8_t>(kind);
        SceneObject& object = *scene.active[i];
        plan.bounded[i] = kind == ShadowClass::Sphere || kind == ShadowClass::Group || kind == ShadowClass::Blob;
        plan.boundCentre[i] = object.position;
        plan.boundRadiusSquared[i] = kind == ShadowClass::Sphere ? static_cast<Sphere&>(object).radiusSquared
                                   : kind == ShadowClass::Group  ? static_cast<CsgGroup&>(object).boundRadiusSquared
                                                                 : kBlobBoundRadiusSquared;
        if (kind == ShadowClass::Rotated) {
            // The group's bound about the turn's centre, where the group sits at its own origin:
            // the turn keeps lengths and angles to within a few float roundings.
            const CsgGroup& group = *static_cast<RotatedObject&>(object).group;
            plan.bounded[i] = group.position.x == 0.0f && group.position.y == 0.0f && group.position.z == 0.0f;
            plan.boundRadiusSquared[i] = group.boundRadiusSquared;
        }
    }
    for (int8_t& last : plan.lastBlocker) last = -1;
    for (int i = 0; i < plan.count; ++i) {
        const ShadowClass kind = static_cast<ShadowClass>(plan.kinds[i]);
        if (kind == ShadowClass::Group) formSlabsOfTree(static_cast<CsgGroup&>(*scene.active[i]));
        if (kind == ShadowClass::Rotated) formSlabsOfTree(*static_cast<RotatedObject&>(*scene.active[i]).group);
    }
    planShadowCones(scene, plan);
    plan.blocked = blockedWithoutRecords;
}
