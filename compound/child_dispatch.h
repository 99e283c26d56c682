// Questions to a group's children answered without the virtual call where the child's exact class
// is one of the library's own: the same member functions, called directly, so every answer is the
// one the virtual call gives. Any other class (a subclass made elsewhere) takes the virtual call.
#pragma once

#include <typeinfo>

#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/scene_object.h"
#include "raytrace/sphere.h"

enum class ChildClass : uint8_t {
    Unknown = 0,  // not looked up yet
    Other,        // any class not listed: virtual calls
    PlaneX,
    PlaneY,
    PlaneZ,
    Plane,
    Sphere,
    CylinderY,
    CylinderZ,
    InnerCylinderX,
    InnerCylinderY,
    InnerCylinderZ,
    Group,
};

// The look-up behind childClass, out of the hot loops: it runs once per object.
[[gnu::noinline, gnu::cold]] inline ChildClass lookUpChildClass(SceneObject& child)
{
    const std::type_info& type = typeid(child);
    ChildClass found = ChildClass::Other;
    if (type == typeid(PlaneX)) found = ChildClass::PlaneX;
    else if (type == typeid(PlaneY)) found = ChildClass::PlaneY;
    else if (type == typeid(PlaneZ)) found = ChildClass::PlaneZ;
    else if (type == typeid(Plane)) found = ChildClass::Plane;
    else if (type == typeid(Sphere)) found = ChildClass::Sphere;
    else if (type == typeid(CylinderY)) found = ChildClass::CylinderY;
    else if (type == typeid(CylinderZ)) found = ChildClass::CylinderZ;
    else if (type == typeid(InnerCylinderX)) found = ChildClass::InnerCylinderX;
    else if (type == typeid(InnerCylinderY)) found = ChildClass::InnerCylinderY;
    else if (type == typeid(InnerCylinderZ)) found = ChildClass::InnerCylinderZ;
    else if (type == typeid(CsgGroup)) found = ChildClass::Group;
    child.exactClass = static_cast<uint8_t>(found);
    return found;
}

// The exact class of a fully built object, looked up once and kept in the object.
inline ChildClass childClass(SceneObject& child)
{
    if (child.exactClass != 0) return static_cast<ChildClass>(child.exactClass);
    return lookUpChildClass(child);
}

// isEnabled() of the child: every listed class but the group keeps the base's plain flag test.
inline bool childEnabled(SceneObject& child)
{
    switch (childClass(child)) {
    case ChildClass::Other: return child.isEnabled();
    case ChildClass::Group: return static_cast<CsgGroup&>(child).CsgGroup::isEnabled();
    default: return (child.enabled & 0xFF) != 0;
    }
}
