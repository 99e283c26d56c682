// Questions to a group's children answered without the virtual call where the child's exact class
// is listed with a promise (compound/object_classes.h): the same member functions, called
// directly, so every answer is the one the virtual call gives. Any other class takes the virtual call.
#pragma once

#include "compound/csg_group.h"
#include "compound/object_classes.h"
#include "raytrace/scene_object.h"

// The look-up behind childClass, out of the hot loops: it runs once per object.
[[gnu::noinline, gnu::cold]] inline ChildClass lookUpChildClass(SceneObject& child)
{
    const ChildClass found = listedChildClass(child);
    child.exactClass = static_cast<uint8_t>(found);
    return found;
}

// The child class of a fully built object, looked up once and kept in the object.
inline ChildClass childClass(SceneObject& child)
{
    if (child.exactClass != 0) return static_cast<ChildClass>(child.exactClass);
    return lookUpChildClass(child);
}

// isEnabled() of the child: every Plain and Curved class keeps the base's plain flag test.
inline bool childEnabled(SceneObject& child)
{
    switch (childClass(child)) {
    case ChildClass::Other: return child.isEnabled();
    case ChildClass::Group: return static_cast<CsgGroup&>(child).CsgGroup::isEnabled();
    default: return (child.enabled & 0xFF) != 0;
    }
}
