/*
 * Checks renderFrame, which writes one 32-bit word per cell: a light level from 0 to 960 times 8,
 * plus a 3-bit colour index that is 7 where no object is hit. Small scenes let the word of a
 * chosen cell be worked out by hand, for background, light glow, surface light and one mirror
 * bounce. The last test compares whole frames with a plain reimplementation built on the scene's
 * own queries. Intersection queries leave the hit point and normal in the object itself, so they
 * have to be read before the next query.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/renderer.h"
#include "raytrace/scene.h"
#include "raytrace/sphere.h"

namespace {

constexpr uint16_t kWidth = 80;
constexpr uint16_t kHeight = 50;

// Records the directions it is asked about; never hit.
class DirectionProbe : public SceneObject {
public:
    float intersect(const Vec3&, const Vec3& direction) override
    {
        // Keeping only the first direction relies on cell (0, 0) being the first one traced.
        if (calls++ == 0) first = direction;
        return -1.0f;
    }
    int calls = 0;
    Vec3 first;
};

// A scene that owns its lights and objects: pinhole camera at the origin looking along +z.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.fieldOfView = 90.0f;
        scene.reflectionsEnabled = 1;
        // Every light slot gets a sphere, parked behind the camera, so a test can raise lightCount
        // and move lights without allocating, and TearDown can delete them all.
        for (Sphere*& light : scene.lights) light = new Sphere(0, 0, -1000, 1);
    }
    void TearDown() override
    {
        for (SceneObject* object : owned) delete object;
        for (Sphere* light : scene.lights) delete light;
    }

    // Takes ownership of the object and activates it; returning the concrete type lets a test
    // configure it in the same expression.
    template <class T>
    T* add(T* object)
    {
        owned.push_back(object);
        scene.activate(object);
        return object;
    }

    uint32_t cell(int x, int y) const { return frame[y * kWidth + x]; }
    void render() { renderFrame(scene, frame, kWidth, kHeight); }

    Scene scene;
    std::vector<SceneObject*> owned;
    uint32_t frame[kWidth * kHeight] = {};
};

TEST_F(RenderTest, EmptySceneIsColourSevenEverywhere)
{
    render();
    EXPECT_TRUE(std::all_of(std::begin(frame), std::end(frame), [](uint32_t w) { return w == 7; }));

    // 21 words for a 7 x 3 frame, zeroed first, so that a cell left unwritten would show as 0
    // rather than 7.
    uint32_t odd[7 * 3];
    std::fill(std::begin(odd), std::end(odd), 0u);
    renderFrame(scene, odd, 7, 3);
    EXPECT_TRUE(std::all_of(std::begin(odd), std::end(odd), [](uint32_t w) { return w == 7; }));
}

TEST_F(RenderTest, ZeroSizeWritesNothing)
{
    // A sentinel that no cell can hold by chance here: the empty scene would turn it into 7.
    frame[0] = 12345;
    renderFrame(scene, frame, 0, kHeight);
    renderFrame(scene, frame, kWidth, 0);
    EXPECT_EQ(frame[0], 12345u);
}

TEST_F(RenderTest, LightSphereSeenHeadOn)
{
    scene.lightCount = 1;
    scene.lights[0]->position.set(0, 0, 100);
    scene.lights[0]->radiusSquared = 100;
    // A light beyond lightCount, right in front of the camera, is never consulted.
    scene.lights[1]->position.set(0, 0, 50);
    scene.lights[1]->radiusSquared = 100;
    render();
    EXPECT_EQ(cell(40, 25), 4103u);  // 512 * 8 + 7
    EXPECT_EQ(cell(0, 0), 7u);
    EXPECT_EQ(cell(79, 49), 7u);
    EXPECT_EQ(cell(40, 0), 7u);
}

TEST_F(RenderTest, ViewDirectionsOfTheCorner)
{
    // focal = 40 for 90 degrees over 80 columns, no half-cell offset: cell (0, 0) looks along
    // (-40, -25, 40).
    DirectionProbe* probe = add(new DirectionProbe);
    // The probe is never hit, so no reflection ray follows and the number of calls is exactly one
    // per cell.
    render();
    Vec3 expected{-40, -25, 40};
    expected.normalize();
    EXPECT_EQ(probe->calls, kWidth * kHeight);
    EXPECT_EQ(std::memcmp(&probe->first, &expected, sizeof expected), 0);

    // A small light straight along that direction lights cell (0, 0) only.
    scene.lightCount = 1;
    Vec3 centre = expected;
    centre.scale(100);
    scene.lights[0]->position = centre;
    // Radius 0.5 at distance 100: the ray of cell (1, 0) passes about 1.25 units from the centre
    // and that of (0, 1) about 1.5, so both miss.
    scene.lights[0]->radiusSquared = 0.25f;
    render();
    // Rounding may leave the level just under 512, which truncates to 511, hence a lower bound and
    // not equality.
    EXPECT_GE(cell(0, 0), 511u * 8 + 7);
    EXPECT_EQ(cell(1, 0), 7u);
    EXPECT_EQ(cell(0, 1), 7u);
}

TEST_F(RenderTest, SurfaceWithoutLightsShowsItsColourIndex)
{
    Sphere* wall = add(new Sphere(0, 0, 1000, 900));
    // 9 & 7 is 1, and without light the level is 0, so the whole word is 1.
    wall->setColour(9);  // the low 3 bits are shown
    render();
    EXPECT_EQ(cell(40, 25), 1u);
}

TEST_F(RenderTest, IntensityIsTruncatedAndClampedAt960)
{
    Sphere* wall = add(new Sphere(0, 0, 1000, 900));
    wall->setColour(3);
    scene.lightCount = 1;
    scene.lights[0]->position.set(0, 0, -1);  // behind the camera: lights the wall, no glow
    scene.lights[0]->radiusSquared = 0.25f;

    scene.lightIntensity[0] = 1e6f;  // about 4 * 255 = 1020
    render();
    EXPECT_EQ(cell(40, 25), 960u * 8 + 3);

    scene.lightIntensity[0] = 20.0f;
    render();
    float distance;
    // Repeats the centre ray to fill in the wall's hit point and normal, which lightAt needs
    // below; index 0 is the wall, the only active object.
    ASSERT_EQ(scene.findNearest(Vec3{}, Vec3{0, 0, 1}, 0, distance), 0);
    const float light = scene.lightAt(wall->hitPoint, wall->hitNormal, wall->id(), 0);
    const uint32_t level = static_cast<uint32_t>(static_cast<float>(4.0 * 255.0 * double(light)));
    // At 960 or more the clamp would hide the truncation that this half of the test is about.
    ASSERT_LT(level, 960u);
    EXPECT_EQ(cell(40, 25), level * 8 + 3);
}

TEST_F(RenderTest, LightGlowOnlyInFrontOfTheSurface)
{
    scene.lightCount = 1;
    scene.lightIntensity[0] = 0.0f;  // glow only, no diffuse light
    scene.lights[0]->position.set(0, 0, 100);
    scene.lights[0]->radiusSquared = 100;
    // The light has radius 10, so the centre ray meets it at distance 90: nearer than this wall at
    // 150, but beyond the one at 50 further down. The 7 in the first result is the wall's own
    // colour, not the background.
    Sphere* wall = add(new Sphere(0, 0, 1000, 850));  // surface at z = 150, behind the light
    render();
    EXPECT_EQ(cell(40, 25), 512u * 8 + 7);
    wall->position.z = 900;  // surface at z = 50, in front of the light
    render();
    EXPECT_EQ(cell(40, 25), 7u);
}

// A mirror floor below the camera and a light sphere that only its reflection shows.
class MirrorTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        scene.cameraPosition.set(0, -10, -100);
        floor = add(new PlaneY(0, -1));
        floor->setReflectivity(1.0f);
        scene.lightCount = 1;
        scene.lightIntensity[0] = 0.0f;
        // The reflected ray of cell (40, 40) leaves the floor along (0, -15, 40).
        Vec3 view{0, 15, 40};
        view.normalize();
        // Has to run before the light is placed, because it sets the floor's hitPoint. From y =
        // -10 along (0, 15, 40) the ray lands at z = -100 + 40 * 10 / 15, about -73.3, and the
        // light goes 50 units further along the mirrored ray.
        const float t = floor->intersect(scene.cameraPosition, view);
        Vec3 mirrored{0, -15, 40};
        mirrored.normalize();
        scene.lights[0]->position = pointAlong(floor->hitPoint, 50, mirrored);
        scene.lights[0]->radiusSquared = 9;
        ASSERT_GT(t, 0.0f);
    }
    PlaneY* floor = nullptr;
};

TEST_F(MirrorTest, ReflectedGlowNeedsReflectionsAndReflectivity)
{
    render();
    // Glow seen in a mirror weighs 128 rather than the 512 of a light seen directly; the floor
    // adds no light of its own at intensity 0.
    EXPECT_EQ(cell(40, 40), 128u * 8 + 7);

    struct Off {
        const char* what;
        int32_t reflections;
        float reflectivity;
    };
    // Each case breaks one condition only; a negative reflectivity has to count as none, not
    // darken the cell.
    const Off cases[] = {{"reflections off", 0, 1.0f}, {"reflectivity 0", 1, 0.0f}, {"negative", 1, -0.5f}};
    for (const Off& c : cases) {
        SCOPED_TRACE(c.what);
        scene.reflectionsEnabled = c.reflections;
        floor->setReflectivity(c.reflectivity);
        render();
        EXPECT_EQ(cell(40, 40), 7u);
    }
}

// The frame algorithm step by step with the scene's own queries and Vec3's rotations: the
// renderer's hoisted trigonometry and inline searches must give the same bits.
uint32_t referenceCell(Scene& scene, int x, int y, int width, int height)
{
    const float halfWidth = static_cast<float>(width * 0.5);
    // The constant turns degrees into half-angle radians: 90 gives 0.785, whose tangent is 1, so
    // the focal length equals half the width. The casts here and below fix where a value is
    // rounded to float; moving one can change the last bits.
    const float focal = static_cast<float>(halfWidth / std::tan(scene.fieldOfView * double(0.008726646f)));
    const float dy = static_cast<float>(y - height * 0.5);
    // The row wave is rounded to float while the column wave below stays double until the angle is
    // summed. Both sweep 8 radians across the frame and vanish when wobble is 0.
    const float rowWave = static_cast<float>(std::sin(8.0 * y / height));
    Vec3 d{static_cast<float>(x - double(halfWidth)), dy, focal};
    d.rotateZ(scene.cameraAngles[2]);
    d.rotateX(static_cast<float>(scene.cameraAngles[0] + scene.wobble * double(rowWave) * 0.015625));
    d.rotateY(static_cast<float>(scene.cameraAngles[1] + scene.wobble * std::sin(8.0 * x / width) * 0.015625));
    d.normalize();

    float acc = 0;
    // Adds the lights met between the ray's start and limit. A light counts in full where its
    // surface faces the ray and fades to nothing at its rim. The sum is rounded after each light,
    // so the order of additions is part of the result.
    auto glow = [&](double weight, const Vec3& ray, float limit, const Vec3& from) {
        for (int j = 0; j < scene.lightCount; ++j) {
            const float t = scene.lights[j]->intersect(from, ray);
            if (t > 0 && t < limit)
                acc = static_cast<float>(acc + weight * std::max(0.0, -double(ray.dot(scene.lights[j]->hitNormal))));
        }
    };
    float tO;
    const int best = scene.findNearest(scene.cameraPosition, d, 0, tO);
    if (best < 0) {
        glow(512, d, INFINITY, scene.cameraPosition);
        return std::min(static_cast<uint32_t>(acc), 960u) * 8 + 7;
    }
    glow(512, d, tO, scene.cameraPosition);
    SceneObject* o = scene.active[best];
    const int32_t id = o->id();
    // Copied at once, since the shadow and reflection queries that follow may overwrite the
    // object's hit fields.
    const Vec3 p = o->hitPoint;
    const Vec3 n = o->hitNormal;
    Vec3 r;
    r.reflect(d, n);
    const uint8_t colour = o->colourAt(p);
    const uint8_t b = o->brightnessAt(p);
    const float rho = o->reflectivityAt(p);
    for (int j = 0; j < scene.lightCount; ++j)
        acc = static_cast<float>(acc + 4.0 * b * double(scene.lightAt(p, n, id, uint8_t(j))));
    if (scene.reflectionsEnabled != 0 && rho > 0) {
        float t2;
        // The surface's own id is passed here, where the camera ray passes 0, so that the
        // reflected ray can leave out the surface it starts on.
        const int seen = scene.findNearest(p, r, id, t2);
        if (seen < 0) {
            glow(128, r, INFINITY, p);
        } else {
            // One bounce only: the second object's brightness counts, but neither its colour nor
            // its reflectivity is asked for. Reflectivity scales the diffuse light it returns, not
            // the reflected glow.
            SceneObject* o2 = scene.active[seen];
            const int32_t id2 = o2->id();
            const Vec3 p2 = o2->hitPoint;
            const Vec3 n2 = o2->hitNormal;
            const uint8_t b2 = o2->brightnessAt(p2);
            for (int j = 0; j < scene.lightCount; ++j)
                acc = static_cast<float>(acc + 4.0 * b2 * double(scene.lightAt(p2, n2, id2, uint8_t(j))) * rho);
            glow(128, r, t2, p);
        }
    }
    return std::min(static_cast<uint32_t>(acc), 960u) * 8 + (colour & 7);
}

TEST_F(RenderTest, MatchesTheStepByStepAlgorithmBitForBit)
{
    scene.cameraPosition.set(3, -15, -60);
    scene.cameraAngles[0] = -0.2f;
    scene.cameraAngles[1] = 0.1f;
    scene.cameraAngles[2] = 0.05f;
    scene.fieldOfView = 70;
    scene.lightCount = 3;
    scene.lights[0]->position.set(-50, -25, 0);
    scene.lights[0]->radiusSquared = 4;
    scene.lights[1]->position.set(500, -700, 600);
    scene.lights[1]->radiusSquared = 262144;
    scene.lights[2]->position.set(10, -40, 30);
    scene.lights[2]->radiusSquared = 9;
    scene.lightIntensity[0] = 2;
    scene.lightIntensity[1] = 4000;
    scene.lightIntensity[2] = 300;

    add(new CheckerPlaneY(0, -1));
    add(new TexturedSphere(0, 1490, 80, 1500));
    Sphere* ball = add(new Sphere(-10, -12, 20, 12));
    ball->setReflectivity(0.3f);
    ball->setColour(2);
    add(new CylinderY(30, 60, 8))->setColour(5);
    add(new CylinderZ(-40, -30, 5))->setReflectivity(0.7f);
    add(new TexturedPlaneY(-200, 1));

    for (int32_t wobble : {0, 23}) {
        scene.wobble = wobble;
        // The second size is odd both ways, so its centre falls between cells: half of 37 is 18.5.
        for (auto [w, h] : {std::pair{80, 50}, std::pair{37, 23}}) {
            SCOPED_TRACE(testing::Message() << "wobble " << wobble << ", " << w << " x " << h);
            std::vector<uint32_t> words(size_t(w) * h);
            renderFrame(scene, words.data(), uint16_t(w), uint16_t(h));
            int mismatches = 0;
            uint32_t lit = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t expected = referenceCell(scene, x, y, w, h);
                    mismatches += words[size_t(y) * w + x] != expected;
                    // A word above 7 has a level of at least 1, whatever its colour.
                    lit += expected > 7;
                }
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_GT(lit, uint32_t(w * h / 2));  // the scene is not trivially dark
        }
    }
}

}  // namespace
