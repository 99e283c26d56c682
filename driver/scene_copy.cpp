#include "driver/scene_copy.h"

#include <cstring>
#include <typeinfo>

#include "compound/blob_cluster.h"
#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/sphere.h"

namespace {

void copyBase(const SceneObject& from, SceneObject& to)
{
    to.colour = from.colour;
    to.reflectivity = from.reflectivity;
    to.enabled = from.enabled;
    to.position = from.position;
    to.hitPoint = from.hitPoint;
    to.hitNormal = from.hitNormal;
}

template <class T>
bool is(const SceneObject& object)
{
    return typeid(object) == typeid(T);
}

template <class T>
const T& as(const SceneObject& object)
{
    return static_cast<const T&>(object);
}

template <class T>
T& as(SceneObject& object)
{
    return static_cast<T&>(object);
}

bool copyObject(const SceneObject& from, SceneObject& to);

bool copyGroup(const CsgGroup& from, CsgGroup& to)
{
    if (from.childCount != to.childCount || from.childCount < 0 || from.childCount > kMaxGroupChildren) return false;
    for (int i = 0; i < from.childCount; ++i) {
        if (from.children[i] == nullptr || to.children[i] == nullptr) return false;
        if (!copyObject(*from.children[i], *to.children[i])) return false;
    }
    std::memcpy(to.clipCounts, from.clipCounts, sizeof to.clipCounts);
    std::memcpy(to.clipLists, from.clipLists, sizeof to.clipLists);
    to.boundRadiusSquared = from.boundRadiusSquared;
    to.lastHit = from.lastHit;
    return true;
}

// The fields of each class of the library; any other class cannot be copied.
bool copyObject(const SceneObject& from, SceneObject& to)
{
    if (typeid(from) != typeid(to)) return false;
    copyBase(from, to);
    if (is<Sphere>(from) || is<InnerSphere>(from)) {
        as<Sphere>(to).radiusSquared = as<Sphere>(from).radiusSquared;
    } else if (is<TexturedSphere>(from)) {
        as<TexturedSphere>(to).radiusSquared = as<TexturedSphere>(from).radiusSquared;
        std::memcpy(as<TexturedSphere>(to).texels, as<TexturedSphere>(from).texels, sizeof TexturedSphere::texels);
    } else if (is<PlaneY>(from) || is<CheckerPlaneY>(from) || is<PlaneX>(from) || is<PlaneZ>(from)) {
        // position, colour and the fixed normal in hitNormal are all there is
    } else if (is<TexturedPlaneY>(from)) {
        std::memcpy(as<TexturedPlaneY>(to).texels, as<TexturedPlaneY>(from).texels, sizeof TexturedPlaneY::texels);
    } else if (is<Plane>(from)) {
        as<Plane>(to).normal = as<Plane>(from).normal;
        as<Plane>(to).offset = as<Plane>(from).offset;
    } else if (is<CylinderY>(from)) {
        as<CylinderY>(to).radiusSquared = as<CylinderY>(from).radiusSquared;
    } else if (is<CylinderZ>(from)) {
        as<CylinderZ>(to).radiusSquared = as<CylinderZ>(from).radiusSquared;
    } else if (is<InnerCylinderX>(from)) {
        as<InnerCylinderX>(to).radiusSquared = as<InnerCylinderX>(from).radiusSquared;
    } else if (is<InnerCylinderY>(from)) {
        as<InnerCylinderY>(to).radiusSquared = as<InnerCylinderY>(from).radiusSquared;
    } else if (is<InnerCylinderZ>(from)) {
        as<InnerCylinderZ>(to).radiusSquared = as<InnerCylinderZ>(from).radiusSquared;
    } else if (is<CsgGroup>(from)) {
        return copyGroup(as<CsgGroup>(from), as<CsgGroup>(to));
    } else if (is<BlobCluster>(from)) {
        const BlobCluster& blob = as<BlobCluster>(from);
        BlobCluster& copy = as<BlobCluster>(to);
        copy.phase = blob.phase;
        std::memcpy(copy.centres, blob.centres, sizeof copy.centres);
        copy.ballCount = blob.ballCount;
    } else if (is<RotatedObject>(from)) {
        const RotatedObject& ring = as<RotatedObject>(from);
        RotatedObject& copy = as<RotatedObject>(to);
        copy.angle = ring.angle;
        if (ring.group == nullptr || copy.group == nullptr) return ring.group == copy.group;
        return copyObject(*ring.group, *copy.group);
    } else {
        return false;
    }
    return true;
}

// The object of target's tree that stands where object stands in source's tree, or null.
SceneObject* counterpartIn(const SceneObject* from, SceneObject* to, const SceneObject* object)
{
    if (from == nullptr || to == nullptr) return nullptr;
    if (from == object) return to;
    if (is<CsgGroup>(*from)) {
        const CsgGroup& group = as<CsgGroup>(*from);
        for (int i = 0; i < group.childCount && i < kMaxGroupChildren; ++i) {
            if (SceneObject* found = counterpartIn(group.children[i], as<CsgGroup>(*to).children[i], object))
                return found;
        }
    } else if (is<RotatedObject>(*from)) {
        return counterpartIn(as<RotatedObject>(*from).group, as<RotatedObject>(*to).group, object);
    }
    return nullptr;
}

SceneObject* counterpart(const Scene& source, Scene& target, const SceneObject* object)
{
    for (int i = 0; i < kObjectSlots; ++i) {
        if (SceneObject* found = counterpartIn(source.objects[i], target.objects[i], object)) return found;
    }
    for (int j = 0; j < kMaxLights; ++j) {
        if (source.lights[j] == object && object != nullptr) return target.lights[j];
    }
    return nullptr;
}

}  // namespace

bool copySceneState(const Scene& source, Scene& target)
{
    if (source.objectCount != target.objectCount) return false;
    for (int j = 0; j < kMaxLights; ++j) {
        if ((source.lights[j] == nullptr) != (target.lights[j] == nullptr)) return false;
        if (source.lights[j] != nullptr && !copyObject(*source.lights[j], *target.lights[j])) return false;
    }
    for (int i = 0; i < kObjectSlots; ++i) {
        if ((source.objects[i] == nullptr) != (target.objects[i] == nullptr)) return false;
        if (source.objects[i] != nullptr && !copyObject(*source.objects[i], *target.objects[i])) return false;
    }
    if (source.activeCount < 0 || source.activeCount > kObjectSlots) return false;
    for (int i = 0; i < kObjectSlots; ++i) {
        target.active[i] = nullptr;
        if (i >= source.activeCount) continue;
        target.active[i] = counterpart(source, target, source.active[i]);
        if (target.active[i] == nullptr) return false;
    }
    target.activeCount = source.activeCount;
    target.lightCount = source.lightCount;
    std::memcpy(target.lightIntensity, source.lightIntensity, sizeof target.lightIntensity);
    target.cameraPosition = source.cameraPosition;
    std::memcpy(target.cameraAngles, source.cameraAngles, sizeof target.cameraAngles);
    target.fieldOfView = source.fieldOfView;
    target.reflectionsEnabled = source.reflectionsEnabled;
    target.flash = source.flash;
    target.wobble = source.wobble;
    return true;
}
