// CsgGroup: a compound object of up to eight children placed in the group's own frame (the world
// frame shifted by the group's position). A child's hit counts only where its hit point lies
// inside every sibling on its clip list, so boxes, rings, arches and capsules are cut from planes,
// cylinders and spheres. To the scene a group is one object that answers for the child it hit.
#pragma once

#include <cstdint>

#include "compound/group_hull.h"
#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

// The kinds of group the constructor can build. The scene scripts reach pieces of these groups by
// child index, so each kind's child order is fixed.
enum CsgKind : int32_t {
    ArchGate = 0,
    SphereCap = 1,
    Tunnel = 2,
    Capsule = 3,
    ArchRamp = 4,
    Ring = 5,
    SegmentedRing = 6,
    GatePost = 30,
    ArchedLintel = 31,
    ArchedBlock = 32,
    CapsuleEndFront = 40,
    CapsuleEndBack = 41,
    CapsuleBody = 42,
    RingQuarterA = 50,
    RingQuarterB = 51,
    RingQuarterC = 52,
    RingQuarterD = 53,
};

constexpr int kMaxGroupChildren = 8;
constexpr int kMaxClipEntries = 8;

struct ConeRay;
struct ShadowCone;

class CsgGroup : public SceneObject {
public:
    // position = (x, y, z), then builds the children of the kind (each drawing its id as it is
    // made, so a nested group's children follow it). An unknown kind gives an empty group.
    CsgGroup(float x, float y, float z, int32_t kind);
    // Destroys every child, and with nested groups their whole trees.
    ~CsgGroup() override;

    // Nearest valid child hit in front of the far wall of the bounding sphere, or -1. A ray that
    // misses or touches the bounding sphere returns -1 without asking any child and leaves lastHit
    // alone; otherwise lastHit becomes the chosen child (-1 for none). On a hit, hitPoint (world
    // frame) and hitNormal are the chosen child's.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // With a hit child: whether that child's id() equals id; else whether the group's own id does.
    bool hasId(int32_t id) override;
    // The hit child's id(), else the group's own id.
    int32_t id() override;
    // The group's colour if below 8; else the hit child's colourAt(point); else 7.
    uint8_t colourAt(const Vec3& point) override;
    // The group's reflectivity if below 255; else the hit child's; else the group's.
    float reflectivityAt(const Vec3& point) override;
    // False when the group's own flag is clear; else the hit child's isEnabled(); else true.
    bool isEnabled() override;

    // Child `child` counts only where its hit point is inside the first `count` siblings listed in
    // `indices` (count is held to 0..8). Used while a kind is built.
    void setClipList(int child, int count, const int* indices);
    // The child found by the last intersect that reached the children, or null.
    SceneObject* hitChild() const;

    // intersect for a direction whose a = direction . direction is already formed.
    float intersectWithin(const Vec3& origin, const Vec3& direction, float a);
    // The children's part of intersect, for a ray in the group frame that enters the bounding
    // sphere with its far wall at tFar > 0 (a as above).
    [[gnu::noinline]] float intersectChildren(const Vec3& local, const Vec3& direction, float a, float tFar);
    // intersect with the children whose bit in seen is clear taken as misses, unasked, and with
    // viewHull asked first here and in every nested group: the same answer and the same lastHit
    // where every such child's own intersect would return -1 before writing anything (a view ray
    // that surely misses a nested group's bounding sphere, raytrace/view_culling.h) and every
    // viewHull is this group's hull as it stands; only the children's hit records may then be
    // left unwritten, which no later question reads.
    float intersectSeen(const Vec3& origin, const Vec3& direction, uint8_t seen);
    // intersectWithin the same way (all children seen).
    float intersectWithinSeen(const Vec3& origin, const Vec3& direction, float a);
    // Whether the child's hit from the last intersect counts: the child is enabled and its hit
    // point lies inside every sibling on its clip list. Changes nothing.
    bool isValidHit(int child);
    // The shadow ray's question, for a ray in the frame of the group's parent whose a is formed:
    // whether intersectWithin would return a t with 0 < t < limit. Writes no lastHit of this group
    // or of a nested one; children's hit records only as their intersect does. Exact only where
    // every nested group's isEnabled() is its own flag and no child is of a class childClass does
    // not list (see compound/shadow_rays.cpp).
    // childCones, where given with coneRay (the direction as the cones take it), holds a shadow cone
    // per child (raytrace/shadow_cone.h) for the light the direction leads to.
    bool blocksWithin(const Vec3& origin, const Vec3& direction, float a, float limit,
                      const ShadowCone* childCones = nullptr, const ConeRay* coneRay = nullptr);
    // Records the hit of children[lastHit] at t as the group's own and returns t: intersect's last
    // step, right after that child's intersect (it finishes the child's normal where it is due).
    float chooseHit(float t);

    int32_t childCount = 0;
    SceneObject* children[kMaxGroupChildren] = {};  // owned; index order is the test order
    uint8_t clipCounts[kMaxGroupChildren] = {};
    int32_t clipLists[kMaxGroupChildren][kMaxClipEntries] = {};
    float boundRadiusSquared = 0.0f;  // bounding sphere about position
    int32_t lastHit = -1;
    // hullOf(*this) as the view rays of one render call meet it, readied by the view planner for
    // that call and read by intersectSeen alone; not ready where no planner has readied it.
    ViewHull viewHull;
    bool viewHullsBelow = false;  // some child group, or a group below it, has its view hull ready

    // The exact classes of the children the shadow question traces without their hit records,
    // looked up once in the class list (compound/object_classes.h), on first use (Virtual: asked
    // through the virtual calls).
    enum class LeafShape : uint8_t {
        Virtual, Group, Plane, PlaneX, PlaneY, PlaneZ, Sphere, CylinderY, CylinderZ,
        InnerCylinderX, InnerCylinderY, InnerCylinderZ,
    };
    LeafShape leafShapes[kMaxGroupChildren] = {};
    bool leafShapesKnown = false;
    // Where every child is of a listed leaf shape: the planes that every valid child hit lies on
    // one side of, among those that cut the bounding sphere, formed by formShadowSlabs. A shadow
    // segment that lies wholly beyond one of them has no valid child hit (see formShadowSlabs).
    // Per axis of slabAxes[0 .. slabAxisCount-1]: below and above (infinite for none).
    uint8_t slabAxes[3] = {};
    int32_t slabAxisCount = 0;
    double slabLow[3] = {};
    double slabHigh[3] = {};
    double slabSize[3] = {};  // |low| + |high| of the finite ones
    // Where the slab along y or z has both planes and an inner cylinder along that axis holds a
    // hole every valid hit lies outside of (see holeHides in csg_group.cpp): 1 + the axis, else 0;
    // the hole's axis point across the axis, its radius, and the largest outer cylinder's radius.
    uint8_t holeAxis = 0;
    double holeU = 0.0, holeV = 0.0, holeRadius = 0.0, holeReach = 0.0;
    double holeLow = 0.0, holeHigh = 0.0, holeSize = 0.0;
    // Forms the slab planes from the children as they stand; the shadow planner calls it once
    // per render call, for every group it plans (the positions stay put during a call).
    void formShadowSlabs();

private:
    void lookUpLeafShapes();
    void findHole(int axis, double low, double high);
    // intersectChildren, the children whose bit in seen is clear taken as misses where masked.
    template <bool masked>
    float nearestChild(const Vec3& local, const Vec3& direction, float a, float tFar, uint8_t seen);
    float missedHull();
    [[gnu::noinline]] float intersectSeenChildren(const Vec3& local, const Vec3& direction, float a, float tFar,
                                                  uint8_t seen);

    // Whether every child's contains() reads only the child's fixed shape (Fixed...), and then
    // whether the children are all plain ones or all groups; looked up once, on first use.
    enum class ClipShapes : uint8_t { Unknown, Fixed, FixedLeaves, FixedGroups, Varying };
    ClipShapes clipsReadOnlyShape();

    ClipShapes clipShapes = ClipShapes::Unknown;  // of the fully built children, found on first use
};
