#include "raytrace/renderer.h"

#include <cmath>
#include <cstddef>

#include "raytrace/scene_queries.h"
#include "raytrace/shade_value.h"
#include "raytrace/sphere.h"
#include "raytrace/view_culling.h"

namespace {

constexpr float kDegreesToHalfAngle = 0.008726646f;  // pi / 360: full angle in degrees to half angle
constexpr double kWobbleScale = 0.015625;             // a wobble of 64 tilts by up to 1 radian
constexpr double kDirectGlow = 512.0;
constexpr double kReflectedGlow = 128.0;
constexpr double kBrightnessWeight = 4.0;

// Cosine and sine of a rotation angle, as Vec3's rotations form them.
struct Turn {
    float c;
    float s;
};

inline Turn turnBy(float angle)
{
    return Turn{static_cast<float>(std::cos(double(angle))), static_cast<float>(std::sin(double(angle)))};
}

// The rotations of Vec3 with their cosine and sine formed once outside the cell loop.
inline void rotateX(Vec3& v, Turn r)
{
    const float ny = static_cast<float>(double(v.y) * double(r.c) - double(v.z) * double(r.s));
    const float nz = static_cast<float>(double(v.y) * double(r.s) + double(v.z) * double(r.c));
    v.y = ny;
    v.z = nz;
}

inline void rotateY(Vec3& v, Turn r)
{
    const float nx = static_cast<float>(double(v.x) * double(r.c) + double(v.z) * double(r.s));
    const float nz = static_cast<float>(double(v.z) * double(r.c) - double(v.x) * double(r.s));
    v.x = nx;
    v.z = nz;
}

inline void rotateZ(Vec3& v, Turn r)
{
    const float nx = static_cast<float>(double(v.x) * double(r.c) - double(v.y) * double(r.s));
    const float ny = static_cast<float>(double(v.x) * double(r.s) + double(v.y) * double(r.c));
    v.x = nx;
    v.y = ny;
}

// acc + weight * max(0, -(ray . normal)): the glow of a light sphere seen along the ray.
inline float addGlow(float acc, double weight, const Vec3& ray, const Vec3& lightNormal)
{
    const double facing = -double(ray.dot(lightNormal));
    return static_cast<float>(double(acc) + weight * (facing > 0.0 ? facing : 0.0));
}

// min(trunc(acc), 960) * 8 + colour; values that do not compare below 960 are clamped.
inline uint32_t shadeValue(float acc, uint8_t colour)
{
    const int32_t level = acc < float(kMaxIntensity) ? static_cast<int32_t>(acc) : int32_t(kMaxIntensity);
    return makeShade(static_cast<uint32_t>(level), colour & 7);
}

// What a frame needs from the scene, read once per call.
struct FrameLights {
    int32_t count;
    Sphere* spheres[kMaxLights];
    float intensity[kMaxLights];
};

// renderFrame's working memory: static so that the frame loop allocates nothing.
RenderScratch frameScratch;

// The objects and light spheres a view ray may hit (view_culling.h): the rest would miss. For
// each visible object, the nested groups it may hit.
struct ViewRun {
    const uint8_t* visible;
    const uint8_t* seen;
    int count;
    uint32_t lightBits;
    const ViewPlan* view;
};

// nearestActive from the camera over the objects of the run, where the plan holds; else over all.
inline int nearestSeen(const ShadowPlan& plan, const ViewRun& run, const Vec3& camera, const Vec3& d, float& distance)
{
    if (plan.blocked == nullptr) return nearestActive(plan.active, plan.count, camera, d, 0, distance);
    distance = kNoHitDistance;
    int best = -1;
    for (int k = 0; k < run.count; ++k) {
        const int i = run.visible[k];
        SceneObject& object = *plan.active[i];
        const auto via = static_cast<ViewPlan::Via>(run.view->via[i]);
        const bool plain = via == ViewPlan::Intersect || (run.seen[k] == 0xFF && !run.view->hulls[i]);
        const float t = plain ? object.intersect(camera, d) : run.view->intersectSeen(object, via, camera, d, run.seen[k]);
        if (t > 0.0f && t < distance) {
            distance = t;
            best = i;
        }
    }
    return best;
}

// The intensity of one cell whose view ray is d.
inline float traceCell(Scene& scene, ShadowPlan& shadows, const ViewRun& run, const FrameLights& lights,
                       const Vec3& d, uint8_t& colour)
{
    const Vec3& camera = scene.cameraPosition;
    float acc = 0.0f;
    float nearest;
    const int best = nearestSeen(shadows, run, camera, d, nearest);
    if (best < 0) {
        for (int32_t j = 0; j < lights.count; ++j) {
            if ((run.lightBits & (1u << j)) == 0) continue;
            Sphere* light = lights.spheres[j];
            if (light->intersect(camera, d) > 0.0f) acc = addGlow(acc, kDirectGlow, d, light->hitNormal);
        }
        colour = 7;
        return acc;
    }

    // Light spheres in front of the surface.
    for (int32_t j = 0; j < lights.count; ++j) {
        if ((run.lightBits & (1u << j)) == 0) continue;
        Sphere* light = lights.spheres[j];
        const float t = light->intersect(camera, d);
        if (t > 0.0f && t < nearest) acc = addGlow(acc, kDirectGlow, d, light->hitNormal);
    }

    SceneObject* object = scene.active[best];
    const int32_t id = object->id();
    const Vec3 p = object->hitPoint;
    const Vec3 n = object->hitNormal;
    Vec3 reflected;
    reflected.reflect(d, n);
    colour = object->colourAt(p);
    const uint8_t brightness = object->brightnessAt(p);
    const float rho = object->reflectivityAt(p);

    for (int32_t j = 0; j < lights.count; ++j) {
        const float light = plannedLightFrom(shadows, j, lights.spheres[j]->position, lights.intensity[j], p, n, id, best);
        acc = static_cast<float>(double(acc) + kBrightnessWeight * double(brightness) * double(light));
    }

    if (scene.reflectionsEnabled == 0 || !(rho > 0.0f)) return acc;

    float mirrorDistance;
    const int mirrored = plannedNearest(shadows, p, reflected, id, best, mirrorDistance);
    if (mirrored < 0) {
        for (int32_t j = 0; j < lights.count; ++j) {
            Sphere* light = lights.spheres[j];
            if (light->intersect(p, reflected) > 0.0f) acc = addGlow(acc, kReflectedGlow, reflected, light->hitNormal);
        }
        return acc;
    }
    SceneObject* seen = scene.active[mirrored];
    const int32_t seenId = seen->id();
    const Vec3 p2 = seen->hitPoint;
    const Vec3 n2 = seen->hitNormal;
    const uint8_t seenBrightness = seen->brightnessAt(p2);
    // The mirrored surface gives only its brightness and light: no colour, no second reflection.
    for (int32_t j = 0; j < lights.count; ++j) {
        const float light = plannedLightFrom(shadows, kMaxLights + j, lights.spheres[j]->position,
                                             lights.intensity[j], p2, n2, seenId, mirrored);
        acc = static_cast<float>(double(acc) + kBrightnessWeight * double(seenBrightness) * double(light) * double(rho));
    }
    // Light spheres seen in the mirror, in front of whatever it shows; not scaled by rho.
    for (int32_t j = 0; j < lights.count; ++j) {
        Sphere* light = lights.spheres[j];
        const float t = light->intersect(p, reflected);
        if (t > 0.0f && t < mirrorDistance) acc = addGlow(acc, kReflectedGlow, reflected, light->hitNormal);
    }
    return acc;
}

// Where the rows of one call come from: every rowStep-th from firstRow, or, with a shared
// counter, whichever row the counter gives next.
struct RowSource {
    uint32_t next;
    uint32_t step;
    std::atomic<uint32_t>* shared;
    uint32_t height;
    RowDone done;

    uint32_t take()
    {
        if (shared != nullptr) return shared->fetch_add(1, std::memory_order_relaxed);
        const uint32_t y = next;
        // Past the last row, stay there: y + step must not wrap round to a row again.
        next = (y < height && step < height - y) ? y + step : height;
        return y;
    }
};

// Renders the rows that rows.take() names, one after another, until it names one past the last.
void renderRowsFrom(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height, RenderScratch& scratch,
                    RowSource rows)
{
    if (width == 0 || height == 0) return;

    FrameLights lights{};
    // Never more lights than the scene holds.
    lights.count = scene.lightCount < 0 ? 0 : (scene.lightCount > kMaxLights ? kMaxLights : scene.lightCount);
    for (int32_t j = 0; j < lights.count; ++j) {
        lights.spheres[j] = scene.lights[j];
        lights.intensity[j] = scene.lightIntensity[j];
    }

    const float halfWidth = static_cast<float>(double(width) * 0.5);
    const float focal = static_cast<float>(
        double(halfWidth) / std::tan(double(scene.fieldOfView) * double(kDegreesToHalfAngle)));
    const float pitch = scene.cameraAngles[0];
    const float yaw = scene.cameraAngles[1];
    const Turn roll = turnBy(scene.cameraAngles[2]);
    const double wobble = double(scene.wobble);

    // The active list and every flag stay as they are during the call: one plan serves every ray.
    ShadowPlan shadows;
    shadows.active = scene.active;
    shadows.count = scene.activeCount;
    if (scene.planShadows != nullptr) scene.planShadows(scene, shadows);
    ViewPlan view;
    const bool planned = shadows.blocked != nullptr && scene.planViews != nullptr;
    if (planned) scene.planViews(scene, shadows, scene.cameraPosition, view);
    ViewCulling culling;
    readyViewCulling(culling, shadows, scene.cameraPosition, lights.spheres, lights.count, planned ? &view : nullptr);

    // The column wave of the wobble depends on x only.
    RenderScratch::ColumnTurn* columnTurns = scratch.columns;
    for (uint32_t x = 0; x < width; ++x) {
        const float angle = static_cast<float>(
            double(yaw) + wobble * std::sin(8.0 * double(x) / double(width)) * kWobbleScale);
        const Turn turn = turnBy(angle);
        columnTurns[x] = {turn.c, turn.s};
    }

    for (uint32_t y = rows.take(); y < height; y = rows.take()) {
        uint32_t* word = buffer + size_t{y} * width;
        const float dy = static_cast<float>(double(y) - double(height) * 0.5);
        const float rowWave = static_cast<float>(std::sin(8.0 * double(y) / double(height)));
        const Turn rowPitch = turnBy(static_cast<float>(double(pitch) + wobble * double(rowWave) * kWobbleScale));
        for (uint32_t first = 0; first < width; first += kCullRun) {
            const int n = static_cast<int>(width - first < uint32_t(kCullRun) ? width - first : uint32_t(kCullRun));
            Vec3 rays[kCullRun];
            for (int k = 0; k < n; ++k) {
                const uint32_t x = first + static_cast<uint32_t>(k);
                Vec3 d{static_cast<float>(double(x) - double(halfWidth)), dy, focal};
                rotateZ(d, roll);
                rotateX(d, rowPitch);
                rotateY(d, Turn{columnTurns[x].c, columnTurns[x].s});
                d.normalize();
                rays[k] = d;
            }
            uint8_t visible[kObjectSlots];
            uint8_t seen[kObjectSlots];
            ViewRun run{visible, seen, 0, 0, &view};
            run.count = visibleFor(culling, shadows.count, lights.count, rays, n, visible, run.lightBits, seen);
            for (int k = 0; k < n; ++k) {
                uint8_t colour;
                const float acc = traceCell(scene, shadows, run, lights, rays[k], colour);
                *word++ = shadeValue(acc, colour);
            }
        }
        if (rows.done.call != nullptr) rows.done.call(rows.done.context, y);
    }
}

}  // namespace

void renderFrame(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height)
{
    renderRows(scene, buffer, width, height, 0, 1, frameScratch);
}

void renderRows(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height, uint32_t firstRow,
                uint32_t rowStep, RenderScratch& scratch)
{
    renderRowsFrom(scene, buffer, width, height, scratch, RowSource{firstRow, rowStep == 0 ? 1 : rowStep, nullptr, height, {}});
}

void renderSharedRows(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height,
                      std::atomic<uint32_t>& nextRow, RenderScratch& scratch, RowDone rowDone)
{
    renderRowsFrom(scene, buffer, width, height, scratch, RowSource{0, 1, &nextRow, height, rowDone});
}
