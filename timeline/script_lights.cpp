// The lights, window by window: how many are in use, where each light sphere stands, how large it
// is and how bright it shines. In two stretches lights 1 and 2 ride 20 units behind and ahead of
// the two leading capsules of the tube scene. Values a window does not write keep what the last one left.
#include <cmath>
#include <cstdint>

#include "raytrace/sphere.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

void placeLight(Scene& scene, int light, double x, double y, double z, float radiusSquared)
{
    Sphere& body = *scene.lights[light];
    body.position.set(toSingle(x), toSingle(y), toSingle(z));
    body.radiusSquared = radiusSquared;
}

void setIntensity(Scene& scene, int light, double intensity) { scene.lightIntensity[light] = toSingle(intensity); }

// The light takes the capsule's position, offset along z.
void rideCapsule(Scene& scene, int light, ObjectSlot capsuleSlot, float zOffset)
{
    Vec3& position = scene.lights[light]->position;
    position.copy(scene.objects[capsuleSlot]->position);
    position.z = toSingle(static_cast<double>(position.z) + static_cast<double>(zOffset));
}

// Light 0 alone, radius 16, rising 50 units along half a sine arc over 32000 ticks and back.
void swingingLight(Scene& scene, float w, double x, double z)
{
    scene.lightCount = 1;
    placeLight(scene, 0, x, -50.0 * std::sin(static_cast<double>(kPi) * static_cast<double>(w)), z, 256);
    setIntensity(scene, 0, 500);
}

// The water scenes' strong far light 0 of radius about 130.
void farLight(Scene& scene, double intensity)
{
    placeLight(scene, 0, 400, -500, 300, 16896);
    setIntensity(scene, 0, intensity);
}

// Light 1 in the middle of the water scene's ring, its size and intensity following the factor.
void ringLight(Scene& scene, double squaredRadius, double intensity)
{
    placeLight(scene, 1, 0, -44, 0, toSingle(squaredRadius));
    setIntensity(scene, 1, intensity);
}

// The tube scene's three small lights: light 0 over the tunnel, lights 1 and 2 behind and ahead
// of the leading capsules, the riders at the given intensity.
void tubeLights(Scene& scene, double lightZero, double riders)
{
    scene.lightCount = 3;
    placeLight(scene, 0, 0, -20, 0, 4);
    setIntensity(scene, 0, lightZero);
    rideCapsule(scene, 1, kLeftCapsuleSlot, -20);
    scene.lights[1]->radiusSquared = 4;
    setIntensity(scene, 1, riders);
    rideCapsule(scene, 2, kRightCapsuleSlot, 20);
    scene.lights[2]->radiusSquared = 4;
    setIntensity(scene, 2, riders);
}

// The water scene's far light with the ring light growing in, or shrinking away.
void ringLightGrows(Scene& scene, float u, int32_t)
{
    const double v = u;
    scene.lightCount = 2;
    farLight(scene, 5000);
    ringLight(scene, 256.0 * v, 16.0 * v);
}

void ringLightShrinks(Scene& scene, float u, int32_t)
{
    const double v = u;
    scene.lightCount = 2;
    farLight(scene, 5000);
    ringLight(scene, 256.0 - 256.0 * v, 16.0 - 16.0 * v);
}

constexpr ScriptWindow kWindows[] = {
    {0, 128000, [](Scene& scene, float progress, int32_t) {
         const double u = progress;
         const double angle = static_cast<double>(kPi) * u + 1.0;
         scene.lightCount = 2;
         placeLight(scene, 0, 500, 700.0 * std::cos(angle), 700.0 * std::sin(angle), 262144);
         setIntensity(scene, 0, 4000);
         placeLight(scene, 1, 0, 118.0 * std::sin(u * static_cast<double>(kHalfPi)) - 120.0, 0, 4);
         setIntensity(scene, 1, 15.0 - 13.0 * u);
     }},
    {128000, 144000, [](Scene& scene, float u, int32_t) {
         const double v = u;
         tubeLights(scene, 3.0 * v, 2.0 * v);
     }},
    {144000, 256000, [](Scene& scene, float, int32_t) {  // count, light 0's place and the sizes stay
         setIntensity(scene, 0, 3);
         rideCapsule(scene, 1, kLeftCapsuleSlot, -20);
         setIntensity(scene, 1, 2);
         rideCapsule(scene, 2, kRightCapsuleSlot, 20);
         setIntensity(scene, 2, 2);
     }},
    {256000, 264000, [](Scene& scene, float, int32_t) {
         scene.lightCount = 1;
         placeLight(scene, 0, -50, -50, 0, 256);
         setIntensity(scene, 0, 500);
     }},
    {288000, 304000, ringLightGrows},
    {304000, 320000, [](Scene& scene, float u, int32_t) {  // count and light 0 stay as set above
         const double v = u;
         ringLight(scene, 256.0 - 256.0 * v, 16.0 - 16.0 * v);
     }},
    {320000, 352000, [](Scene& scene, float w, int32_t) { swingingLight(scene, w, -50, 0); }},
    {352000, 368000, ringLightGrows},
    {368000, 384000, ringLightShrinks},
    {384000, 416000, [](Scene& scene, float w, int32_t) { swingingLight(scene, w, 50, 0); }},
    {416000, 432000, ringLightGrows},
    {432000, 448000, [](Scene& scene, float u, int32_t) {
         const double v = u;
         scene.lightCount = 2;
         farLight(scene, 5000.0 * v);
         ringLight(scene, 256.0 * v, 16.0 * v);
     }},
    {448000, 480000, [](Scene& scene, float w, int32_t) { swingingLight(scene, w, 50, 0); }},
    {480000, 512000, ringLightGrows},
    {512000, 576000, [](Scene& scene, float, int32_t) {  // light 1 is set although only one light is counted
         scene.lightCount = 1;
         placeLight(scene, 0, 500, -1000, 500, 16896);
         setIntensity(scene, 0, 3000);
         placeLight(scene, 1, 0, -5, 0, 4);
         setIntensity(scene, 1, 1);
     }},
    {576000, 608000, [](Scene& scene, float w, int32_t) { swingingLight(scene, w, 0, -50); }},
    {608000, 640000, [](Scene& scene, float u, int32_t) {
         const double w = u;
         scene.lightCount = 1;
         placeLight(scene, 0, 0, 45.0 * w - 50.0, 0, 4);
         setIntensity(scene, 0, 2);
     }},
    {640000, 704000, [](Scene& scene, float u, int32_t) {
         const double q = u;
         tubeLights(scene, 4, 2.0 * q);
     }},
    {704000, 712000, [](Scene& scene, float u, int32_t) {
         const double x = u;
         scene.lightCount = 1;
         placeLight(scene, 0, 0, 19.0 * (x * x) - 20.0, 0, 4);
         setIntensity(scene, 0, 4);
     }},
    {712000, 753000, [](Scene& scene, float, int32_t) {
         scene.lightCount = 1;
         placeLight(scene, 0, 0, -1, 0, 4);
         setIntensity(scene, 0, 2);
     }},
    {753000, 800000, [](Scene& scene, float, int32_t) {
         scene.lightCount = 2;
         placeLight(scene, 0, -800, -500, 100, 16896);
         setIntensity(scene, 0, 5000);
         placeLight(scene, 1, 500, 0, -500, 64);
         setIntensity(scene, 1, 16);
     }},
    {808000, 832000, [](Scene& scene, float u, int32_t) {  // both lights fade to 0
         const double z = u;
         scene.lightCount = 2;
         placeLight(scene, 0, -800, -500, 100, 16896);
         setIntensity(scene, 0, 5000.0 - 5000.0 * z);
         placeLight(scene, 1, 500, 0, -500, 64);
         setIntensity(scene, 1, 16.0 - 16.0 * z);
     }},
};

}  // namespace

void scriptLights(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }
