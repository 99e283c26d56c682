/*
 * Checks the scene as setupScene leaves it, before any script has run: the start values, the
 * lights, and the type, id, position and size of the object in each slot. The fixture notes the
 * next free object id, builds a new scene for every test and releases it afterwards. Ids are
 * compared as offsets from that first one, so the tests also pin the order in which objects, and
 * the children inside groups, are created.
 */
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "driver/scene_setup.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/scene.h"
#include "raytrace/sphere.h"

namespace {

class SceneSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before setupScene. The counter holds the last id given out, so the first
        // object built gets the next one. It is not reset between tests, so fixed ids would depend
        // on what ran earlier.
        firstId = objectIdCounter + 1;
        setupScene(scene);
    }
    void TearDown() override { scene.release(); }

    Scene scene;
    int32_t firstId = 0;
};

TEST_F(SceneSetup, StartValues)
{
    EXPECT_EQ(scene.reflectionsEnabled, 1);
    EXPECT_EQ(scene.flash, 0);
    EXPECT_EQ(scene.wobble, 0);
    // Only two lights count at the start, though four spheres are built and each takes an id.
    EXPECT_EQ(scene.lightCount, 2);
    EXPECT_EQ(scene.objectCount, 32);
    EXPECT_EQ(scene.activeCount, 0);
    EXPECT_EQ(scene.cameraPosition.x, 0.0f);
    EXPECT_EQ(scene.cameraPosition.y, -15.0f);
    EXPECT_EQ(scene.cameraPosition.z, -15.0f);
    EXPECT_EQ(scene.cameraAngles[0], 0.0f);
    EXPECT_EQ(scene.cameraAngles[1], 0.1f);
    EXPECT_EQ(scene.cameraAngles[2], 0.0f);
    EXPECT_EQ(scene.fieldOfView, 40.0f);
}

TEST_F(SceneSetup, FourPlainLightSpheresWithLightsOneToThreeAlike)
{
    const Sphere& first = *scene.lights[0];
    EXPECT_EQ(first.position.x, -50.0f);
    EXPECT_EQ(first.position.y, -25.0f);
    EXPECT_EQ(first.position.z, 0.0f);
    EXPECT_EQ(first.radiusSquared, 4.0f);
    for (int j = 0; j < 4; ++j) {
        Sphere& light = *scene.lights[j];
        // typeid of a reference gives the object's real class, so a class derived from Sphere
        // would fail here.
        EXPECT_EQ(std::type_index(typeid(light)), std::type_index(typeid(Sphere))) << "light " << j;
        EXPECT_EQ(light.ownId, firstId + j) << "light " << j;
        EXPECT_EQ(light.colour, 7);
        EXPECT_EQ(light.reflectivity, 0.0f);
        EXPECT_TRUE(light.isEnabled());
        if (j == 0) continue;
        EXPECT_EQ(light.position.x, 500.0f) << "light " << j;
        EXPECT_EQ(light.position.y, -700.0f) << "light " << j;
        EXPECT_EQ(light.position.z, 600.0f) << "light " << j;
        // The field holds the square: 262144 is a radius of 512, and the 4 of light 0 a radius of
        // 2.
        EXPECT_EQ(light.radiusSquared, 262144.0f) << "light " << j;
    }
}

struct SlotCase {
    int slot;
    // std::type_index can be copied into a table and compared, while std::type_info cannot be
    // copied.
    std::type_index type;
    int idOffset;  // id minus the first id drawn by the set-up; groups draw their children's too
    Vec3 position;
};

// Creation order fixes the ids: lights 1 to 4, then the slots with every child that a group or a
// rotated object builds (gate 53 ids, tunnel 9, capsule 11, ring 5, arch ramp 7, rotated ring 30).
const SlotCase kSlots[] = {
    {0, typeid(TexturedSphere), 4, {0, 1500, 0}},
    {1, typeid(CsgGroup), 5, {0, -25, 0}},
    {2, typeid(Sphere), 58, {0, 0, 0}},
    {3, typeid(Sphere), 59, {0, 0, 0}},
    {4, typeid(CsgGroup), 60, {0, 0, 0}},
    {5, typeid(CylinderY), 69, {0, 0, 50}},
    {6, typeid(CylinderY), 70, {0, 0, -50}},
    {7, typeid(CylinderZ), 71, {0, -25, 0}},
    {8, typeid(CsgGroup), 72, {-9, 0, 0}},
    {9, typeid(CsgGroup), 83, {-9, 0, 0}},
    {10, typeid(CsgGroup), 94, {9, 0, 0}},
    {11, typeid(CsgGroup), 105, {9, 0, 0}},
    {12, typeid(CheckerPlaneY), 116, {0, 0, 0}},
    {13, typeid(BlobCluster), 117, {0, -10, 0}},
    {14, typeid(InnerSphere), 118, {0, 0, 0}},
    {15, typeid(CsgGroup), 119, {0, -10, 0}},
    {16, typeid(CsgGroup), 124, {0, 0, 0}},
    {17, typeid(PlaneY), 131, {0, 0, 0}},
    {18, typeid(Sphere), 132, {0, 0, 0}},
    {19, typeid(Sphere), 133, {0, 0, 0}},
    {20, typeid(CsgGroup), 134, {0, 0, 0}},
    {21, typeid(Sphere), 139, {0, 0, 0}},
    {22, typeid(RotatedObject), 140, {0, 0, 0}},
    {23, typeid(RotatedObject), 170, {0, 0, 0}},
    {24, typeid(RotatedObject), 200, {0, 0, 0}},
    {25, typeid(Sphere), 230, {3, 0, 0}},
    {26, typeid(Sphere), 231, {3, 0, 0}},
    {27, typeid(TexturedPlaneY), 232, {0, 0, 0}},
    {28, typeid(TexturedSphere), 233, {0, 2000, 0}},
    {29, typeid(Sphere), 234, {-900, 100, 1800}},
    {30, typeid(Sphere), 235, {300, 0, 4000}},
    {31, typeid(Sphere), 236, {0, 0, 0}},
};

TEST_F(SceneSetup, SlotsInCreationOrder)
{
    for (const SlotCase& expected : kSlots) {
        SceneObject& object = *scene.objects[expected.slot];
        SCOPED_TRACE(::testing::Message() << "slot " << expected.slot);
        EXPECT_EQ(std::type_index(typeid(object)), expected.type);
        // An object's offset plus the ids it draws gives the next row's offset: the gate starts at
        // 5 and draws 53, so slot 2 has 58; slot 22 starts at 140 and draws 30, so slot 23 has
        // 170. One child more in a group therefore shifts every later row.
        EXPECT_EQ(object.ownId, firstId + expected.idOffset);
        EXPECT_EQ(object.position.x, expected.position.x);
        EXPECT_EQ(object.position.y, expected.position.y);
        EXPECT_EQ(object.position.z, expected.position.z);
    }
    EXPECT_EQ(objectIdCounter, firstId + 236);  // the last object, slot 31, took the last id
}

TEST_F(SceneSetup, SizesKindsAndFloorFacing)
{
    struct Radius {
        int slot;
        float radiusSquared;
    };
    // Slots 0 and 28 hold a TexturedSphere and slot 14 an InnerSphere. They are read through
    // Sphere with an unchecked static_cast, so both classes must keep deriving from it. Slot 0 has
    // radius 1500 and its centre at y = 1500, so its top just touches y = 0.
    for (const Radius& r : {Radius{0, 2250000}, {2, 1}, {3, 1}, {14, 16384}, {18, 256}, {19, 1024}, {21, 64},
                            {25, 64}, {26, 64}, {28, 2250000}, {29, 250000}, {30, 1000000}, {31, 62500}}) {
        EXPECT_EQ(static_cast<Sphere*>(scene.objects[r.slot])->radiusSquared, r.radiusSquared) << "slot " << r.slot;
    }
    for (int slot : {5, 6, 7}) {
        // Slot 7 lies along another axis and has a class of its own, so the cast is chosen by slot
        // and must agree with the types in kSlots.
        const float radiusSquared = slot == 7 ? static_cast<CylinderZ*>(scene.objects[slot])->radiusSquared
                                              : static_cast<CylinderY*>(scene.objects[slot])->radiusSquared;
        EXPECT_EQ(radiusSquared, 4.0f) << "slot " << slot;
    }
    // No ray has been cast yet, so this normal comes from construction. As y grows downwards, -1
    // faces up.
    for (int slot : {12, 17, 27}) EXPECT_EQ(scene.objects[slot]->hitNormal.y, -1.0f) << "slot " << slot;

    struct Children {
        int slot;
        int count;
    };
    // Only direct children count, which is why these numbers differ from the ids drawn. The ring
    // in slot 15 draws 5 ids, itself and 4 children, but a capsule draws 11 with just 3 children,
    // because children can be groups too.
    for (const Children& c : {Children{1, 7}, {4, 8}, {8, 3}, {9, 3}, {10, 3}, {11, 3}, {15, 4}, {16, 6}, {20, 4}}) {
        EXPECT_EQ(static_cast<CsgGroup*>(scene.objects[c.slot])->childCount, c.count) << "slot " << c.slot;
    }
    EXPECT_EQ(static_cast<BlobCluster*>(scene.objects[13])->ballCount, 8);
}

}  // namespace
