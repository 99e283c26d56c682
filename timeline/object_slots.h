// The 32 object slots of the Scene by name: the scene set-up builds each object into its slot,
// and the scripts reach it there. Slot order is build order, which fixes every object's id.
#pragma once

enum ObjectSlot : int {
    // The opening.
    kGroundGlobeSlot = 0,   // the ground globe the gate stands on
    kArchGateSlot = 1,      // the gate whose seven pieces rise and drop into place
    kBackdropSlot = 2,      // the large sphere behind the gate
    kSpareSphereSlot = 3,   // built, never shown
    // The tube scene: the tunnel, its two posts and rod, and four capsules.
    kTunnelSlot = 4,
    kFarPostSlot = 5,
    kNearPostSlot = 6,
    kRodSlot = 7,
    kLeftCapsuleSlot = 8,   // leads the left pair; light 1 rides with it
    kLeftFollowerSlot = 9,
    kRightCapsuleSlot = 10,  // leads the right pair; light 2 rides with it
    kRightFollowerSlot = 11,
    // The blob cluster over its chequered floor.
    kCheckerFloorSlot = 12,
    kBlobClusterSlot = 13,
    kSpareInnerSphereSlot = 14,  // built, never shown
    kSpareRingSlot = 15,         // built, never shown
    // The water scene.
    kArchedWallSlot = 16,
    kWaterSlot = 17,
    kSmallSphereSlot = 18,
    kLargeSphereSlot = 19,
    kWaterRingSlot = 20,
    kGliderSlot = 21,
    // The ring stack over the wave floor.
    kBottomRingSlot = 22,
    kMiddleRingSlot = 23,
    kTopRingSlot = 24,
    kSpareSmallSphere1Slot = 25,  // built, never shown
    kSpareSmallSphere2Slot = 26,  // built, never shown
    kWaveFloorSlot = 27,
    // The finale.
    kFinaleGlobeSlot = 28,
    kFinaleLeftSphereSlot = 29,
    kFinaleFarSphereSlot = 30,
    kFinaleCentreSphereSlot = 31,
};
