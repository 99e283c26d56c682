// SceneObject: the polymorphic base of everything a ray can hit.
//
// Twelve virtual operations, in this slot order: destructor, intersect, contains, hasId, id,
// colourAt, setColour, reflectivityAt, setReflectivity, brightnessAt, isEnabled, setEnabled.
// Derived classes override only what they change. intersect results above 0 are hits; on a hit
// the object records hitPoint and hitNormal in itself (mutable state: read it right after the call).
#pragma once

#include <cstdint>

#include "raytrace/vec3.h"

// Process-wide id source: every construction of any object pre-increments it and takes the new
// value, so the first object gets 1. Never reset; id 0 names no object.
extern int32_t objectIdCounter;

class SceneObject {
public:
    SceneObject();
    virtual ~SceneObject() = default;

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Ray origin + t direction; direction need not be unit length. Base: never hit (-1).
    virtual float intersect(const Vec3& origin, const Vec3& direction);
    // Whether the point lies strictly inside the solid or half-space. Base: false.
    virtual bool contains(const Vec3& point);
    // Whether this object answers to the id (secondary rays skip the surface they leave).
    virtual bool hasId(int32_t id);
    // The id stored for the surface last hit.
    virtual int32_t id();
    virtual uint8_t colourAt(const Vec3& point);
    virtual void setColour(uint8_t colour);
    virtual float reflectivityAt(const Vec3& point);
    virtual void setReflectivity(float reflectivity);
    // Surface brightness 0..255 at a hit point. Base: 255.
    virtual uint8_t brightnessAt(const Vec3& point);
    virtual bool isEnabled();
    // Stores the low 8 bits of the flag; the rest of the word becomes 0.
    virtual void setEnabled(int32_t flag);

    int32_t ownId;            // this object's own id, drawn from objectIdCounter
    uint8_t colour = 7;       // the renderer uses its low 3 bits
    // What its exact class lets a group skip of the virtual calls (a ChildClass, from the list of
    // object classes); 0 until a group first looks it up (the dynamic type never changes).
    uint8_t exactClass = 0;
    // Set by a compound object on a child whose normal it normalises itself, only for the child
    // it picks: that child's intersect then leaves hitNormal unnormalised (see CsgGroup).
    bool normalisedByOwner = false;
    float reflectivity = 0.0f;
    int32_t enabled = 1;      // low 8 bits decide
    Vec3 position;
    Vec3 hitPoint;
    Vec3 hitNormal;
};
