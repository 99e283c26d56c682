#include "driver/scene_setup.h"

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "compound/rotated_object.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/sphere.h"

namespace {

// A light sphere placed and sized after it is made.
Sphere* newLight(float x, float y, float z, float radiusSquared)
{
    Sphere* light = new Sphere(0, 0, 0, 0);
    light->position.set(x, y, z);
    light->radiusSquared = radiusSquared;
    return light;
}

}  // namespace

void setupScene(Scene& scene)
{
    scene.reflectionsEnabled = 1;
    scene.flash = 0;
    scene.wobble = 0;
    scene.lightCount = 2;

    scene.lights[0] = newLight(-50, -25, 0, 4);
    scene.lights[1] = newLight(500, -700, 600, 262144);
    scene.lights[2] = new Sphere(500, -700, 600, 512);
    scene.lights[3] = new Sphere(500, -700, 600, 512);

    scene.objectCount = kObjectSlots;
    SceneObject** slot = scene.objects;
    constexpr int kFacingUp = -1;  // planes at y = 0 with the normal (0, -1, 0)
    slot[0] = new TexturedSphere(0, 1500, 0, 1500);  // the opening's ground globe, top at y = 0
    slot[1] = new CsgGroup(0, -25, 0, ArchGate);
    slot[2] = new Sphere(0, 0, 0, 1);
    slot[3] = new Sphere(0, 0, 0, 1);  // never shown
    slot[4] = new CsgGroup(0, 0, 0, Tunnel);
    slot[5] = new CylinderY(0, 50, 2);
    slot[6] = new CylinderY(0, -50, 2);
    slot[7] = new CylinderZ(0, -25, 2);
    slot[8] = new CsgGroup(-9, 0, 0, Capsule);
    slot[9] = new CsgGroup(-9, 0, 0, Capsule);
    slot[10] = new CsgGroup(9, 0, 0, Capsule);
    slot[11] = new CsgGroup(9, 0, 0, Capsule);
    slot[12] = new CheckerPlaneY(0, kFacingUp);
    slot[13] = new BlobCluster();
    slot[14] = new InnerSphere(0, 0, 0, 128);        // never shown
    slot[15] = new CsgGroup(0, -10, 0, Ring);        // never shown
    slot[16] = new CsgGroup(0, 0, 0, ArchRamp);
    slot[17] = new PlaneY(0, kFacingUp);
    slot[18] = new Sphere(0, 0, 0, 16);
    slot[19] = new Sphere(0, 0, 0, 32);
    slot[20] = new CsgGroup(0, 0, 0, Ring);
    slot[21] = new Sphere(0, 0, 0, 8);
    slot[22] = new RotatedObject();
    slot[23] = new RotatedObject();
    slot[24] = new RotatedObject();
    slot[25] = new Sphere(3, 0, 0, 8);  // never shown
    slot[26] = new Sphere(3, 0, 0, 8);  // never shown
    slot[27] = new TexturedPlaneY(0, kFacingUp);
    slot[28] = new TexturedSphere(0, 2000, 0, 1500);  // the finale's globe, top at y = 500
    slot[29] = new Sphere(-900, 100, 1800, 500);
    slot[30] = new Sphere(300, 0, 4000, 1000);
    slot[31] = new Sphere(0, 0, 0, 250);

    scene.activeCount = 0;
    scene.cameraPosition.set(0, -15, -15);
    scene.cameraAngles[0] = 0;
    scene.cameraAngles[1] = 0.1f;
    scene.cameraAngles[2] = 0;
    scene.fieldOfView = 40;
}
