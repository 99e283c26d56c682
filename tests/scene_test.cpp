#include <gtest/gtest.h>

#include <cmath>

#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/scene.h"
#include "raytrace/sphere.h"

namespace {

// Counts its intersect calls and destructions; never hit.
class Probe : public SceneObject {
public:
    explicit Probe(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~Probe() override
    {
        if (destroyed) ++*destroyed;
    }
    float intersect(const Vec3&, const Vec3&) override
    {
        ++calls;
        return -1.0f;
    }
    int calls = 0;
    int* destroyed;
};

// One light at `lightPosition`, owned by the fixture; objects are added by each test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.lightCount = 1;
        scene.lights[0] = new Sphere(0, 0, 16, 1);
        scene.lightIntensity[0] = 1.0f;
    }
    void TearDown() override { delete scene.lights[0]; }

    float lightAtOrigin() { return scene.lightAt(Vec3{0, 0, 0}, Vec3{0, 0, 1}, 0, 0); }

    Scene scene;
};

TEST_F(SceneTest, EmptyListFindsNothingAndNeverShadows)
{
    float distance = 0;
    EXPECT_EQ(scene.findNearest(Vec3{}, Vec3{0, 0, 1}, 0, distance), -1);
    EXPECT_EQ(distance, 9999999.0f);
    // 16 units from a light of intensity 1, facing it: c = 1, q = 1, so 1 / (1 + 1).
    EXPECT_EQ(lightAtOrigin(), 0.5f);
}

TEST_F(SceneTest, ActivateRefusesDuplicatesAndDeactivateMovesTheLastEntry)
{
    Sphere a(0, 0, 10, 1), b(0, 0, 20, 1), c(0, 0, 30, 1);
    EXPECT_EQ(scene.activate(&a), 0);
    EXPECT_EQ(scene.activate(&b), 0);
    EXPECT_EQ(scene.activate(&a), 1);
    EXPECT_EQ(scene.activeCount, 2);
    EXPECT_EQ(scene.activate(&c), 0);

    EXPECT_EQ(scene.deactivate(&a), 1);
    ASSERT_EQ(scene.activeCount, 2);
    EXPECT_EQ(scene.active[0], &c);
    EXPECT_EQ(scene.active[1], &b);

    Sphere absent(0, 0, 0, 1);
    EXPECT_EQ(scene.deactivate(&absent), 1);
    EXPECT_EQ(scene.activeCount, 2);
}

TEST_F(SceneTest, ActivateNeverWritesPastTheList)
{
    Probe probes[kObjectSlots + 1];
    for (int i = 0; i < kObjectSlots; ++i) EXPECT_EQ(scene.activate(&probes[i]), 0);
    EXPECT_EQ(scene.activate(&probes[kObjectSlots]), 1);
    EXPECT_EQ(scene.activeCount, kObjectSlots);
}

TEST_F(SceneTest, NearestHitKeepsTheEarlierOfEqualHits)
{
    Sphere farther(0, 0, 50, 1);
    Sphere tieB(0, 0, 10, 1), tieC(0, 0, 10, 1);
    scene.activate(&farther);
    scene.activate(&tieB);
    scene.activate(&tieC);
    float distance;
    EXPECT_EQ(scene.findNearest(Vec3{}, Vec3{0, 0, 1}, 0, distance), 1);
    EXPECT_EQ(distance, 9.0f);

    // tieC moves into slot 0 and now wins the tie it lost.
    scene.deactivate(&farther);
    EXPECT_EQ(scene.findNearest(Vec3{}, Vec3{0, 0, 1}, 0, distance), 0);
    EXPECT_EQ(scene.active[0], &tieC);

    // The excluded id is skipped, whichever entry it is.
    EXPECT_EQ(scene.findNearest(Vec3{}, Vec3{0, 0, 1}, tieC.id(), distance), 1);
    EXPECT_EQ(scene.active[1], &tieB);
}

TEST_F(SceneTest, HitsAtOrBeyondTheStartDistanceAreNotReported)
{
    PlaneY atLimit(9999999.0f, -1);
    PlaneY justInside(9999998.0f, -1);
    scene.activate(&atLimit);
    float distance;
    EXPECT_EQ(scene.findNearest(Vec3{}, Vec3{0, 1, 0}, 0, distance), -1);
    EXPECT_EQ(distance, 9999999.0f);
    scene.activate(&justInside);
    EXPECT_EQ(scene.findNearest(Vec3{}, Vec3{0, 1, 0}, 0, distance), 1);
    EXPECT_EQ(distance, 9999998.0f);
}

TEST_F(SceneTest, ShadowTest)
{
    struct Blocker {
        const char* what;
        Vec3 centre;
        float radius;
        bool excluded;
        float light;
    };
    const Blocker cases[] = {
        {"between the point and the light", {0, 0, 8}, 1, false, 0.0f},
        {"surface exactly at the light centre (t = 1)", {0, 0, 20}, 4, false, 0.5f},
        {"beyond the light", {0, 0, 40}, 4, false, 0.5f},
        {"between, but the excluded surface", {0, 0, 8}, 1, true, 0.5f},
    };
    for (const Blocker& c : cases) {
        SCOPED_TRACE(c.what);
        Sphere blocker(c.centre.x, c.centre.y, c.centre.z, c.radius);
        scene.activeCount = 0;
        scene.activate(&blocker);
        const int32_t exclude = c.excluded ? blocker.id() : 0;
        EXPECT_EQ(scene.lightAt(Vec3{0, 0, 0}, Vec3{0, 0, 1}, exclude, 0), c.light);
    }
}

TEST_F(SceneTest, BlockerBehindThePointDoesNotShadow)
{
    // A cylinder behind the point reports its negative nearer root as it is.
    CylinderY behind(0, -8, 1);
    ASSERT_LT(behind.intersect(Vec3{0, 0, 0}, Vec3{0, 0, 16}), 0.0f);
    InnerSphere dome(0, 0, -8, 1);
    scene.activate(&behind);
    scene.activate(&dome);
    EXPECT_EQ(lightAtOrigin(), 0.5f);
}

TEST_F(SceneTest, ShadowSearchAsksEveryObject)
{
    // Intersect leaves state behind (a group's last hit part), so a blocker does not end the scan.
    Sphere blocker(0, 0, 8, 1);
    Probe after;
    scene.activate(&blocker);
    scene.activate(&after);
    EXPECT_EQ(lightAtOrigin(), 0.0f);
    EXPECT_EQ(after.calls, 1);
}

TEST_F(SceneTest, UnlitPoints)
{
    // Facing away or sideways.
    EXPECT_EQ(scene.lightAt(Vec3{0, 0, 0}, Vec3{0, 0, -1}, 0, 0), 0.0f);
    EXPECT_EQ(scene.lightAt(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, 0), 0.0f);
    // At the light centre there is no direction to the light.
    EXPECT_EQ(scene.lightAt(Vec3{0, 0, 16}, Vec3{0, 0, 1}, 0, 0), 0.0f);
    // Intensity 0.
    scene.lightIntensity[0] = 0.0f;
    EXPECT_EQ(lightAtOrigin(), 0.0f);
}

TEST_F(SceneTest, FalloffAndCosine)
{
    // I = 4000 at 1012 units: q = 1012^2 / 256 = 4000.5625, about half.
    scene.lights[0]->position.set(0, 0, 1012);
    scene.lightIntensity[0] = 4000.0f;
    EXPECT_NEAR(lightAtOrigin(), 0.5f, 1e-4f);
    // At 60 degrees from the normal the cosine halves the light.
    scene.lights[0]->position.set(0, std::sqrt(3.0f) * 8, 8);
    scene.lightIntensity[0] = 1.0f;
    EXPECT_NEAR(lightAtOrigin(), 0.25f, 1e-6f);
}

TEST(SceneRelease, DestroysLightsAndObjectSlots)
{
    int destroyed = 0;
    Scene scene;
    for (Sphere*& light : scene.lights) light = new Sphere(0, 0, 0, 1);
    scene.objectCount = 3;
    scene.objects[0] = new Probe(&destroyed);
    scene.objects[2] = new Probe(&destroyed);
    scene.objects[5] = new Probe(&destroyed);  // beyond objectCount: not owned by the release
    scene.release();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scene.lights[3], nullptr);
    delete scene.objects[5];
}

}  // namespace
