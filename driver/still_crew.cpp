#include "driver/still_crew.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/scene_copy.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "raytrace/renderer.h"

namespace {

struct Helper {
    Scene scene;
    RenderScratch scratch;
    std::thread thread;
};

struct Crew {
    std::mutex mutex;
    std::condition_variable wake;     // a still to render, or the stop
    std::condition_variable finished; // the last helper is done with its rows
    uint64_t still = 0;               // counts the stills handed out
    int busy = 0;                     // helpers still rendering the current still
    bool stopping = false;
    int threads = 1;                  // helpers + the caller
    std::atomic<uint32_t> nextRow{0}; // the next row of the picture that nobody has taken
    uint32_t* buffer = nullptr;       // the picture being rendered and its size
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* rgb = nullptr;           // where rendered rows go as colours, or null
    std::vector<std::unique_ptr<Helper>> helpers;

    // A program that ends without stopStillCrew (exit from anywhere) still joins its helpers.
    ~Crew();
};

Crew crew;
RenderScratch callerScratch;

// Turns a row the crew has just rendered into its still colours.
void colourRow(void*, uint32_t row)
{
    const size_t first = size_t{row} * crew.width;
    shadesToRgb(crew.buffer + first, crew.width, crew.rgb + 3 * first);
}

RowDone rowDoneOf(uint8_t* rgb) { return rgb != nullptr ? RowDone{colourRow, nullptr} : RowDone{}; }

// Each thread takes the next row nobody has taken, so a thread the machine slows down takes fewer.
// done: the last still handed out before the helper started.
void helperLoop(Helper& helper, uint64_t done)
{
    for (;;) {
        uint32_t* buffer;
        uint16_t width, height;
        uint8_t* rgb;
        {
            std::unique_lock<std::mutex> lock(crew.mutex);
            crew.wake.wait(lock, [&] { return crew.stopping || crew.still != done; });
            if (crew.stopping) return;
            done = crew.still;
            buffer = crew.buffer;
            width = crew.width;
            height = crew.height;
            rgb = crew.rgb;
        }
        renderSharedRows(helper.scene, buffer, width, height, crew.nextRow, helper.scratch, rowDoneOf(rgb));
        std::lock_guard<std::mutex> lock(crew.mutex);
        if (--crew.busy == 0) crew.finished.notify_one();
    }
}

Crew::~Crew() { stopStillCrew(); }

}  // namespace

int startStillCrew(int threads)
{
    stopStillCrew();
    if (threads <= 1) return 1;
    try {
        for (int i = 1; i < threads; ++i) {
            auto helper = std::make_unique<Helper>();
            setupScene(helper->scene);
            crew.helpers.push_back(std::move(helper));
        }
        crew.threads = threads;
        for (size_t i = 0; i < crew.helpers.size(); ++i) {
            Helper& helper = *crew.helpers[i];
            helper.thread = std::thread(helperLoop, std::ref(helper), crew.still);
        }
    } catch (const std::bad_alloc&) {
        stopStillCrew();
    } catch (const std::system_error&) {
        stopStillCrew();
    }
    return crew.threads;
}

void stopStillCrew()
{
    {
        std::lock_guard<std::mutex> lock(crew.mutex);
        crew.stopping = true;
    }
    crew.wake.notify_all();
    for (auto& helper : crew.helpers) {
        if (helper->thread.joinable()) helper->thread.join();
        helper->scene.release();
    }
    crew.helpers.clear();
    crew.threads = 1;
    crew.stopping = false;
}

bool renderStillOnCrew(Scene& scene) { return renderPictureOnCrew(scene, StillBuffer, kStillWidth, kStillHeight); }

bool renderPictureOnCrew(Scene& scene, uint32_t* buffer, uint16_t width, uint16_t height, uint8_t* rgb)
{
    if (crew.threads <= 1) return false;
    // The copies are made before any thread renders: rendering writes hit records in scene.
    for (auto& helper : crew.helpers) {
        if (!copySceneState(scene, helper->scene)) return false;
    }
    {
        std::lock_guard<std::mutex> lock(crew.mutex);
        crew.busy = static_cast<int>(crew.helpers.size());
        crew.nextRow.store(0, std::memory_order_relaxed);
        crew.buffer = buffer;
        crew.width = width;
        crew.height = height;
        crew.rgb = rgb;
        ++crew.still;
    }
    crew.wake.notify_all();
    renderSharedRows(scene, buffer, width, height, crew.nextRow, callerScratch, rowDoneOf(rgb));
    std::unique_lock<std::mutex> lock(crew.mutex);
    crew.finished.wait(lock, [] { return crew.busy == 0; });
    return true;
}
