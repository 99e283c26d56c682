// Shadow rays answered without hit records: the same answers as asking every object in full, and
// afterwards the same values in everything a later question reads, over the whole film.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "compound/shadow_rays.h"
#include "driver/film.h"
#include "driver/scene_setup.h"
#include "raytrace/renderer.h"
#include "raytrace/scene_queries.h"
#include "raytrace/shadow_cone.h"
#include "raytrace/sphere.h"

namespace {

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Every nested group below the object (the object itself not included).
void collectNestedGroups(SceneObject* object, std::vector<CsgGroup*>& groups, bool nested)
{
    if (auto* rotated = dynamic_cast<RotatedObject*>(object)) {
        collectNestedGroups(rotated->group, groups, false);
        return;
    }
    auto* group = dynamic_cast<CsgGroup*>(object);
    if (group == nullptr) return;
    if (nested) groups.push_back(group);
    for (int i = 0; i < group->childCount; ++i) collectNestedGroups(group->children[i], groups, true);
}

// One scene asked in full, one through the plan, played in step.
struct TwoFilms {
    TwoFilms()
    {
        setupScene(full);
        setupScene(planned);
        full.planShadows = nullptr;
        startFilm(fullFilm);
        startFilm(plannedFilm);
    }
    ~TwoFilms()
    {
        full.release();
        planned.release();
    }

    Scene full, planned;
    Film fullFilm{full};
    Film plannedFilm{planned};
};

// The nested groups of both scenes, pair by pair, gathered once per frame (the trees never change).
struct NestedGroups {
    NestedGroups(Scene& a, Scene& b)
    {
        for (int i = 0; i < a.activeCount; ++i) collectNestedGroups(a.active[i], inA, false);
        for (int i = 0; i < b.activeCount; ++i) collectNestedGroups(b.active[i], inB, false);
    }
    std::vector<CsgGroup*> inA, inB;
};

// What a later question reads after a shadow ray: each nested group's isEnabled() (its parent's
// child loop) and each active object's hasId() for the id the next ray excludes, which only the
// object at excludedIndex answers to (the planned rays skip it by its index).
void expectSameReadableState(Scene& a, Scene& b, const NestedGroups& nested, int32_t nextExcludedA,
                             int32_t nextExcludedB, int excludedIndex)
{
    ASSERT_EQ(a.activeCount, b.activeCount);
    for (int i = 0; i < a.activeCount; ++i) {
        ASSERT_EQ(a.active[i]->hasId(nextExcludedA), i == excludedIndex) << "active " << i;
        ASSERT_EQ(b.active[i]->hasId(nextExcludedB), i == excludedIndex) << "active " << i;
    }
    ASSERT_EQ(nested.inA.size(), nested.inB.size());
    for (size_t g = 0; g < nested.inA.size(); ++g) ASSERT_EQ(nested.inA[g]->isEnabled(), nested.inB[g]->isEnabled());
}

// The nearest hit of both scenes and its record, which the renderer reads next. Returns the id
// and gives the index in best.
int32_t expectSameNearest(Scene& a, Scene& b, int32_t idShift, const Vec3& origin, const Vec3& d,
                          int32_t excludeA, Vec3& point, Vec3& normal, int& best)
{
    float distanceA, distanceB;
    const int bestA = a.findNearest(origin, d, excludeA, distanceA);
    const int bestB = b.findNearest(origin, d, excludeA == 0 ? 0 : excludeA + idShift, distanceB);
    EXPECT_EQ(bestA, bestB);
    EXPECT_EQ(bits(distanceA), bits(distanceB));
    best = bestA == bestB ? bestA : -1;
    if (best < 0) return 0;
    SceneObject& objectA = *a.active[bestA];
    SceneObject& objectB = *b.active[bestB];
    EXPECT_EQ(objectA.id() + idShift, objectB.id());
    for (int k = 0; k < 3; ++k) {
        const float* pa = &objectA.hitPoint.x;
        const float* pb = &objectB.hitPoint.x;
        const float* na = &objectA.hitNormal.x;
        const float* nb = &objectB.hitNormal.x;
        EXPECT_EQ(bits(pa[k]), bits(pb[k]));
        EXPECT_EQ(bits(na[k]), bits(nb[k]));
    }
    EXPECT_EQ(objectA.colourAt(objectA.hitPoint), objectB.colourAt(objectB.hitPoint));
    EXPECT_EQ(bits(objectA.reflectivityAt(objectA.hitPoint)), bits(objectB.reflectivityAt(objectB.hitPoint)));
    point = objectA.hitPoint;
    normal = objectA.hitNormal;
    return objectA.id();
}

// Compares the light of every light from a surface both ways, and the state read afterwards.
void expectSameLight(TwoFilms& films, const NestedGroups& nested, ShadowPlan& fullPlan, ShadowPlan& plannedPlan,
                     int cacheBase, const Vec3& p, const Vec3& n, int32_t idA, int32_t idB, int index)
{
    for (int j = 0; j < films.full.lightCount; ++j) {
        const float a = plannedLightFrom(fullPlan, cacheBase + j, films.full.lights[j]->position,
                                         films.full.lightIntensity[j], p, n, idA, index);
        const float b = plannedLightFrom(plannedPlan, cacheBase + j, films.planned.lights[j]->position,
                                         films.planned.lightIntensity[j], p, n, idB, index);
        ASSERT_EQ(bits(a), bits(b)) << "light " << j;
        expectSameReadableState(films.full, films.planned, nested, idA, idB, index);
    }
}

}  // namespace

// Every 37th frame of the film at 60 fps and every 11th cell of a 80 x 50 screen: the questions of
// a cell in the renderer's order, with the state compared after each shadow ray; then, at every fourth of
// them, the whole frame through the renderer, both ways.
TEST(ShadowRays, SameAnswersAndSameReadableRecordsOverTheFilm)
{
    TwoFilms films;
    // Ids are drawn in construction order: the same object has ids differing by one constant.
    const int32_t idShift = films.planned.objects[0]->ownId - films.full.objects[0]->ownId;
    static uint32_t wordsA[80 * 50], wordsB[80 * 50];
    int plannedFrames = 0;
    for (int frame = 0;; frame += 37) {
        const int32_t clock = int32_t((int64_t{frame} * 1000 / 60) * 25 / 3);
        if (filmHasEnded(clock)) break;
        advanceFilm(films.fullFilm, clock);
        advanceFilm(films.plannedFilm, clock);
        ShadowPlan fullPlan, plannedPlan;
        fullPlan.active = films.full.active;
        fullPlan.count = films.full.activeCount;
        planShadowRays(films.planned, plannedPlan);
        if (plannedPlan.blocked != nullptr) ++plannedFrames;
        const NestedGroups nested(films.full, films.planned);

        const Vec3 camera = films.full.cameraPosition;
        const float yaw = films.full.cameraAngles[1];
        for (int cell = frame % 11; cell < 80 * 50; cell += 11) {
            Vec3 d{static_cast<float>(cell % 80 - 40), static_cast<float>(cell / 80 - 25), 40.0f};
            d.rotateX(films.full.cameraAngles[0]);
            d.rotateY(yaw);
            d.normalize();
            Vec3 p, n;
            int best;
            const int32_t id = expectSameNearest(films.full, films.planned, idShift, camera, d, 0, p, n, best);
            if (best < 0) continue;
            expectSameLight(films, nested, fullPlan, plannedPlan, 0, p, n, id, id + idShift, best);
            Vec3 reflected;
            reflected.reflect(d, n);
            Vec3 p2, n2;
            int mirrored;
            const int32_t seen =
                expectSameNearest(films.full, films.planned, idShift, p, reflected, id, p2, n2, mirrored);
            if (mirrored < 0) continue;
            expectSameLight(films, nested, fullPlan, plannedPlan, kMaxLights, p2, n2, seen, seen + idShift, mirrored);
            if (::testing::Test::HasFatalFailure()) return;
        }
        if (frame % 4 != 0) continue;  // the renderer's own frames at every 148th
        renderFrame(films.full, wordsA, 80, 50);
        renderFrame(films.planned, wordsB, 80, 50);
        for (int i = 0; i < 80 * 50; ++i) ASSERT_EQ(wordsA[i], wordsB[i]) << "clock " << clock << " cell " << i;
    }
    EXPECT_GT(plannedFrames, 0);
}

// For every group kind, the record-free question gives what intersect gives for 0 < t < 1, on
// short and long segments from all around the group, also from inside its bounding sphere.
TEST(ShadowRays, GroupQuestionMatchesIntersectForEveryKind)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> around(-150.0f, 150.0f);
    std::uniform_real_distribution<float> length(0.05f, 3.0f);
    for (int32_t kind : {ArchGate, SphereCap, Tunnel, Capsule, ArchRamp, Ring, SegmentedRing}) {
        CsgGroup group(1.0f, -2.0f, 3.0f, kind);
        int blocked = 0;
        for (int ray = 0; ray < 4000; ++ray) {
            const float scale = ray % 2 == 0 ? 1.0f : 0.2f;
            const Vec3 origin{around(random) * scale, around(random) * scale, around(random) * scale};
            Vec3 toward{around(random) * scale - origin.x, around(random) * scale - origin.y,
                        around(random) * scale - origin.z};
            toward.scale(length(random));
            const float t = group.intersect(origin, toward);
            const bool full = t > 0.0f && t < 1.0f;
            ASSERT_EQ(group.blocksWithin(origin, toward, toward.dot(toward), 1.0f), full) << "kind " << kind;
            blocked += full;
        }
        EXPECT_GT(blocked, 0) << "kind " << kind;
    }
}

// Where a nested group's isEnabled() would depend on the child it last hit, or an object is of a
// class the planner does not know, no shadow ray of the call is planned.
TEST(ShadowRays, PlanFallsBackWhereLastHitCouldMatter)
{
    Scene scene;
    setupScene(scene);
    ShadowPlan plan;
    planShadowRays(scene, plan);
    EXPECT_NE(plan.blocked, nullptr);

    auto& gate = static_cast<CsgGroup&>(*scene.objects[1]);
    scene.activate(&gate);
    planShadowRays(scene, plan);
    EXPECT_NE(plan.blocked, nullptr);
    auto& post = static_cast<CsgGroup&>(*gate.children[0]);
    post.children[2]->setEnabled(0);
    planShadowRays(scene, plan);
    EXPECT_EQ(plan.blocked, nullptr) << "a post's isEnabled now depends on its last hit";
    post.setEnabled(0);
    planShadowRays(scene, plan);
    EXPECT_NE(plan.blocked, nullptr) << "a disabled post answers false whatever it hit";
    post.setEnabled(1);
    post.children[2]->setEnabled(1);

    struct Unknown : SceneObject {};
    Unknown stranger;
    scene.activate(&stranger);
    planShadowRays(scene, plan);
    EXPECT_EQ(plan.blocked, nullptr);
    scene.deactivate(&stranger);
    scene.release();
}

namespace {

// disc of the bound tests of the sphere form, formed as they form it.
float discOf(const Vec3& o, const Vec3& v, float r2)
{
    const float a = v.dot(v);
    const float b = o.dot(v);
    return static_cast<float>(double(b) * double(b) - double(a) * (double(o.dot(o)) - double(r2)));
}

}  // namespace

// Shadow rays whose lines pass the rim of a sphere, a nested group's bound and a turned bound, from
// near and far: wherever a cone rules a ray out, the test it stands for surely misses (disc < 0),
// and the cones rule out rays down to a few hundredths of the radius from the rim.
TEST(ShadowRays, ConesRuleOutOnlyRaysWhoseBoundTestMisses)
{
    std::mt19937 random(2323);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int ruledOut = 0, nearRim = 0;
    for (int ray = 0; ray < 200000; ++ray) {
        const double r = 0.5 + 40.0 * fraction(random);
        const Vec3 group{float(200.0 * unit(random)), float(200.0 * unit(random)), float(200.0 * unit(random))};
        // Cases: a sphere, a nested group, a turned ring's bound, a nested group of a turned ring.
        const int form = ray % 4;
        const bool nested = form == 1 || form == 3, turned = form >= 2;
        const Vec3 offset = nested ? Vec3{float(20.0 * unit(random)), float(20.0 * unit(random)),
                                          float(20.0 * unit(random))}
                                   : Vec3{};
        const float angle = turned ? float(3.0 * unit(random)) : 0.0f;
        const float turnC = float(std::cos(double(angle))), turnS = float(std::sin(double(angle)));
        // The nested group's centre in the world: the turn undone (M^-1 offset), as the planner forms it.
        const double scale2 = double(turnC) * turnC + double(turnS) * turnS;
        const double cx = double(group.x) + (double(turnC) * offset.x - double(turnS) * offset.z) / scale2;
        const double cy = double(group.y) + offset.y;
        const double cz = double(group.z) + (double(turnS) * offset.x + double(turnC) * offset.z) / scale2;
        // The line's direction e and its nearest point to the centre, at h = r (1 + delta).
        double ex = unit(random), ey = unit(random), ez = unit(random);
        double wx = unit(random), wy = unit(random), wz = unit(random);
        const double el = std::sqrt(ex * ex + ey * ey + ez * ez);
        ex /= el, ey /= el, ez /= el;
        const double we = wx * ex + wy * ey + wz * ez;
        wx -= we * ex, wy -= we * ey, wz -= we * ez;
        const double wl = std::sqrt(wx * wx + wy * wy + wz * wz);
        wx /= wl, wy /= wl, wz /= wl;
        const double h = r * (1.0 + std::pow(10.0, -7.0 + 6.0 * fraction(random)) * (ray % 5 == 0 ? -1.0 : 1.0));
        const double towardLight = 300.0 * unit(random);
        const double length = std::pow(10.0, -1.0 + 4.6 * fraction(random)) * (ray % 2 == 0 ? 1.0 : -1.0);
        const Vec3 light{float(cx + h * wx + towardLight * ex), float(cy + h * wy + towardLight * ey),
                         float(cz + h * wz + towardLight * ez)};
        const Vec3 point{float(light.x - length * ex), float(light.y - length * ey), float(light.z - length * ez)};
        const Vec3 toLight = difference(light, point);
        const float a = toLight.dot(toLight);
        const float r2 = float(r * r);
        const double offsetLength = std::sqrt(double(offset.x) * offset.x + double(offset.y) * offset.y +
                                              double(offset.z) * offset.z);
        const ShadowCone cone = shadowCone(light, cx, cy, cz, r2, offsetLength);
        if (!cone.misses(ConeRay(toLight, a))) continue;
        ++ruledOut;
        Vec3 origin = difference(point, group);
        Vec3 direction = toLight;
        if (turned) {  // the ray turned about the turn's centre, as RotatedObject turns it
            origin.turnY(turnC, turnS);
            direction.turnY(turnC, turnS);
        }
        origin = difference(origin, offset);
        ASSERT_LT(discOf(origin, direction, r2), 0.0f) << "ray " << ray;
        Sphere sphere(float(cx), float(cy), float(cz), 1.0f);
        sphere.radiusSquared = r2;
        if (form == 0) {
            ASSERT_EQ(sphereDistance(point, toLight, sphere.position, r2), -1.0f) << "ray " << ray;
        }
        if (h < r * 1.05 && h > r) ++nearRim;
    }
    EXPECT_GT(ruledOut, 20000);
    EXPECT_GT(nearRim, 500);
}

namespace {

void formSlabsOfTree(CsgGroup& group)
{
    group.formShadowSlabs();
    for (int i = 0; i < group.childCount; ++i) {
        if (auto* nested = dynamic_cast<CsgGroup*>(group.children[i])) formSlabsOfTree(*nested);
    }
}

}  // namespace

// With the slab planes formed, the group question still gives what intersect gives, for every
// kind and piece, on segments that end just short of or just past a surface (where a slab too
// wide or a plane that does not bound every child would answer wrongly).
TEST(ShadowRays, SlabsLeaveTheGroupQuestionAsItWasAtTheSurfaces)
{
    std::mt19937 random(2324);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int withSlabs = 0;
    for (int32_t kind : {ArchGate, SphereCap, Tunnel, Capsule, ArchRamp, Ring, SegmentedRing, GatePost, ArchedLintel,
                         ArchedBlock, CapsuleEndFront, CapsuleEndBack, CapsuleBody, RingQuarterA, RingQuarterB,
                         RingQuarterC, RingQuarterD}) {
        CsgGroup group(1.0f, -2.0f, 3.0f, kind);
        formSlabsOfTree(group);
        withSlabs += group.slabAxisCount > 0;
        int blocked = 0, open = 0;
        const float reach = static_cast<float>(std::sqrt(double(group.boundRadiusSquared)));
        std::uniform_real_distribution<float> around(-2.0f * reach, 2.0f * reach);
        std::uniform_real_distribution<float> within(-reach, reach);
        for (int ray = 0; ray < 3000; ++ray) {
            const Vec3 origin{1.0f + around(random), -2.0f + around(random), 3.0f + around(random)};
            const Vec3 toward{1.0f + within(random) - origin.x, -2.0f + within(random) - origin.y,
                              3.0f + within(random) - origin.z};
            const float hit = group.intersect(origin, toward);
            if (!(hit > 0.0f)) continue;
            // The segment ends at hit (1 + delta): just short of the surface, or just past it.
            const double delta = std::pow(10.0, -7.0 + 5.0 * fraction(random)) * (ray % 4 < 2 ? -1.0 : 1.0);
            Vec3 segment = toward;
            segment.scale(static_cast<float>(double(hit) * (1.0 + delta)));
            const float t = group.intersect(origin, segment);
            const bool full = t > 0.0f && t < 1.0f;
            ASSERT_EQ(group.blocksWithin(origin, segment, segment.dot(segment), 1.0f), full) << "kind " << kind;
            ++(full ? blocked : open);
        }
        EXPECT_GT(blocked, 100) << "kind " << kind;
        EXPECT_GT(open, 100) << "kind " << kind;
    }
    EXPECT_GE(withSlabs, 8);

    // A plane of the axis that no clip list ties to the slab plane, beyond it: no slab there.
    CsgGroup loose(0.0f, 0.0f, 0.0f, -1);
    loose.children[loose.childCount++] = new PlaneX(2.0f, 1);
    loose.children[loose.childCount++] = new PlaneX(5.0f, 1);
    loose.boundRadiusSquared = 100.0f;
    loose.formShadowSlabs();
    const Vec3 from{3.0f, 0.0f, 0.0f}, across{3.0f, 0.5f, 0.0f};
    EXPECT_TRUE(loose.blocksWithin(from, across, across.dot(across), 1.0f));
}
