#include "compound/csg_group.h"

#include <algorithm>
#include <cmath>

#include "compound/csg_kinds.h"

CsgGroup::CsgGroup(float x, float y, float z, int32_t kind)
{
    position.set(x, y, z);
    buildGroupKind(*this, kind);
}

CsgGroup::~CsgGroup()
{
    for (int i = 0; i < childCount; ++i) delete children[i];
}

float CsgGroup::intersect(const Vec3& origin, const Vec3& direction)
{
    // Children live in the group frame; t is the same there since the direction is unchanged.
    const Vec3 local = difference(origin, position);

    const float a = direction.dot(direction);
    if (a == 0.0f) return -1.0f;
    const float b = local.dot(direction);
    const float disc = static_cast<float>(double(b) * double(b)
        - double(a) * (double(local.dot(local)) - double(boundRadiusSquared)));
    if (disc <= 0.0f) return -1.0f;
    const float tFar = static_cast<float>((std::sqrt(double(disc)) - double(b)) / double(a));
    if (tFar <= 0.0f) return -1.0f;

    float distances[kMaxGroupChildren];
    for (int i = 0; i < childCount; ++i) {
        distances[i] = -1.0f;  // a child not asked is a miss
        if (children[i]->isEnabled()) distances[i] = children[i]->intersect(local, direction);
    }

    bool valid[kMaxGroupChildren];
    for (int i = 0; i < childCount; ++i) {
        valid[i] = children[i]->isEnabled() && distances[i] > 0.0f;
        for (int j = 0; valid[i] && j < clipCounts[i]; ++j) {
            if (!children[clipLists[i][j]]->contains(children[i]->hitPoint)) valid[i] = false;
        }
    }

    // Strictly nearer only: of equal distances the lower index wins, and nothing at or beyond the
    // far wall of the bounding sphere is ever chosen.
    lastHit = -1;
    float best = tFar;
    for (int i = 0; i < childCount; ++i) {
        if (valid[i] && distances[i] < best) {
            best = distances[i];
            lastHit = i;
        }
    }
    if (lastHit < 0) return -1.0f;

    SceneObject& chosen = *children[lastHit];
    hitPoint = sum(chosen.hitPoint, position);
    hitNormal = chosen.hitNormal;
    return best;
}

SceneObject* CsgGroup::hitChild() const
{
    return (lastHit >= 0 && lastHit < childCount) ? children[lastHit] : nullptr;
}

bool CsgGroup::hasId(int32_t id)
{
    if (SceneObject* child = hitChild()) return child->id() == id;
    return ownId == id;
}

int32_t CsgGroup::id()
{
    if (SceneObject* child = hitChild()) return child->id();
    return ownId;
}

uint8_t CsgGroup::colourAt(const Vec3& point)
{
    if (colour < 8) return colour;
    if (SceneObject* child = hitChild()) return child->colourAt(point);
    return 7;
}

float CsgGroup::reflectivityAt(const Vec3& point)
{
    if (reflectivity < 255.0f) return reflectivity;
    if (SceneObject* child = hitChild()) return child->reflectivityAt(point);
    return reflectivity;
}

bool CsgGroup::isEnabled()
{
    if (!SceneObject::isEnabled()) return false;
    if (SceneObject* child = hitChild()) return child->isEnabled();
    return true;
}

void CsgGroup::setClipList(int child, int count, const int* indices)
{
    count = std::clamp(count, 0, kMaxClipEntries);
    clipCounts[child] = static_cast<uint8_t>(count);
    for (int j = 0; j < count; ++j) clipLists[child][j] = indices[j];
}
