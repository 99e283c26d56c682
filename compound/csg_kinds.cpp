#include "compound/csg_kinds.h"

#include <cmath>
#include <initializer_list>

#include "compound/clip_surfaces.h"
#include "compound/csg_group.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/sphere.h"

namespace {

constexpr int32_t kFacingPlus = 1;
constexpr int32_t kFacingMinus = -1;

// Appends the next child; callers create children in index order so their ids rise with it.
template <class Child>
Child* add(CsgGroup& group, Child* child)
{
    group.children[group.childCount++] = child;
    return child;
}

void clip(CsgGroup& group, int child, std::initializer_list<int> siblings)
{
    group.setClipList(child, static_cast<int>(siblings.size()), siblings.begin());
}

void finish(CsgGroup& group, uint8_t colour, float reflectivity, float boundRadiusSquared)
{
    group.colour = colour;
    group.reflectivity = reflectivity;
    group.boundRadiusSquared = boundRadiusSquared;
}

// A gate of four posts, two lintels over the gaps between the posts of a pair, and a top block
// over the gap between the pairs. Colour 8: each piece shows its own colour.
void buildArchGate(CsgGroup& g)
{
    add(g, new CsgGroup(-15.0f, 11.875f, 7.5f, GatePost));
    add(g, new CsgGroup(-15.0f, 11.875f, -7.5f, GatePost));
    add(g, new CsgGroup(15.0f, 11.875f, 7.5f, GatePost));
    add(g, new CsgGroup(15.0f, 11.875f, -7.5f, GatePost));
    add(g, new CsgGroup(-15.0f, -3.125f, 0.0f, ArchedLintel));
    add(g, new CsgGroup(15.0f, -3.125f, 0.0f, ArchedLintel));
    add(g, new CsgGroup(0.0f, -15.0f, 0.0f, ArchedBlock));
    finish(g, 8, 0.0f, 1257.8125f);
}

// A box 15 x 26.25 x 7.5 about the group position.
void buildGatePost(CsgGroup& g)
{
    add(g, new PlaneZ(-3.75f, kFacingMinus));
    add(g, new PlaneZ(3.75f, kFacingPlus));
    add(g, new PlaneX(7.5f, kFacingPlus));
    add(g, new PlaneX(-7.5f, kFacingMinus));
    add(g, new PlaneY(13.125f, kFacingPlus));
    add(g, new PlaneY(-13.125f, kFacingMinus));
    clip(g, 0, {2, 3, 4, 5});
    clip(g, 1, {2, 3, 4, 5});
    clip(g, 2, {0, 1, 4, 5});
    clip(g, 3, {0, 1, 4, 5});
    clip(g, 4, {0, 1, 2, 3});
    clip(g, 5, {0, 1, 2, 3});
    finish(g, 1, 0.0f, 242.578125f);
}

// A slab 15 x 3.75 x 22.5 with a half-round channel of radius 3.75 along x in its lower face.
void buildArchedLintel(CsgGroup& g)
{
    add(g, new PlaneZ(-11.25f, kFacingMinus));
    add(g, new PlaneZ(11.25f, kFacingPlus));
    add(g, new PlaneX(7.5f, kFacingPlus));
    add(g, new PlaneX(-7.5f, kFacingMinus));
    add(g, new InnerCylinderX(Vec3{0.0f, 1.875f, 0.0f}, 3.75f * 3.75f));
    add(g, new PlaneY(1.875f, kFacingPlus));
    add(g, new PlaneY(-1.875f, kFacingMinus));
    clip(g, 0, {2, 3, 5, 6});
    clip(g, 1, {2, 3, 5, 6});
    clip(g, 2, {0, 1, 5, 4, 6});
    clip(g, 3, {0, 1, 5, 4, 6});
    clip(g, 4, {2, 3, 5});
    clip(g, 5, {0, 1, 2, 3, 4});
    clip(g, 6, {0, 1, 2, 3});
    finish(g, 1, 0.0f, 186.328125f);
}

// A block 45 x 20 x 22.5 with a half-round channel of radius 7.5 along z in its lower face.
void buildArchedBlock(CsgGroup& g)
{
    add(g, new PlaneZ(-11.25f, kFacingMinus));
    add(g, new PlaneZ(11.25f, kFacingPlus));
    add(g, new PlaneX(22.5f, kFacingPlus));
    add(g, new PlaneX(-22.5f, kFacingMinus));
    add(g, new PlaneY(-10.0f, kFacingMinus));
    add(g, new InnerCylinderZ(0.0f, 10.0f, 7.5f));
    add(g, new PlaneY(10.0f, kFacingPlus));
    clip(g, 0, {2, 3, 4, 5, 6});
    clip(g, 1, {2, 3, 4, 5, 6});
    clip(g, 2, {0, 1, 4, 6});
    clip(g, 3, {0, 1, 4, 6});
    clip(g, 4, {0, 1, 2, 3});
    clip(g, 5, {0, 1, 6});
    clip(g, 6, {0, 1, 2, 3, 5});
    finish(g, 1, 0.0f, 732.8125f);
}

// A lens: the part of a sphere of radius 100 below the floor plane. The plane is made first, so it
// draws the lower id although it is child 1.
void buildSphereCap(CsgGroup& g)
{
    SceneObject* floor = new PlaneY(0.0f, kFacingMinus);
    SceneObject* sphere = new Sphere(0.0f, static_cast<float>(-std::sqrt(7500.0)), 0.0f, 100.0f);
    g.children[0] = sphere;
    g.children[1] = floor;
    g.childCount = 2;
    clip(g, 0, {1});
    clip(g, 1, {0});
    finish(g, 2, 0.5f, 2500.0f);
}

// A floor with two grooves along z for the capsules, the vault of a large tube, and a pair of
// walls 0.1 apart at each end with holes where the grooves pass. Colour 8 and reflectivity 255:
// each part shows its own.
void buildTunnel(CsgGroup& g)
{
    add(g, new PlaneY(0.0f, kFacingMinus));
    add(g, new InnerCylinderZ(-9.0f, 0.0f, 6.0f))->setColour(0);
    add(g, new InnerCylinderZ(9.0f, 0.0f, 6.0f))->setColour(0);
    SceneObject* vault = add(g, new InnerCylinderZ(0.0f, 10.0f, 40.0f));
    vault->setReflectivity(0.5f);
    vault->setColour(1);
    add(g, new PlaneZ(100.0f, kFacingMinus));
    add(g, new PlaneZ(-100.0f, kFacingPlus));
    add(g, new PlaneZ(100.1f, kFacingPlus));
    add(g, new PlaneZ(-100.1f, kFacingMinus));
    clip(g, 0, {1, 2, 6});
    clip(g, 1, {0});
    clip(g, 2, {0});
    clip(g, 3, {6});
    for (int wall = 4; wall <= 7; ++wall) clip(g, wall, {1, 2});
    finish(g, 8, 255.0f, 14400.0f);
}

// A capsule of radius 6 along z, 32 long: two hemispherical ends and a closed body.
void buildCapsule(CsgGroup& g)
{
    add(g, new CsgGroup(0.0f, 0.0f, 12.0f, CapsuleEndFront));
    add(g, new CsgGroup(0.0f, 0.0f, -12.0f, CapsuleEndBack));
    add(g, new CsgGroup(0.0f, 0.0f, 0.0f, CapsuleBody));
    finish(g, 2, 0.0f, 299.0f);
}

// A closed hemisphere of radius 6: the sphere cut by a plane through its centre at z = faceZ; the
// half behind the plane's normal is kept.
void buildCapsuleEnd(CsgGroup& g, float faceZ, int32_t facing)
{
    add(g, new Sphere(0.0f, 0.0f, faceZ, 6.0f));
    add(g, new PlaneZ(faceZ, facing));
    clip(g, 0, {1});
    clip(g, 1, {0});
    finish(g, 2, 0.0f, 64.0f);
}

// A closed cylinder of radius 6 along z from z = -10 to 10.
void buildCapsuleBody(CsgGroup& g)
{
    add(g, new CylinderZ(0.0f, 0.0f, 6.0f));
    add(g, new PlaneZ(-10.0f, kFacingMinus));
    add(g, new PlaneZ(10.0f, kFacingPlus));
    clip(g, 0, {1, 2});
    clip(g, 1, {0});
    clip(g, 2, {0});
    finish(g, 2, 0.0f, 144.0f);
}

// A wall 8 thick and 128 long with a sloping top, pierced along x by an arch of radius 30. Open
// below; its ends show only as far as the bounding sphere reaches.
void buildArchRamp(CsgGroup& g)
{
    add(g, new PlaneX(4.0f, kFacingPlus));
    add(g, new PlaneX(-4.0f, kFacingMinus));
    add(g, new InnerCylinderX(Vec3{0.0f, 15.0f, -8.0f}, 30.0f * 30.0f));
    add(g, new Plane(Vec3{0.0f, -20.0f, 0.0f}, Vec3{0.0f, -8.0f, -1.0f}));
    add(g, new PlaneZ(-64.0f, kFacingMinus));
    add(g, new PlaneZ(64.0f, kFacingPlus));
    clip(g, 0, {2, 3, 4, 5});
    clip(g, 1, {2, 3, 4, 5});
    clip(g, 2, {0, 1});
    clip(g, 3, {0, 1, 4, 5});
    clip(g, 4, {0, 1, 3});
    clip(g, 5, {0, 1, 3});
    finish(g, 7, 0.0f, 3072.0f);
}

// A flat ring about the z axis: outer radius 16, inner 12, z from -3 to 3.
void buildRing(CsgGroup& g)
{
    add(g, new PlaneZ(-3.0f, kFacingMinus));
    add(g, new PlaneZ(3.0f, kFacingPlus));
    add(g, new CylinderZ(0.0f, 0.0f, 16.0f));
    add(g, new InnerCylinderZ(0.0f, 0.0f, 12.0f));
    clip(g, 0, {2, 3});
    clip(g, 1, {2, 3});
    clip(g, 2, {0, 1});
    clip(g, 3, {0, 1});
    finish(g, 7, 0.0f, 1089.0f);
}

// A flat ring about the y axis (outer radius 16, inner 12, y from -2 to 2) in four quarters with
// gaps of 4 between them.
void buildSegmentedRing(CsgGroup& g)
{
    add(g, new CsgGroup(-9.0f, 0.0f, -9.0f, RingQuarterA));
    add(g, new CsgGroup(9.0f, 0.0f, -9.0f, RingQuarterB));
    add(g, new CsgGroup(-9.0f, 0.0f, 9.0f, RingQuarterC));
    add(g, new CsgGroup(9.0f, 0.0f, 9.0f, RingQuarterD));
    finish(g, 2, 0.0f, 289.0f);
}

// One quarter of the segmented ring. The ring's axis passes through (axisX, axisZ) of the
// quarter's frame; the end faces x = endX and z = endZ stop the quarter 2 short of the axes.
void buildRingQuarter(CsgGroup& g, float axisX, float axisZ, float endX, int32_t facingX, float endZ, int32_t facingZ)
{
    add(g, new PlaneY(-2.0f, kFacingMinus));
    add(g, new PlaneY(2.0f, kFacingPlus));
    add(g, new CylinderY(axisX, axisZ, 16.0f));
    add(g, new InnerCylinderY(Vec3{axisX, 0.0f, axisZ}, 144.0f));
    add(g, new PlaneX(endX, facingX));
    add(g, new PlaneZ(endZ, facingZ));
    clip(g, 0, {2, 3, 4, 5});
    clip(g, 1, {2, 3, 4, 5});
    clip(g, 2, {0, 1, 4, 5});
    clip(g, 3, {0, 1, 4, 5});
    clip(g, 4, {0, 1, 2, 3, 5});
    clip(g, 5, {0, 1, 2, 3, 4});
    finish(g, 7, 0.0f, 114.0f);
}

} // namespace

void buildGroupKind(CsgGroup& g, int32_t kind)
{
    switch (kind) {
    case ArchGate: buildArchGate(g); break;
    case SphereCap: buildSphereCap(g); break;
    case Tunnel: buildTunnel(g); break;
    case Capsule: buildCapsule(g); break;
    case ArchRamp: buildArchRamp(g); break;
    case Ring: buildRing(g); break;
    case SegmentedRing: buildSegmentedRing(g); break;
    case GatePost: buildGatePost(g); break;
    case ArchedLintel: buildArchedLintel(g); break;
    case ArchedBlock: buildArchedBlock(g); break;
    case CapsuleEndFront: buildCapsuleEnd(g, -2.0f, kFacingMinus); break;
    case CapsuleEndBack: buildCapsuleEnd(g, 2.0f, kFacingPlus); break;
    case CapsuleBody: buildCapsuleBody(g); break;
    case RingQuarterA: buildRingQuarter(g, 9.0f, 9.0f, 7.0f, kFacingPlus, 7.0f, kFacingPlus); break;
    case RingQuarterB: buildRingQuarter(g, -9.0f, 9.0f, -7.0f, kFacingMinus, 7.0f, kFacingPlus); break;
    case RingQuarterC: buildRingQuarter(g, 9.0f, -9.0f, 7.0f, kFacingPlus, -7.0f, kFacingMinus); break;
    case RingQuarterD: buildRingQuarter(g, -9.0f, -9.0f, -7.0f, kFacingMinus, -7.0f, kFacingMinus); break;
    default: break;  // unknown kind: an empty group
    }
}
