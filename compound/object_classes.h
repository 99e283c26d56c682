// The object classes of the ray tracer: the one list of the closed family under SceneObject. Code
// that must know an object's exact class (the scene copy, a group's child dispatch) goes through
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

// One class of the list and what a group may assume of it as a child.
template <class Class, ChildClass asChild>
struct ListedClass {
    using Type = Class;
    static constexpr ChildClass childClass = asChild;
};

template <class... Listed>
struct ObjectClassList {
    static constexpr int count = sizeof...(Listed);
};

using ObjectClasses = ObjectClassList<
    ListedClass<Sphere, ChildClass::Curved>,
    ListedClass<TexturedSphere, ChildClass::Other>,
    ListedClass<InnerSphere, ChildClass::Other>,
    ListedClass<PlaneY, ChildClass::Plain>,
    ListedClass<CheckerPlaneY, ChildClass::Other>,
    ListedClass<TexturedPlaneY, ChildClass::Other>,
    ListedClass<CylinderY, ChildClass::Curved>,
    ListedClass<CylinderZ, ChildClass::Curved>,
    ListedClass<Plane, ChildClass::Plain>,
    ListedClass<PlaneX, ChildClass::Plain>,
    ListedClass<PlaneZ, ChildClass::Plain>,
    ListedClass<InnerCylinderX, ChildClass::Curved>,
    ListedClass<InnerCylinderY, ChildClass::Curved>,
    ListedClass<InnerCylinderZ, ChildClass::Curved>,
    ListedClass<CsgGroup, ChildClass::Group>,
    ListedClass<BlobCluster, ChildClass::Other>,
    ListedClass<RotatedObject, ChildClass::Other>>;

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

template <class Class, class... Listed>
constexpr int timesListed = (0 + ... + int(std::is_same_v<Class, typename Listed::Type>));

template <class... Listed>
constexpr bool wellFormed(ObjectClassList<Listed...>)
{
    constexpr bool family = (std::is_base_of_v<SceneObject, typename Listed::Type> && ...);
    constexpr bool once = ((timesListed<typename Listed::Type, Listed...> == 1) && ...);
    constexpr bool promises = (promisesHold<Listed>() && ...);
    static_assert(family, "every listed class derives from SceneObject");
    static_assert(once, "every class is listed once");
    static_assert(promises, "a Plain or Curved class keeps the base's isEnabled; Group is CsgGroup alone");
    return family && once && promises;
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
