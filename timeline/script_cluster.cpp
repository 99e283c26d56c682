// The blob cluster over the chequered floor: five showings, each continuing the balls' motion
// from the script time, each with its own colours; in the last one the balls' vertical motion
// shrinks to nothing while the cluster sinks onto the floor.
#include <cstdint>

#include "compound/blob_cluster.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

constexpr int kFloorSlot = 12;
constexpr int kClusterSlot = 13;

void showAndAnimate(int32_t T, Scene& scene)
{
    showSlot(scene, kFloorSlot);
    showSlot(scene, kClusterSlot);
    slotObject<BlobCluster>(scene, kClusterSlot).animate(T);
}

void hideScene(Scene& scene)
{
    hideSlot(scene, kFloorSlot);
    hideSlot(scene, kClusterSlot);
}

// Flattens the centres animate has just written and lowers the cluster from y = -10 to 0.
void collapse(int32_t T, BlobCluster& cluster)
{
    const float w = windowProgress(T, 576000, 32000);
    const float f = toSingle(1.0 - static_cast<double>(w));
    for (int i = 0; i < cluster.ballCount; ++i) {
        cluster.centres[i].y = toSingle(static_cast<double>(f) * static_cast<double>(cluster.centres[i].y));
    }
    cluster.position.y = toSingle(static_cast<double>(w) * 10.0 - 10.0);
}

}  // namespace

void scriptCluster(int32_t T, Scene& scene)
{
    if (inWindow(T, 256000, 288000)) showAndAnimate(T, scene);
    if (inWindow(T, 288000, 290000)) hideScene(scene);
    if (inWindow(T, 320000, 352000)) {
        showAndAnimate(T, scene);
        colourSlot(scene, kClusterSlot, 1);
    }
    if (inWindow(T, 352000, 354000)) hideScene(scene);
    if (inWindow(T, 384000, 416000)) {
        showAndAnimate(T, scene);
        colourSlot(scene, kClusterSlot, 5);
    }
    if (inWindow(T, 416000, 418000)) hideScene(scene);
    if (inWindow(T, 448000, 480000)) {
        showAndAnimate(T, scene);
        colourSlot(scene, kClusterSlot, 2);
        colourSlot(scene, kFloorSlot, 2);
    }
    if (inWindow(T, 480000, 482000)) hideScene(scene);
    if (inWindow(T, 576000, 608000)) {
        showAndAnimate(T, scene);
        colourSlot(scene, kClusterSlot, 4);
        colourSlot(scene, kFloorSlot, 4);
        collapse(T, slotObject<BlobCluster>(scene, kClusterSlot));
    }
    if (inWindow(T, 608000, 610000)) hideScene(scene);
}
