#include "compound/rotated_object.h"

#include "compound/csg_group.h"

RotatedObject::RotatedObject() : group(new CsgGroup(0.0f, 0.0f, 0.0f, SegmentedRing)) {}

RotatedObject::~RotatedObject() { delete group; }

float RotatedObject::intersect(const Vec3& origin, const Vec3& direction)
{
    Vec3 localOrigin = difference(origin, position);
    localOrigin.rotateY(angle);
    Vec3 localDirection = direction;
    localDirection.rotateY(angle);

    const float t = group->intersect(localOrigin, localDirection);
    if (t < 0.0f) return -1.0f;

    Vec3 point = group->hitPoint;
    point.rotateY(-angle);
    hitPoint = sum(point, position);
    hitNormal = group->hitNormal;
    hitNormal.rotateY(-angle);
    return t;
}
