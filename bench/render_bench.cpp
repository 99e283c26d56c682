// Frame renderer timings on one thread: hand-built scenes at the demo's 80 x 50 and at the
// still's 1024 x 768, and frames of the film itself after the timeline has placed everything;
// the still on 1 to 15 threads, and the still key's whole freeze on every core.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "compound/blob_cluster.h"
#include "compound/csg_group.h"
#include "driver/film.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "driver/still_crew.h"
#include "raytrace/cylinder.h"
#include "raytrace/plane_y.h"
#include "raytrace/renderer.h"
#include "raytrace/scene.h"
#include "raytrace/sphere.h"

namespace {

uint32_t frameWords[1024 * 768];

// The start-up lights: a small warm light near the camera and a large distant one.
void addLights(Scene& scene)
{
    scene.lightCount = 2;
    scene.lights[0] = new Sphere(-50, -25, 0, 2);
    scene.lights[1] = new Sphere(500, -700, 600, 512);
    scene.lights[2] = new Sphere(500, -700, 600, 512);
    scene.lights[3] = new Sphere(500, -700, 600, 512);
    scene.lightIntensity[0] = 2;
    scene.lightIntensity[1] = 4000;
    scene.reflectionsEnabled = 1;
    scene.fieldOfView = 40;
}

void own(Scene& scene, SceneObject* object)
{
    scene.objects[scene.objectCount++] = object;
    scene.activate(object);
}

// Five spheres, one of them a mirror, over the reflective chequered floor.
void buildSpheres(Scene& scene)
{
    addLights(scene);
    scene.cameraPosition.set(0, -15, -60);
    scene.cameraAngles[0] = -0.15f;
    own(scene, new CheckerPlaneY(0, -1));
    const float places[5][4] = {{0, -10, 0, 10}, {-25, -6, 15, 6}, {22, -8, 10, 8}, {-8, -4, -25, 4}, {12, -16, 40, 16}};
    for (int i = 0; i < 5; ++i) {
        Sphere* ball = new Sphere(places[i][0], places[i][1], places[i][2], places[i][3]);
        ball->setColour(static_cast<uint8_t>(i + 1));
        if (i == 4) ball->setReflectivity(0.6f);
        own(scene, ball);
    }
}

// The tunnel with its posts and rod, four capsules in the grooves, a light riding with one.
void buildTunnel(Scene& scene)
{
    addLights(scene);
    scene.lightCount = 3;
    scene.lights[1]->position.set(-9, -20, 10);
    scene.lights[1]->radiusSquared = 9;
    scene.lightIntensity[1] = 300;
    scene.lights[2]->position.set(9, -20, -20);
    scene.lights[2]->radiusSquared = 9;
    scene.lightIntensity[2] = 300;
    scene.cameraPosition.set(0, -15, -90);
    own(scene, new CsgGroup(0, 0, 0, Tunnel));
    own(scene, new CylinderY(0, 50, 2));
    own(scene, new CylinderY(0, -50, 2));
    own(scene, new CylinderZ(0, -25, 2));
    own(scene, new CsgGroup(-9, 0, -25, Capsule));
    own(scene, new CsgGroup(-9, 0, 7, Capsule));
    own(scene, new CsgGroup(9, 0, 25, Capsule));
    own(scene, new CsgGroup(9, 0, -7, Capsule));
}

// The writhing blob cluster over the chequered floor.
void buildBlob(Scene& scene)
{
    addLights(scene);
    scene.cameraPosition.set(0, -15, -40);
    scene.cameraAngles[0] = -0.1f;
    own(scene, new CheckerPlaneY(0, -1));
    BlobCluster* blob = new BlobCluster;
    blob->animate(270000);
    own(scene, blob);
}

void renderScene(benchmark::State& state, const std::function<void(Scene&)>& build)
{
    Scene scene;
    build(scene);
    const auto width = static_cast<uint16_t>(state.range(0));
    const auto height = static_cast<uint16_t>(state.range(1));
    for (auto _ : state) {
        renderFrame(scene, frameWords, width, height);
        benchmark::DoNotOptimize(frameWords);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene.release();
}

// A frame of the film: the start-up scene run through the timeline up to the clock.
void buildFilm(Scene& scene, int32_t clock)
{
    setupScene(scene);
    Film film{scene};
    startFilm(film);
    advanceFilm(film, clock);
}

void BM_Spheres(benchmark::State& state) { renderScene(state, buildSpheres); }
void BM_Tunnel(benchmark::State& state) { renderScene(state, buildTunnel); }
void BM_Blob(benchmark::State& state) { renderScene(state, buildBlob); }
void BM_Film(benchmark::State& state)
{
    const auto clock = static_cast<int32_t>(state.range(2));
    renderScene(state, [clock](Scene& scene) { buildFilm(scene, clock); });
}

// The 1024 x 768 still of a film frame on a crew of threads (1: the calling thread alone), timed
// on the wall clock.
void BM_Still(benchmark::State& state)
{
    const auto clock = static_cast<int32_t>(state.range(0));
    const auto threads = static_cast<int>(state.range(1));
    static Scene scene;
    buildFilm(scene, clock);
    if (startStillCrew(threads) != threads) state.SkipWithError("cannot start the threads");
    for (auto _ : state) {
        renderStill(scene);
        benchmark::ClobberMemory();
    }
    state.counters["stills/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stopStillCrew();
    scene.release();
}

// dump.raw alone: the still's bytes converted and written (to a temporary folder), with its fsync.
void BM_StillFile(benchmark::State& state)
{
    char folder[] = "/tmp/vantrel-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) state.SkipWithError("no temporary folder");
    const std::string path = std::string(folder) + "/dump.raw";
    for (auto _ : state) {
        if (!writeStillFile(path.c_str())) state.SkipWithError("cannot write the still");
    }
    std::remove(path.c_str());
    rmdir(folder);
}

// What the demo's still key freezes the picture for: the still of the heaviest scene on every
// core, then dump.raw written (to a temporary folder) as the demo writes it.
void BM_StillGrab(benchmark::State& state)
{
    static Scene scene;
    buildFilm(scene, 150000);
    const int threads = static_cast<int>(std::thread::hardware_concurrency());
    startStillCrew(threads);
    char folder[] = "/tmp/vantrel-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) state.SkipWithError("no temporary folder");
    const std::string path = std::string(folder) + "/dump.raw";
    for (auto _ : state) {
        renderStill(scene);
        if (!writeStillFile(path.c_str())) state.SkipWithError("cannot write the still");
    }
    std::remove(path.c_str());
    rmdir(folder);
    state.counters["threads"] = threads;
    stopStillCrew();
    scene.release();
}

}  // namespace

BENCHMARK(BM_Spheres)->Args({80, 50})->Args({1024, 768})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tunnel)->Args({80, 50})->Args({1024, 768})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blob)->Args({80, 50})->Args({1024, 768})->Unit(benchmark::kMillisecond);
// Opening, tubes, blob cluster, water, ring stack, finale.
BENCHMARK(BM_Film)
    ->ArgNames({"w", "h", "clock"})
    ->Args({80, 50, 100000})
    ->Args({80, 50, 150000})
    ->Args({80, 50, 270000})
    ->Args({80, 50, 300000})
    ->Args({80, 50, 540000})
    ->Args({80, 50, 780000})
    ->Unit(benchmark::kMillisecond);

// The tubes and the ring stack, the heaviest and a middle scene, on 1 to 15 threads.
BENCHMARK(BM_Still)
    ->ArgNames({"clock", "threads"})
    ->ArgsProduct({{150000, 540000}, {1, 2, 4, 8, 15}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StillFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillGrab)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
