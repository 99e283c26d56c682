// The object classes of the ray tracer: the one list of the closed family under SceneObject. Code
// that must know an object's exact class (the scene copy, a group's child dispatch, the shadow
// planner, a group's record-free leaf tests) goes through
// this list, so a class is added in one place. A class of the family missing here fails the class
// list test, which names it; a class here that the scene copy does not know does not compile.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "compound/blob_cluster.h"
#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/scene_object.h"
#include "raytrace/sphere.h"

// How a group may treat an object of the class as its child, without the virtual calls.
enum class ChildClass : uint8_t {
    Unknown = 0,  // not looked up yet
    Other,        // virtual calls: a class outside the list, or one listed with no promises
    Plain,        // keeps the base's isEnabled, and its contains() reads only its fixed shape
    Curved,       // Plain, and its intersect leaves the normal to a group that picks it
    Group,        // a CsgGroup
};

// How a shadow ray may ask an object of the class whether it lies in between, without writing
// the records that no later question reads (compound/shadow_rays.cpp holds the proof).
enum class ShadowClass : uint8_t {
    InFull,   // the full intersect: a class outside the list, or one listed with no promises
    Plain,    // intersect writes its own hit record only; hasId() is the base's own-id test
    Sphere,   // as Plain, with Sphere::intersect's root alone
    Group,    // a CsgGroup: its first valid child hit
    Rotated,  // a RotatedObject: its group's question along the turned ray
    Blob,     // a BlobCluster: the field's march alone
};

// How a group's shadow question may ask a child of the class for its t alone, without its hit
// record (CsgGroup::blocksWithin): Virtual for the full virtual calls.
using LeafShape = CsgGroup::LeafShape;

// One class of the list and what a group may assume of it as a child, a shadow ray of it, and a
// group's shadow question of it as a leaf.
template <class Class, ChildClass asChild, ShadowClass asBlocker, LeafShape asLeaf = LeafShape::Virtual>
struct ListedClass {
    using Type = Class;
    static constexpr ChildClass childClass = asChild;
    static constexpr ShadowClass shadowClass = asBlocker;
    static constexpr LeafShape leafShape = asLeaf;
};

template <class... Listed>
struct ObjectClassList {
    static constexpr int count = sizeof...(Listed);
};

using ObjectClasses = ObjectClassList<
    ListedClass<Sphere, ChildClass::Curved, ShadowClass::Sphere, LeafShape::Sphere>,
    ListedClass<TexturedSphere, ChildClass::Other, ShadowClass::Sphere>,
    ListedClass<InnerSphere, ChildClass::Other, ShadowClass::Plain>,
    ListedClass<PlaneY, ChildClass::Plain, ShadowClass::Plain, LeafShape::PlaneY>,
    ListedClass<CheckerPlaneY, ChildClass::Other, ShadowClass::Plain>,
    ListedClass<TexturedPlaneY, ChildClass::Other, ShadowClass::Plain>,
    ListedClass<CylinderY, ChildClass::Curved, ShadowClass::Plain, LeafShape::CylinderY>,
    ListedClass<CylinderZ, ChildClass::Curved, ShadowClass::Plain, LeafShape::CylinderZ>,
    ListedClass<Plane, ChildClass::Plain, ShadowClass::Plain, LeafShape::Plane>,
    ListedClass<PlaneX, ChildClass::Plain, ShadowClass::Plain, LeafShape::PlaneX>,
    ListedClass<PlaneZ, ChildClass::Plain, ShadowClass::Plain, LeafShape::PlaneZ>,
    ListedClass<InnerCylinderX, ChildClass::Curved, ShadowClass::Plain, LeafShape::InnerCylinderX>,
    ListedClass<InnerCylinderY, ChildClass::Curved, ShadowClass::Plain, LeafShape::InnerCylinderY>,
    ListedClass<InnerCylinderZ, ChildClass::Curved, ShadowClass::Plain, LeafShape::InnerCylinderZ>,
    ListedClass<CsgGroup, ChildClass::Group, ShadowClass::Group, LeafShape::Group>,
    ListedClass<BlobCluster, ChildClass::Other, ShadowClass::Blob>,
    ListedClass<RotatedObject, ChildClass::Other, ShadowClass::Rotated>>;

namespace object_classes {

template <class Class>
constexpr bool keepsBaseIsEnabled = std::is_same_v<decltype(&Class::isEnabled), decltype(&SceneObject::isEnabled)>;

// What the promises of each entry can be checked against at compile time.
template <class Entry>
constexpr bool promisesHold()
{
    using Class = typename Entry::Type;
    if constexpr (Entry::childClass == ChildClass::Group) return std::is_same_v<Class, CsgGroup>;
    if constexpr (Entry::childClass == ChildClass::Plain || Entry::childClass == ChildClass::Curved)
        return keepsBaseIsEnabled<Class>;
    return true;
}

template <class Class>
constexpr bool keepsBaseHasId = std::is_same_v<decltype(&Class::hasId), decltype(&SceneObject::hasId)>;

// The shadow question's promises: a kind names its class, and a Plain or Sphere class answers
// hasId() with the base's own-id test (the planned searches skip an object by its index).
template <class Entry>
constexpr bool shadowPromisesHold()
{
    using Class = typename Entry::Type;
    switch (Entry::shadowClass) {
    case ShadowClass::InFull: return true;
    case ShadowClass::Plain: return keepsBaseHasId<Class>;
    case ShadowClass::Sphere: return std::is_base_of_v<Sphere, Class> && keepsBaseHasId<Class>;
    case ShadowClass::Group: return std::is_same_v<Class, CsgGroup>;
    case ShadowClass::Rotated: return std::is_same_v<Class, RotatedObject>;
    case ShadowClass::Blob: return std::is_same_v<Class, BlobCluster>;
    }
    return false;
}

// The leaf shape's promise: it names the class itself (its t is asked through that class's own
// record-free function, csg_group.cpp).
template <class Entry>
constexpr bool leafPromisesHold()
{
    using Class = typename Entry::Type;
    switch (Entry::leafShape) {
    case LeafShape::Virtual: return true;
    case LeafShape::Group: return std::is_same_v<Class, CsgGroup>;
    case LeafShape::Plane: return std::is_same_v<Class, Plane>;
    case LeafShape::PlaneX: return std::is_same_v<Class, PlaneX>;
    case LeafShape::PlaneY: return std::is_same_v<Class, PlaneY>;
    case LeafShape::PlaneZ: return std::is_same_v<Class, PlaneZ>;
    case LeafShape::Sphere: return std::is_same_v<Class, Sphere>;
    case LeafShape::CylinderY: return std::is_same_v<Class, CylinderY>;
    case LeafShape::CylinderZ: return std::is_same_v<Class, CylinderZ>;
    case LeafShape::InnerCylinderX: return std::is_same_v<Class, InnerCylinderX>;
    case LeafShape::InnerCylinderY: return std::is_same_v<Class, InnerCylinderY>;
    case LeafShape::InnerCylinderZ: return std::is_same_v<Class, InnerCylinderZ>;
    }
    return false;
}

template <class Class, class... Listed>
constexpr int timesListed = (0 + ... + int(std::is_same_v<Class, typename Listed::Type>));

template <class... Listed>
constexpr bool wellFormed(ObjectClassList<Listed...>)
{
    constexpr bool family = (std::is_base_of_v<SceneObject, typename Listed::Type> && ...);
    constexpr bool once = ((timesListed<typename Listed::Type, Listed...> == 1) && ...);
    constexpr bool promises = (promisesHold<Listed>() && ...);
    constexpr bool shadowPromises = (shadowPromisesHold<Listed>() && ...);
    constexpr bool leafPromises = (leafPromisesHold<Listed>() && ...);
    static_assert(family, "every listed class derives from SceneObject");
    static_assert(once, "every class is listed once");
    static_assert(promises, "a Plain or Curved class keeps the base's isEnabled; Group is CsgGroup alone");
    static_assert(shadowPromises, "a shadow class names its class; Plain and Sphere keep the base's hasId");
    static_assert(leafPromises, "a leaf shape names its class");
    return family && once && promises && shadowPromises && leafPromises;
}
static_assert(wellFormed(ObjectClasses{}));

template <class Object, class Visit, class Entry, class... Rest>
bool visitFrom(Object& object, const std::type_info& type, Visit& visit, ObjectClassList<Entry, Rest...>)
{
    using Class = typename Entry::Type;
    using Typed = std::conditional_t<std::is_const_v<Object>, const Class, Class>;
    if (type == typeid(Class)) {
        visit(static_cast<Typed&>(object));
        return true;
    }
    if constexpr (sizeof...(Rest) > 0) return visitFrom(object, type, visit, ObjectClassList<Rest...>{});
    return false;
}

template <class... Listed>
ChildClass childClassOf(const std::type_info& type, ObjectClassList<Listed...>)
{
    ChildClass found = ChildClass::Other;
    // The fold stops at the first match; its value is not needed (clang warns unless told so).
    static_cast<void>(((type == typeid(typename Listed::Type) ? (found = Listed::childClass, true) : false) || ...));
    return found;
}

template <class... Listed>
ShadowClass shadowClassOf(const std::type_info& type, ObjectClassList<Listed...>)
{
    ShadowClass found = ShadowClass::InFull;
    static_cast<void>(((type == typeid(typename Listed::Type) ? (found = Listed::shadowClass, true) : false) || ...));
    return found;
}

template <class... Listed>
LeafShape leafShapeOf(const std::type_info& type, ObjectClassList<Listed...>)
{
    LeafShape found = LeafShape::Virtual;
    static_cast<void>(((type == typeid(typename Listed::Type) ? (found = Listed::leafShape, true) : false) || ...));
    return found;
}

}  // namespace object_classes

// Calls visit(object) with object cast to its exact class when that class is listed; false for
// any other class (visit is not called).
template <class Object, class Visit>
bool visitExactClass(Object& object, Visit&& visit)
{
    static_assert(std::is_base_of_v<SceneObject, std::remove_const_t<Object>>);
    using Base = std::conditional_t<std::is_const_v<Object>, const SceneObject, SceneObject>;
    Base& base = object;
    return object_classes::visitFrom(base, typeid(base), visit, ObjectClasses{});
}

// The child class of the exact class of object (Other for a class not listed).
inline ChildClass listedChildClass(const SceneObject& object)
{
    return object_classes::childClassOf(typeid(object), ObjectClasses{});
}

// How a shadow ray may ask the exact class of object (InFull for a class not listed).
inline ShadowClass listedShadowClass(const SceneObject& object)
{
    return object_classes::shadowClassOf(typeid(object), ObjectClasses{});
}

// How a group's shadow question may ask the exact class of object as a leaf (Virtual for a class
// not listed, or listed without a leaf shape).
inline LeafShape listedLeafShape(const SceneObject& object)
{
    return object_classes::leafShapeOf(typeid(object), ObjectClasses{});
}
