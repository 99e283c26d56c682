/*
 * Traces a group turned about the y axis by turning the ray into the group's frame and turning the
 * hit back. The group's t is valid for the original ray as it stands, because a turn keeps lengths
 * and the direction is not rescaled. The cosines and sines are cached, and turnRay refreshes them
 * before either path uses them.
 */
#include "compound/rotated_object.h"

#include <cmath>

#include "compound/csg_group.h"

// The group sits at the origin of its own frame, so it turns about this object's position. This
// object owns it and the destructor deletes it.
RotatedObject::RotatedObject() : group(new CsgGroup(0.0f, 0.0f, 0.0f, SegmentedRing)) {}

RotatedObject::~RotatedObject() { delete group; }

void RotatedObject::updateTurns()
{
    // The builtin, not std::bit_cast: the libc++ of the web build has no std::bit_cast.
    const uint32_t bits = __builtin_bit_cast(uint32_t, angle);
    // Comparing bits lets an unchanged NaN angle still match, while 0 and -0 count as different.
    // turnsValid covers the first call, when no angle has been stored.
    if (turnsValid && bits == turnsAngleBits) return;
    // The same values Vec3::rotateY forms from the angle and from its negation.
    turnCos = static_cast<float>(std::cos(double(angle)));
    turnSin = static_cast<float>(std::sin(double(angle)));
    const float back = -angle;
    backCos = static_cast<float>(std::cos(double(back)));
    backSin = static_cast<float>(std::sin(double(back)));
    turnsAngleBits = bits;
    turnsValid = true;
}

void RotatedObject::turnRay(const Vec3& origin, const Vec3& direction, Vec3& localOrigin, Vec3& localDirection)
{
    updateTurns();
    // The shift comes before the turn, which runs about the local origin; the direction is only
    // turned, as it has no place.
    localOrigin = difference(origin, position);
    localOrigin.turnY(turnCos, turnSin);
    localDirection = direction;
    localDirection.turnY(turnCos, turnSin);
}

float RotatedObject::intersect(const Vec3& origin, const Vec3& direction)
{
    // The mask is a filler here: traced<false> never reads it.
    return traced<false>(origin, direction, 0xFF);
}

float RotatedObject::intersectSeen(const Vec3& origin, const Vec3& direction, uint8_t seen)
{
    return traced<true>(origin, direction, seen);
}

template <bool viewed>
float RotatedObject::traced(const Vec3& origin, const Vec3& direction, uint8_t seen)
{
    Vec3 localOrigin, localDirection;
    turnRay(origin, direction, localOrigin, localDirection);
    const float t = viewed ? group->intersectSeen(localOrigin, localDirection, seen)
                           : group->intersect(localOrigin, localDirection);
    if (t < 0.0f) return -1.0f;

    // Undoes turnRay in reverse order: turn back first, then add position. The normal is only
    // turned.
    Vec3 point = group->hitPoint;
    point.turnY(backCos, backSin);
    hitPoint = sum(point, position);
    hitNormal = group->hitNormal;
    hitNormal.turnY(backCos, backSin);
    return t;
}

bool RotatedObject::blocks(const Vec3& origin, const Vec3& direction, const ShadowCone* childCones,
                           const ConeRay* coneRay)
{
    Vec3 localOrigin, localDirection;
    turnRay(origin, direction, localOrigin, localDirection);
    // intersect returns the group's t when it is not negative, and a group's hit is above 0.
    return group->blocksWithin(localOrigin, localDirection, localDirection.dot(localDirection), 1.0f, childCones,
                               coneRay);
}
