// The lights, window by window: how many are in use, where each light sphere stands, how large it
// is and how bright it shines. In two stretches lights 1 and 2 ride 20 units behind and ahead of
// the capsules in slots 8 and 10. Values a window does not write keep what the last one left.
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
void rideCapsule(Scene& scene, int light, int capsuleSlot, float zOffset)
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

}  // namespace

void scriptLights(int32_t T, Scene& scene)
{
    if (inWindow(T, 0, 128000)) {
        const double u = windowProgress(T, 0, 128000);  // from T itself
        const double angle = static_cast<double>(kPi) * u + 1.0;
        scene.lightCount = 2;
        placeLight(scene, 0, 500, 700.0 * std::cos(angle), 700.0 * std::sin(angle), 262144);
        setIntensity(scene, 0, 4000);
        placeLight(scene, 1, 0, 118.0 * std::sin(u * static_cast<double>(kHalfPi)) - 120.0, 0, 4);
        setIntensity(scene, 1, 15.0 - 13.0 * u);
    }
    if (inWindow(T, 128000, 144000)) {
        const double v = windowProgress(T, 128000, 16000);
        scene.lightCount = 3;
        placeLight(scene, 0, 0, -20, 0, 4);
        setIntensity(scene, 0, 3.0 * v);
        rideCapsule(scene, 1, 8, -20);
        scene.lights[1]->radiusSquared = 4;
        setIntensity(scene, 1, 2.0 * v);
        rideCapsule(scene, 2, 10, 20);
        scene.lights[2]->radiusSquared = 4;
        setIntensity(scene, 2, 2.0 * v);
    }
    if (inWindow(T, 144000, 256000)) {  // count, light 0's place and the sizes stay as set above
        setIntensity(scene, 0, 3);
        rideCapsule(scene, 1, 8, -20);
        setIntensity(scene, 1, 2);
        rideCapsule(scene, 2, 10, 20);
        setIntensity(scene, 2, 2);
    }
    if (inWindow(T, 256000, 264000)) {
        scene.lightCount = 1;
        placeLight(scene, 0, -50, -50, 0, 256);
        setIntensity(scene, 0, 500);
    }
    if (inWindow(T, 288000, 304000)) {
        const double v = windowProgress(T, 288000, 16000);
        scene.lightCount = 2;
        farLight(scene, 5000);
        ringLight(scene, 256.0 * v, 16.0 * v);
    }
    if (inWindow(T, 304000, 320000)) {  // count and light 0 stay as set above
        const double v = windowProgress(T, 304000, 16000);
        ringLight(scene, 256.0 - 256.0 * v, 16.0 - 16.0 * v);
    }
    if (inWindow(T, 320000, 352000)) swingingLight(scene, windowProgress(T, 320000, 32000), -50, 0);
    if (inWindow(T, 352000, 368000)) {
        const double v = windowProgress(T, 352000, 16000);
        scene.lightCount = 2;
        farLight(scene, 5000);
        ringLight(scene, 256.0 * v, 16.0 * v);
    }
    if (inWindow(T, 368000, 384000)) {
        const double v = windowProgress(T, 368000, 16000);
        scene.lightCount = 2;
        farLight(scene, 5000);
        ringLight(scene, 256.0 - 256.0 * v, 16.0 - 16.0 * v);
    }
    if (inWindow(T, 384000, 416000)) swingingLight(scene, windowProgress(T, 384000, 32000), 50, 0);
    if (inWindow(T, 416000, 432000)) {
        const double v = windowProgress(T, 416000, 16000);
        scene.lightCount = 2;
        farLight(scene, 5000);
        ringLight(scene, 256.0 * v, 16.0 * v);
    }
    if (inWindow(T, 432000, 448000)) {
        const double v = windowProgress(T, 432000, 16000);
        scene.lightCount = 2;
        farLight(scene, 5000.0 * v);
        ringLight(scene, 256.0 * v, 16.0 * v);
    }
    if (inWindow(T, 448000, 480000)) swingingLight(scene, windowProgress(T, 448000, 32000), 50, 0);
    if (inWindow(T, 480000, 512000)) {
        const double w = windowProgress(T, 480000, 32000);
        scene.lightCount = 2;
        farLight(scene, 5000);
        ringLight(scene, 256.0 * w, 16.0 * w);
    }
    if (inWindow(T, 512000, 576000)) {  // light 1 is set although only one light is counted
        scene.lightCount = 1;
        placeLight(scene, 0, 500, -1000, 500, 16896);
        setIntensity(scene, 0, 3000);
        placeLight(scene, 1, 0, -5, 0, 4);
        setIntensity(scene, 1, 1);
    }
    if (inWindow(T, 576000, 608000)) {
        swingingLight(scene, windowProgress(T, 576000, 32000), 0, -50);
    }
    if (inWindow(T, 608000, 640000)) {
        const double w = windowProgress(T, 608000, 32000);
        scene.lightCount = 1;
        placeLight(scene, 0, 0, 45.0 * w - 50.0, 0, 4);
        setIntensity(scene, 0, 2);
    }
    if (inWindow(T, 640000, 704000)) {
        const double q = windowProgress(T, 640000, 64000);
        scene.lightCount = 3;
        placeLight(scene, 0, 0, -20, 0, 4);
        setIntensity(scene, 0, 4);
        rideCapsule(scene, 1, 8, -20);
        scene.lights[1]->radiusSquared = 4;
        setIntensity(scene, 1, 2.0 * q);
        rideCapsule(scene, 2, 10, 20);
        scene.lights[2]->radiusSquared = 4;
        setIntensity(scene, 2, 2.0 * q);
    }
    if (inWindow(T, 704000, 712000)) {
        const double x = windowProgress(T, 704000, 8000);
        scene.lightCount = 1;
        placeLight(scene, 0, 0, 19.0 * (x * x) - 20.0, 0, 4);
        setIntensity(scene, 0, 4);
    }
    if (inWindow(T, 712000, 753000)) {
        scene.lightCount = 1;
        placeLight(scene, 0, 0, -1, 0, 4);
        setIntensity(scene, 0, 2);
    }
    if (inWindow(T, 753000, 800000)) {
        scene.lightCount = 2;
        placeLight(scene, 0, -800, -500, 100, 16896);
        setIntensity(scene, 0, 5000);
        placeLight(scene, 1, 500, 0, -500, 64);
        setIntensity(scene, 1, 16);
    }
    if (inWindow(T, 808000, 832000)) {  // both lights fade to 0
        const double z = windowProgress(T, 808000, 24000);
        scene.lightCount = 2;
        placeLight(scene, 0, -800, -500, 100, 16896);
        setIntensity(scene, 0, 5000.0 - 5000.0 * z);
        placeLight(scene, 1, 500, 0, -500, 64);
        setIntensity(scene, 1, 16.0 - 16.0 * z);
    }
}
