// RotatedObject: a segmented ring turned about the vertical axis through the object's position.
// A CsgGroup can only be shifted, so the turn is applied to the ray: the ray is carried into the
// turned frame, the owned group is traced there, and the hit is carried back. Everything but
// intersect answers with the object's own fields (its own id and colour), never the group's.
#pragma once

#include <cstdint>

#include "raytrace/scene_object.h"
#include "raytrace/vec3.h"

class CsgGroup;
struct ConeRay;
struct ShadowCone;

class RotatedObject : public SceneObject {
public:
    // Draws its own id first, then builds its SegmentedRing group at (0, 0, 0) (whose ids follow).
    RotatedObject();
    // Destroys the owned group and its whole tree.
    ~RotatedObject() override;

    // The group's hit along the ray turned by angle about y through position, or -1. A group
    // point g shows at rotateY(-angle)(g) + position; hitNormal is turned back the same way.
    float intersect(const Vec3& origin, const Vec3& direction) override;
    // intersect with the group asked through CsgGroup::intersectSeen (the same where that is).
    float intersectSeen(const Vec3& origin, const Vec3& direction, uint8_t seen);

    // The shadow ray's question: whether intersect would return 0 < t < 1, asked of the group by
    // CsgGroup::blocksWithin (exact where that is; see compound/shadow_rays.cpp).
    // childCones and coneRay as for CsgGroup::blocksWithin, for the group's children, formed in
    // the world frame (compound/shadow_rays.cpp).
    bool blocks(const Vec3& origin, const Vec3& direction, const ShadowCone* childCones = nullptr,
                const ConeRay* coneRay = nullptr);

    float angle = 0.0f;        // turn about the y axis, radians
    CsgGroup* group = nullptr; // owned, kind SegmentedRing, never moved

    // The ray carried into the turned frame of the group.
    void turnRay(const Vec3& origin, const Vec3& direction, Vec3& localOrigin, Vec3& localDirection);
    // The cosine and sine of the turn that turnRay applies (Vec3::turnY's c and s).
    void turnInto(float& c, float& s)
    {
        updateTurns();
        c = turnCos;
        s = turnSin;
    }

private:
    // intersect, the group asked through intersectSeen where viewed.
    template <bool viewed>
    float traced(const Vec3& origin, const Vec3& direction, uint8_t seen);
    // Cosine and sine of angle and of -angle, formed once per angle rather than on every ray.
    void updateTurns();

    bool turnsValid = false;
    uint32_t turnsAngleBits = 0;  // the angle they were formed for, bit for bit
    float turnCos = 1.0f, turnSin = 0.0f;
    float backCos = 1.0f, backSin = 0.0f;
};
