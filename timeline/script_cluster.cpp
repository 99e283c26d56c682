// The blob cluster over the chequered floor: five showings, each continuing the balls' motion
// from the script time, each with its own colours; in the last one the balls' vertical motion
// shrinks to nothing while the cluster sinks onto the floor.
#include <cstdint>

#include "compound/blob_cluster.h"
#include "timeline/script_support.h"
#include "timeline/scripts.h"

using namespace timeline;

namespace {

void showAndAnimate(int32_t T, Scene& scene)
{
    showSlot(scene, kCheckerFloorSlot);
    showSlot(scene, kBlobClusterSlot);
    slotObject<BlobCluster>(scene, kBlobClusterSlot).animate(T);
}

void hideScene(Scene& scene)
{
    hideSlot(scene, kCheckerFloorSlot);
    hideSlot(scene, kBlobClusterSlot);
}

// Flattens the centres animate has just written and lowers the cluster from y = -10 to 0 as w
// goes from 0 to 1.
void collapse(float w, BlobCluster& cluster)
{
    const float f = toSingle(1.0 - static_cast<double>(w));
    for (int i = 0; i < cluster.ballCount; ++i) {
        cluster.centres[i].y = toSingle(static_cast<double>(f) * static_cast<double>(cluster.centres[i].y));
    }
    cluster.position.y = toSingle(static_cast<double>(w) * 10.0 - 10.0);
}

constexpr ScriptWindow kWindows[] = {
    {256000, 288000, [](Scene& scene, float, int32_t T) { showAndAnimate(T, scene); }},
    {288000, 290000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
    {320000, 352000, [](Scene& scene, float, int32_t T) {
         showAndAnimate(T, scene);
         colourSlot(scene, kBlobClusterSlot, 1);
     }},
    {352000, 354000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
    {384000, 416000, [](Scene& scene, float, int32_t T) {
         showAndAnimate(T, scene);
         colourSlot(scene, kBlobClusterSlot, 5);
     }},
    {416000, 418000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
    {448000, 480000, [](Scene& scene, float, int32_t T) {
         showAndAnimate(T, scene);
         colourSlot(scene, kBlobClusterSlot, 2);
         colourSlot(scene, kCheckerFloorSlot, 2);
     }},
    {480000, 482000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
    {576000, 608000, [](Scene& scene, float w, int32_t T) {
         showAndAnimate(T, scene);
         colourSlot(scene, kBlobClusterSlot, 4);
         colourSlot(scene, kCheckerFloorSlot, 4);
         collapse(w, slotObject<BlobCluster>(scene, kBlobClusterSlot));
     }},
    {608000, 610000, [](Scene& scene, float, int32_t) { hideScene(scene); }},
};

}  // namespace

void scriptCluster(int32_t T, Scene& scene) { runWindows(kWindows, T, scene); }

std::span<const ScriptWindow> clusterWindows() { return kWindows; }
