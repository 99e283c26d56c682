/*
 * Keeps the objects that rays are tested against packed without gaps in active[0 ..
 * activeCount-1], and answers both ray queries by handing that list to the shared inline searches.
 */
#include "raytrace/scene.h"

#include "raytrace/scene_queries.h"
#include "raytrace/sphere.h"

int Scene::activate(SceneObject* object)
{
    for (int32_t i = 0; i < activeCount; ++i) {
        if (active[i] == object) return 1;
    }
    // Never write past the list: a full list refuses further objects.
    if (activeCount >= kObjectSlots) return 1;
    active[activeCount] = object;
    ++activeCount;
    return 0;
}

int Scene::deactivate(SceneObject* object)
{
    for (int32_t i = 0; i < activeCount; ++i) {
        if (active[i] == object) {
            // This changes the order, and the earlier entry wins a tie in findNearest: removing B
            // from A, B, C, D leaves A, D, C, so D now beats C at equal distance.
            active[i] = active[activeCount - 1];
            --activeCount;
            active[activeCount] = nullptr;
            break;
        }
    }
    return 1;
}

int Scene::findNearest(const Vec3& origin, const Vec3& direction, int32_t excludeId, float& distance)
{
    return nearestActive(active, activeCount, origin, direction, excludeId, distance);
}

float Scene::lightAt(const Vec3& point, const Vec3& normal, int32_t excludeId, uint8_t j)
{
    return lightFrom(active, activeCount, lights[j]->position, lightIntensity[j], point, normal, excludeId);
}

void Scene::release()
{
    // Pointers are nulled once deleted, so a repeated release deletes only nulls, which does
    // nothing.
    for (Sphere*& light : lights) {
        delete light;
        light = nullptr;
    }
    for (int32_t i = 0; i < objectCount; ++i) {
        delete objects[i];
        objects[i] = nullptr;
    }
}
