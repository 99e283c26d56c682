/*
 * Supplies the answers an object gives unless its class overrides them, with colour and
 * reflectivity the same at every point.
 */
#include "raytrace/scene_object.h"

int32_t objectIdCounter = 0;

SceneObject::SceneObject() : ownId(++objectIdCounter) {}

// Fails the searches' t > 0 test, so it neither shows nor casts a shadow.
float SceneObject::intersect(const Vec3&, const Vec3&) { return -1.0f; }
bool SceneObject::contains(const Vec3&) { return false; }
bool SceneObject::hasId(int32_t id) { return id == ownId; }
int32_t SceneObject::id() { return ownId; }
uint8_t SceneObject::colourAt(const Vec3&) { return colour; }
void SceneObject::setColour(uint8_t newColour) { colour = newColour; }
float SceneObject::reflectivityAt(const Vec3&) { return reflectivity; }
void SceneObject::setReflectivity(float newReflectivity) { reflectivity = newReflectivity; }
uint8_t SceneObject::brightnessAt(const Vec3&) { return 255; }
bool SceneObject::isEnabled() { return (enabled & 0xFF) != 0; }
// A flag of 256 stores 0 and so disables the object.
void SceneObject::setEnabled(int32_t flag) { enabled = flag & 0xFF; }
