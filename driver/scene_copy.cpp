/*
 * Brings one scene to the state of another built the same way, without allocating or replacing an
 * object. copySceneState first copies lights and objects pairwise, with copyObject choosing the
 * copyFields for the exact class and descending into groups. Only then does it translate the
 * active list, by walking both trees in step until the source's object is found. That walk relies
 * on the class checks made by the copying, so the order matters.
 */
#include "driver/scene_copy.h"

#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "compound/object_classes.h"

namespace {

// Leaves out the object's id, since target's objects keep their own.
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
    // Compares the exact dynamic type, so an object of a derived class does not count as a T.
    return typeid(object) == typeid(T);
}

template <class T>
const T& as(const SceneObject& object)
{
    // The cast is unchecked: the caller must already know that the object is a T.
    return static_cast<const T&>(object);
}

template <class T>
T& as(SceneObject& object)
{
    return static_cast<T&>(object);
}

// Declared early because groups and rotated objects copy their inner objects through it.
bool copyObject(const SceneObject& from, SceneObject& to);

// The fields of each listed class beyond the base's (compound/object_classes.h). No other
// overload: a listed class without its own copy here does not compile, even one whose base has one.
template <class T>
bool copyFields(const T& from, T& to) = delete;

// A round shape's one field beyond the base's.
template <class T>
bool copyRadius(const T& from, T& to)
{
    to.radiusSquared = from.radiusSquared;
    return true;
}

template <>
bool copyFields(const Sphere& from, Sphere& to) { return copyRadius(from, to); }
template <>
bool copyFields(const InnerSphere& from, InnerSphere& to) { return copyRadius(from, to); }
template <>
bool copyFields(const CylinderY& from, CylinderY& to) { return copyRadius(from, to); }
template <>
bool copyFields(const CylinderZ& from, CylinderZ& to) { return copyRadius(from, to); }
template <>
bool copyFields(const InnerCylinderX& from, InnerCylinderX& to) { return copyRadius(from, to); }
template <>
bool copyFields(const InnerCylinderY& from, InnerCylinderY& to) { return copyRadius(from, to); }
template <>
bool copyFields(const InnerCylinderZ& from, InnerCylinderZ& to) { return copyRadius(from, to); }

template <>
bool copyFields(const TexturedSphere& from, TexturedSphere& to)
{
    to.radiusSquared = from.radiusSquared;
    // sizeof covers the whole picture only while texels is an array member; for a pointer it would
    // be the pointer's size. The same holds for the other memcpy calls here.
    std::memcpy(to.texels, from.texels, sizeof to.texels);
    return true;
}

// Position, colour and the fixed normal in hitNormal are all a flat plane has.
template <>
bool copyFields(const PlaneY&, PlaneY&) { return true; }
template <>
bool copyFields(const CheckerPlaneY&, CheckerPlaneY&) { return true; }
template <>
bool copyFields(const PlaneX&, PlaneX&) { return true; }
template <>
bool copyFields(const PlaneZ&, PlaneZ&) { return true; }

template <>
bool copyFields(const TexturedPlaneY& from, TexturedPlaneY& to)
{
    std::memcpy(to.texels, from.texels, sizeof to.texels);
    return true;
}

template <>
bool copyFields(const Plane& from, Plane& to)
{
    to.normal = from.normal;
    to.offset = from.offset;
    return true;
}

template <>
bool copyFields(const CsgGroup& from, CsgGroup& to)
{
    // The count is checked before it serves as an index into children. Groups are not resized: 3
    // children against 4 is a mismatch.
    if (from.childCount != to.childCount || from.childCount < 0 || from.childCount > kMaxGroupChildren) return false;
    for (int i = 0; i < from.childCount; ++i) {
        if (from.children[i] == nullptr || to.children[i] == nullptr) return false;
        // Copies into target's existing child, so the pointers in to.children stay as they are and
        // the two trees share no child through this copy.
        if (!copyObject(*from.children[i], *to.children[i])) return false;
    }
    std::memcpy(to.clipCounts, from.clipCounts, sizeof to.clipCounts);
    std::memcpy(to.clipLists, from.clipLists, sizeof to.clipLists);
    to.boundRadiusSquared = from.boundRadiusSquared;
    to.lastHit = from.lastHit;
    return true;
}

template <>
bool copyFields(const BlobCluster& from, BlobCluster& to)
{
    to.phase = from.phase;
    std::memcpy(to.centres, from.centres, sizeof to.centres);
    to.ballCount = from.ballCount;
    return true;
}

template <>
bool copyFields(const RotatedObject& from, RotatedObject& to)
{
    to.angle = from.angle;
    // Two missing groups match; one missing group is a failure.
    if (from.group == nullptr || to.group == nullptr) return from.group == to.group;
    return copyObject(*from.group, *to.group);
}

// The base's fields and those of the exact class; false for two classes, or one not listed.
bool copyObject(const SceneObject& from, SceneObject& to)
{
    // Must come before the static_cast below, which is valid only when both objects have the same
    // class. A Sphere against an InnerSphere ends here.
    if (typeid(from) != typeid(to)) return false;
    copyBase(from, to);
    bool copied = false;
    const bool listed = visitExactClass(from, [&](const auto& typed) {
        using Class = std::remove_cvref_t<decltype(typed)>;
        copied = copyFields<Class>(typed, static_cast<Class&>(to));
    });
    // listed tells whether the class was found at all, copied whether its fields matched; a group
    // with a mismatched child is listed but not copied.
    return listed && copied;
}

// The object of target's tree that stands where object stands in source's tree, or null.
SceneObject* counterpartIn(const SceneObject* from, SceneObject* to, const SceneObject* object)
{
    if (from == nullptr || to == nullptr) return nullptr;
    // Compares addresses, not contents, so two equal spheres are still told apart.
    if (from == object) return to;
    if (is<CsgGroup>(*from)) {
        const CsgGroup& group = as<CsgGroup>(*from);
        for (int i = 0; i < group.childCount && i < kMaxGroupChildren; ++i) {
            // The cast of to is unchecked; it holds because copyObject has already found the
            // classes equal at this place. The search is depth first and stops at the first hit.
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
    // Lights stand outside the object trees, so an active object that is a light is found here.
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
        // Both slots must be filled or both empty; the copy neither creates nor deletes objects to
        // make them agree.
        if ((source.lights[j] == nullptr) != (target.lights[j] == nullptr)) return false;
        if (source.lights[j] != nullptr && !copyObject(*source.lights[j], *target.lights[j])) return false;
    }
    for (int i = 0; i < kObjectSlots; ++i) {
        if ((source.objects[i] == nullptr) != (target.objects[i] == nullptr)) return false;
        if (source.objects[i] != nullptr && !copyObject(*source.objects[i], *target.objects[i])) return false;
    }
    // Checked before the count bounds the reads of source.active.
    if (source.activeCount < 0 || source.activeCount > kObjectSlots) return false;
    for (int i = 0; i < kObjectSlots; ++i) {
        // Runs over all the slots, so entries left from a longer list are cleared: with
        // activeCount 5, slots 5 and up become null.
        target.active[i] = nullptr;
        if (i >= source.activeCount) continue;
        target.active[i] = counterpart(source, target, source.active[i]);
        // A null entry among source's active objects also fails here, since it has no counterpart.
        if (target.active[i] == nullptr) return false;
    }
    target.activeCount = source.activeCount;
    target.lightCount = source.lightCount;
    std::memcpy(target.lightIntensity, source.lightIntensity, sizeof target.lightIntensity);
    // planShadows and planViews are not copied; target keeps those setupScene gave it.
    target.cameraPosition = source.cameraPosition;
    std::memcpy(target.cameraAngles, source.cameraAngles, sizeof target.cameraAngles);
    target.fieldOfView = source.fieldOfView;
    target.reflectionsEnabled = source.reflectionsEnabled;
    target.flash = source.flash;
    target.wobble = source.wobble;
    return true;
}
