/*
 * Fills a scene with the lights and objects of the whole film and gives the camera and effects
 * their starting values. Each object has a fixed slot, so two scenes built here hold the same
 * classes in the same places, which copySceneState needs. Nothing is active when it returns; main
 * then calls startFilm to run the timeline's set-up.
 */
#include "driver/scene_setup.h"

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "compound/shadow_rays.h"
#include "compound/view_rays.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/sphere.h"
#include "timeline/object_slots.h"

namespace {

// A light sphere placed and sized after it is made.
Sphere* newLight(float x, float y, float z, float radiusSquared)
{
    // The radius is given squared and written straight to the field: 4 stands for radius 2 and
    // 262144 for radius 512.
    Sphere* light = new Sphere(0, 0, 0, 0);
    light->position.set(x, y, z);
    light->radiusSquared = radiusSquared;
    return light;
}

}  // namespace

void setupScene(Scene& scene)
{
    scene.reflectionsEnabled = 1;
    // These are set here for every scene, since copySceneState does not carry them over.
    scene.planShadows = planShadowRays;
    scene.planViews = planViewRays;
    scene.flash = 0;
    scene.wobble = 0;
    // Four lights are built below, but only the first two count at the start.
    scene.lightCount = 2;

    scene.lights[0] = newLight(-50, -25, 0, 4);
    scene.lights[1] = newLight(500, -700, 600, 262144);
    scene.lights[2] = new Sphere(500, -700, 600, 512);
    scene.lights[3] = new Sphere(500, -700, 600, 512);

    // An allocation that fails throws std::bad_alloc, on which main releases the scene, so each
    // object goes into its slot as soon as it is made.
    scene.objectCount = kObjectSlots;
    SceneObject** slot = scene.objects;
    constexpr int kFacingUp = -1;  // planes at y = 0 with the normal (0, -1, 0)
    // y grows downwards, so the top is the centre minus the radius: 1500 - 1500 = 0.
    slot[kGroundGlobeSlot] = new TexturedSphere(0, 1500, 0, 1500);  // top at y = 0
    slot[kArchGateSlot] = new CsgGroup(0, -25, 0, ArchGate);
    slot[kBackdropSlot] = new Sphere(0, 0, 0, 1);
    slot[kSpareSphereSlot] = new Sphere(0, 0, 0, 1);  // never shown
    slot[kTunnelSlot] = new CsgGroup(0, 0, 0, Tunnel);
    slot[kFarPostSlot] = new CylinderY(0, 50, 2);
    slot[kNearPostSlot] = new CylinderY(0, -50, 2);
    slot[kRodSlot] = new CylinderZ(0, -25, 2);
    // Each follower starts at the same place as its capsule, at x = -9 on the left and 9 on the
    // right.
    slot[kLeftCapsuleSlot] = new CsgGroup(-9, 0, 0, Capsule);
    slot[kLeftFollowerSlot] = new CsgGroup(-9, 0, 0, Capsule);
    slot[kRightCapsuleSlot] = new CsgGroup(9, 0, 0, Capsule);
    slot[kRightFollowerSlot] = new CsgGroup(9, 0, 0, Capsule);
    slot[kCheckerFloorSlot] = new CheckerPlaneY(0, kFacingUp);
    slot[kBlobClusterSlot] = new BlobCluster();
    slot[kSpareInnerSphereSlot] = new InnerSphere(0, 0, 0, 128);  // never shown
    slot[kSpareRingSlot] = new CsgGroup(0, -10, 0, Ring);  // never shown
    slot[kArchedWallSlot] = new CsgGroup(0, 0, 0, ArchRamp);
    slot[kWaterSlot] = new PlaneY(0, kFacingUp);
    slot[kSmallSphereSlot] = new Sphere(0, 0, 0, 16);
    slot[kLargeSphereSlot] = new Sphere(0, 0, 0, 32);
    slot[kWaterRingSlot] = new CsgGroup(0, 0, 0, Ring);
    slot[kGliderSlot] = new Sphere(0, 0, 0, 8);
    slot[kBottomRingSlot] = new RotatedObject();
    slot[kMiddleRingSlot] = new RotatedObject();
    slot[kTopRingSlot] = new RotatedObject();
    slot[kSpareSmallSphere1Slot] = new Sphere(3, 0, 0, 8);  // never shown
    slot[kSpareSmallSphere2Slot] = new Sphere(3, 0, 0, 8);  // never shown
    slot[kWaveFloorSlot] = new TexturedPlaneY(0, kFacingUp);
    slot[kFinaleGlobeSlot] = new TexturedSphere(0, 2000, 0, 1500);  // top at y = 500
    slot[kFinaleLeftSphereSlot] = new Sphere(-900, 100, 1800, 500);
    slot[kFinaleFarSphereSlot] = new Sphere(300, 0, 4000, 1000);
    slot[kFinaleCentreSphereSlot] = new Sphere(0, 0, 0, 250);

    scene.activeCount = 0;
    // Negative y puts the camera 15 units above the ground.
    scene.cameraPosition.set(0, -15, -15);
    scene.cameraAngles[0] = 0;
    // The angles are pitch, yaw and roll in radians, the order updateManualCamera uses too.
    scene.cameraAngles[1] = 0.1f;
    scene.cameraAngles[2] = 0;
    scene.fieldOfView = 40;
}
