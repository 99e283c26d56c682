/*
 * Checks how a CsgGroup turns the answers of its children into one answer for a ray. makeGroup
 * starts from a group without children and fills its public fields by hand, with Probes that
 * return a set distance, with real planes or with further groups. intersect first tests the
 * bounding sphere, then takes the nearest child that its clip list does not reject, and records it
 * in lastHit. The id, colour, reflectivity and enabled queries read lastHit afterwards, so the
 * tests trace a ray before asking them.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"

namespace {

constexpr int32_t kNoSuchKind = 99;

// A child with a fixed answer that counts how often it is asked.
class Probe : public SceneObject {
public:
    // A distance of -1 makes the probe a miss. The default for inside lets a probe that serves as
    // a clip child keep every hit.
    explicit Probe(float distance, bool inside = true) : distance(distance), inside(inside) {}

    float intersect(const Vec3& origin, const Vec3& direction) override
    {
        ++intersectCalls;
        // The hit record is written for a miss too, where it holds a point behind the origin, so
        // whoever calls must go by the returned distance.
        hitPoint = pointAlong(origin, distance, direction);
        hitNormal.set(0.0f, 0.0f, -1.0f);
        return distance;
    }
    bool contains(const Vec3&) override
    {
        ++containsCalls;
        return inside;
    }

    float distance;
    bool inside;
    int intersectCalls = 0;
    int containsCalls = 0;
};

// A group with hand-made children, built from a kind that has none.
std::unique_ptr<CsgGroup> makeGroup(Vec3 position, float boundRadiusSquared, std::initializer_list<SceneObject*> children)
{
    auto group = std::make_unique<CsgGroup>(position.x, position.y, position.z, kNoSuchKind);
    // The callers do not delete the children they pass and release nested groups from their
    // unique_ptr first, so ownership goes to the group. Nothing here checks the number of children
    // against the room in the array.
    for (SceneObject* child : children) group->children[group->childCount++] = child;
    // The bound is kept squared: 100 stands for a radius of 10.
    group->boundRadiusSquared = boundRadiusSquared;
    return group;
}

// From here along kAlongZ a plane at z is met at t = z + 20, so one at -5 gives 15.
const Vec3 kFromFront{0, 0, -20};
const Vec3 kAlongZ{0, 0, 1};

TEST(CsgGroup, UnknownKindIsAnEmptyGroupAnsweringForItself)
{
    // The counter is shared by all objects the test program makes, so only the difference means
    // anything.
    const int32_t before = objectIdCounter;
    CsgGroup group(1, 2, 3, kNoSuchKind);
    EXPECT_EQ(objectIdCounter - before, 1);
    EXPECT_EQ(group.childCount, 0);
    EXPECT_EQ(group.lastHit, -1);
    // The ray passes the centre at a squared distance of 1 + 4 = 5 and so enters this sphere. The
    // -1 below therefore comes from the lack of children and not from a missed bound.
    group.boundRadiusSquared = 100.0f;
    EXPECT_EQ(group.intersect(kFromFront, kAlongZ), -1.0f);
    EXPECT_EQ(group.id(), group.ownId);
    EXPECT_TRUE(group.hasId(group.ownId));
    EXPECT_FALSE(group.contains(Vec3{1, 2, 3}));
}

TEST(CsgGroup, MissingOrTouchingTheBoundingSphereAsksNoChild)
{
    auto* probe = new Probe(5.0f);
    auto group = makeGroup(Vec3{}, 4.0f, {probe});
    group->lastHit = 0;  // from an earlier ray
    EXPECT_EQ(group->intersect(Vec3{3, 0, -20}, kAlongZ), -1.0f) << "passes by";
    EXPECT_EQ(group->intersect(Vec3{2, 0, -20}, kAlongZ), -1.0f) << "touches (disc = 0)";
    EXPECT_EQ(group->intersect(Vec3{0, 0, 20}, kAlongZ), -1.0f) << "sphere behind the ray";
    EXPECT_EQ(group->intersect(kFromFront, Vec3{}), -1.0f) << "zero direction";
    EXPECT_EQ(probe->intersectCalls, 0);
    // A ray turned away by the bounding sphere leaves lastHit as it was. One that enters the
    // sphere and finds no child resets it to -1, as the next test shows.
    EXPECT_EQ(group->lastHit, 0);
}

TEST(CsgGroup, NoValidChildClearsLastHit)
{
    auto group = makeGroup(Vec3{}, 4.0f, {new Probe(-1.0f)});
    group->lastHit = 0;
    EXPECT_EQ(group->intersect(kFromFront, kAlongZ), -1.0f);
    EXPECT_EQ(group->lastHit, -1);
}

TEST(CsgGroup, NothingBeyondTheFarWallOfTheBoundingSphereShows)
{
    // Far wall at z = 10 (t = 30); the plane lies 10 beyond it.
    auto group = makeGroup(Vec3{}, 100.0f, {new PlaneZ(20.0f, -1)});
    EXPECT_EQ(group->intersect(kFromFront, kAlongZ), -1.0f);
    group->children[0]->position.z = 9.0f;
    EXPECT_EQ(group->intersect(kFromFront, kAlongZ), 29.0f);
}

TEST(CsgGroup, RayStartingInsideTheBoundingSphereIsTested)
{
    // The origin is the sphere's centre, so the near wall lies behind at t = -10 and the far one
    // ahead at t = 10. Rejecting a negative near distance would lose the plane at 5.
    auto group = makeGroup(Vec3{}, 100.0f, {new PlaneZ(5.0f, -1)});
    EXPECT_EQ(group->intersect(Vec3{0, 0, 0}, kAlongZ), 5.0f);
    EXPECT_EQ(group->lastHit, 0);
}

TEST(CsgGroup, EqualDistancesChooseTheLowerIndex)
{
    auto group = makeGroup(Vec3{}, 100.0f, {new Probe(30.0f), new Probe(15.0f), new Probe(15.0f)});
    EXPECT_EQ(group->intersect(kFromFront, kAlongZ), 15.0f);
    EXPECT_EQ(group->lastHit, 1);
}

TEST(CsgGroup, ClippedChildIsPassedOverForTheNextNearest)
{
    auto* outside = new Probe(-1.0f, false);
    auto* inside = new Probe(-1.0f, true);
    auto* nearest = new Probe(12.0f);
    auto group = makeGroup(Vec3{}, 100.0f, {nearest, new Probe(14.0f), outside, inside});
    // Child 0 is the nearest at 12, but its hit counts only if both clip children contain it.
    // Child 3 says yes, which settles nothing, so child 2 is asked too and rejects it. Child 1 at
    // 14 has no clip list and wins.
    const int clipList[] = {3, 2};
    group->setClipList(0, 2, clipList);
    outside->setEnabled(0);  // a clip child is asked even when disabled and not hit

    EXPECT_EQ(group->intersect(kFromFront, kAlongZ), 14.0f);
    EXPECT_EQ(group->lastHit, 1);
    EXPECT_EQ(inside->containsCalls, 1);
    EXPECT_EQ(outside->containsCalls, 1);
    EXPECT_EQ(outside->intersectCalls, 0) << "a disabled child is not traced";
}

TEST(CsgGroup, SetClipListCopiesTheFirstEntries)
{
    auto group = makeGroup(Vec3{}, 1.0f, {});
    const int indices[] = {4, 1, 6, 2};
    // Three of the four indices are taken, so the 2 is left out. The group has no children at all,
    // which shows that the indices are stored without a check against childCount.
    group->setClipList(3, 3, indices);
    EXPECT_EQ(group->clipCounts[3], 3);
    EXPECT_EQ(group->clipLists[3][0], 4);
    EXPECT_EQ(group->clipLists[3][1], 1);
    EXPECT_EQ(group->clipLists[3][2], 6);
    EXPECT_EQ(group->clipCounts[2], 0);
}

// Groups of the library's own classes take the lean child loops; a disabled child is passed over
// there too, and a nested group asks its last hit child's flag before it is traced again.
TEST(CsgGroup, DisabledChildrenArePassedOverAmongPlainChildrenAndAmongGroups)
{
    auto plain = makeGroup(Vec3{}, 400.0f, {new PlaneZ(-5.0f, -1), new PlaneZ(5.0f, 1)});
    EXPECT_EQ(plain->intersect(kFromFront, kAlongZ), 15.0f);
    EXPECT_EQ(plain->lastHit, 0);
    plain->children[0]->setEnabled(0);
    EXPECT_EQ(plain->intersect(kFromFront, kAlongZ), 25.0f);
    EXPECT_EQ(plain->lastHit, 1);

    auto nearInner = makeGroup(Vec3{}, 400.0f, {new PlaneZ(-5.0f, -1)});
    auto farInner = makeGroup(Vec3{}, 400.0f, {new PlaneZ(5.0f, 1)});
    // release() below hands the group to outer, so this plain pointer is good for as long as outer
    // lives.
    CsgGroup* nearGroup = nearInner.get();
    auto outer = makeGroup(Vec3{}, 400.0f, {nearInner.release(), farInner.release()});
    EXPECT_EQ(outer->intersect(kFromFront, kAlongZ), 15.0f);
    EXPECT_EQ(outer->lastHit, 0);
    nearGroup->children[0]->setEnabled(0);  // the near group's last hit child: the group counts as disabled
    EXPECT_EQ(outer->intersect(kFromFront, kAlongZ), 25.0f);
    EXPECT_EQ(outer->lastHit, 1);
    EXPECT_EQ(nearGroup->lastHit, 0) << "not traced again";
    // With the child enabled again, the group's own flag is the one thing that keeps it from being
    // traced.
    nearGroup->children[0]->setEnabled(1);
    nearGroup->setEnabled(0);
    EXPECT_EQ(outer->intersect(kFromFront, kAlongZ), 25.0f);
    EXPECT_EQ(outer->lastHit, 1);
}

TEST(CsgGroup, HitRecordIsTheChildsInTheWorldFrame)
{
    auto group = makeGroup(Vec3{1, 2, 3}, 100.0f, {new PlaneZ(-2.0f, -1)});
    // The plane's z of -2 is relative to the group at z = 3, so it stands at 1 in the world, 21
    // from the ray's start. The child's record stays in the group's frame and the group's own has
    // the position added.
    EXPECT_EQ(group->intersect(Vec3{1, 2, -20}, kAlongZ), 21.0f);
    EXPECT_EQ(group->children[0]->hitPoint.z, -2.0f);
    EXPECT_EQ(group->hitPoint.x, 1.0f);
    EXPECT_EQ(group->hitPoint.y, 2.0f);
    EXPECT_EQ(group->hitPoint.z, 1.0f);
    EXPECT_EQ(group->hitNormal.z, -1.0f);
}

TEST(CsgGroup, NestedGroupsAddTheirPositions)
{
    auto inner = makeGroup(Vec3{5, 0, 0}, 100.0f, {new PlaneX(1.0f, -1)});
    auto outer = makeGroup(Vec3{0, 10, 0}, 400.0f, {inner.release()});
    // Inner turns the plane's x of 1 into 6, and outer then adds its 10 to y. The distance needs
    // no conversion, because moving the frame does not change it.
    EXPECT_EQ(outer->intersect(Vec3{0, 10, 0}, Vec3{1, 0, 0}), 6.0f);
    EXPECT_EQ(outer->hitPoint.x, 6.0f);
    EXPECT_EQ(outer->hitPoint.y, 10.0f);
    EXPECT_EQ(outer->hitPoint.z, 0.0f);
    EXPECT_EQ(outer->hitNormal.x, -1.0f);
}

TEST(CsgGroup, IdsAnswerForTheHitChild)
{
    auto group = makeGroup(Vec3{}, 100.0f, {new Probe(-1.0f), new Probe(-1.0f), new Probe(15.0f)});
    const int32_t childId = group->children[2]->ownId;
    ASSERT_EQ(group->intersect(kFromFront, kAlongZ), 15.0f);
    EXPECT_EQ(group->id(), childId);
    EXPECT_TRUE(group->hasId(childId));
    EXPECT_FALSE(group->hasId(group->ownId));

    // The next ray finds no child, which clears lastHit and makes the group answer with its own id
    // again.
    static_cast<Probe*>(group->children[2])->distance = -1.0f;
    ASSERT_EQ(group->intersect(kFromFront, kAlongZ), -1.0f);
    EXPECT_EQ(group->id(), group->ownId);
    EXPECT_TRUE(group->hasId(group->ownId));
}

TEST(CsgGroup, NestedIdsReachTheInnermostHitChild)
{
    auto inner = makeGroup(Vec3{}, 100.0f, {new Probe(-1.0f), new Probe(15.0f)});
    const int32_t leafId = inner->children[1]->ownId;
    const int32_t innerId = inner->ownId;
    auto outer = makeGroup(Vec3{}, 100.0f, {inner.release()});
    ASSERT_EQ(outer->intersect(kFromFront, kAlongZ), 15.0f);
    EXPECT_EQ(outer->id(), leafId);
    EXPECT_TRUE(outer->hasId(leafId));
    EXPECT_FALSE(outer->hasId(innerId));
}

TEST(CsgGroup, ColourAndReflectivityDeferToTheHitChildOnlyWhenAsked)
{
    auto group = makeGroup(Vec3{}, 100.0f, {new Probe(15.0f)});
    group->children[0]->setColour(5);
    group->children[0]->setReflectivity(0.25f);
    const Vec3 anywhere{};

    // Colour 8 and reflectivity 255 pass the question on to the hit child. Without one, the colour
    // falls back to 7 while the reflectivity comes back as the plain 255.
    group->setColour(8);
    group->setReflectivity(255.0f);
    EXPECT_EQ(group->colourAt(anywhere), 7) << "no hit child yet";
    EXPECT_EQ(group->reflectivityAt(anywhere), 255.0f);

    ASSERT_GT(group->intersect(kFromFront, kAlongZ), 0.0f);
    EXPECT_EQ(group->colourAt(anywhere), 5);
    EXPECT_EQ(group->reflectivityAt(anywhere), 0.25f);

    group->setColour(3);
    group->setReflectivity(0.5f);
    EXPECT_EQ(group->colourAt(anywhere), 3);
    EXPECT_EQ(group->reflectivityAt(anywhere), 0.5f);
}

TEST(CsgGroup, EnabledNeedsTheGroupAndItsHitChild)
{
    auto group = makeGroup(Vec3{}, 100.0f, {new Probe(15.0f)});
    EXPECT_TRUE(group->isEnabled()) << "no hit child";
    ASSERT_GT(group->intersect(kFromFront, kAlongZ), 0.0f);
    EXPECT_TRUE(group->isEnabled());
    group->children[0]->setEnabled(0);
    EXPECT_FALSE(group->isEnabled());
    group->children[0]->setEnabled(1);
    // 256 switches the group off although it is not zero: its low byte is 0. The child was enabled
    // again just before, so the group's flag alone decides here.
    group->setEnabled(256);
    EXPECT_FALSE(group->isEnabled());
}

} // namespace
