#include "render/frame_crew.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/film.h"
#include "driver/scene_setup.h"
#include "raytrace/renderer.h"
#include "render/frame_schedule.h"

namespace {

// Frames a worker may render ahead of the writer.
constexpr int kSlotsPerWorker = 4;

struct Slot {
    bool full = false;
    bool last = false;  // no frame: the worker's film has ended
    CrewFrame frame;
};

struct Worker {
    Scene scene;
    RenderScratch scratch;
    Slot slots[kSlotsPerWorker];
    std::thread thread;
};

}  // namespace

struct FrameCrewState {
    FramePlan plan;
    int threads = 0;
    std::mutex mutex;
    std::condition_variable changed;  // a slot filled or freed, or the stop
    bool stopping = false;
    std::vector<std::unique_ptr<Worker>> workers;
    int64_t taken = 0;      // frames handed to the caller so far, in order
    bool holding = false;   // the caller holds frame number taken - 1
};

namespace {

// Waits for slot to be free; false when the crew stops.
bool waitForSlot(FrameCrewState& crew, Slot& slot)
{
    std::unique_lock<std::mutex> lock(crew.mutex);
    crew.changed.wait(lock, [&] { return crew.stopping || !slot.full; });
    return !crew.stopping;
}

void publish(FrameCrewState& crew, Slot& slot)
{
    {
        std::lock_guard<std::mutex> lock(crew.mutex);
        slot.full = true;
    }
    crew.changed.notify_all();
}

// Worker `member` renders the rendered frames whose rank r (0, 1, ... in film order) has
// r % threads == member, into its slots in turn.
void workerLoop(FrameCrewState& crew, Worker& worker, int member)
{
    Film film{worker.scene};
    startFilm(film);
    int64_t rank = 0;
    int64_t mine = 0;
    for (int64_t k = 0;; ++k) {
        const int32_t clock = scheduleClock(k, crew.plan.fps);
        if (filmHasEnded(clock)) break;
        advanceFilm(film, clock);
        if (!crew.plan.rendersFrame(k, clock)) continue;
        if (rank++ % crew.threads != member) continue;
        Slot& slot = worker.slots[mine++ % kSlotsPerWorker];
        if (!waitForSlot(crew, slot)) return;
        slot.last = false;
        slot.frame.number = k;
        slot.frame.clock = clock;
        renderFilmShades(film, slot.frame.shades, worker.scratch);
        if (crew.plan.mapsCells) {
            for (int i = 0; i < kFrameWords; ++i) slot.frame.cells[i] = slot.frame.shades[i];
            mapFilmCells(film, slot.frame.cells);
        }
        publish(crew, slot);
    }
    Slot& end = worker.slots[mine % kSlotsPerWorker];
    if (!waitForSlot(crew, end)) return;
    end.last = true;
    publish(crew, end);
}

// The slot that holds frame rank r.
Slot& slotOf(FrameCrewState& crew, int64_t rank)
{
    Worker& worker = *crew.workers[static_cast<size_t>(rank % crew.threads)];
    return worker.slots[(rank / crew.threads) % kSlotsPerWorker];
}

}  // namespace

bool startFrameCrew(FrameCrew& crew, const FramePlan& plan, int threads)
{
    stopFrameCrew(crew);
    if (threads < 1) threads = 1;
    auto* state = new (std::nothrow) FrameCrewState;
    if (state == nullptr) return false;
    state->plan = plan;
    state->threads = threads;
    crew.state = state;
    try {
        for (int i = 0; i < threads; ++i) {
            auto worker = std::make_unique<Worker>();
            setupScene(worker->scene);
            state->workers.push_back(std::move(worker));
        }
        for (int i = 0; i < threads; ++i)
            state->workers[i]->thread = std::thread(workerLoop, std::ref(*state), std::ref(*state->workers[i]), i);
    } catch (const std::bad_alloc&) {
        stopFrameCrew(crew);
        return false;
    } catch (const std::system_error&) {
        stopFrameCrew(crew);
        return false;
    }
    return true;
}

const CrewFrame* nextCrewFrame(FrameCrew& crew)
{
    FrameCrewState& state = *crew.state;
    if (state.holding) releaseCrewFrame(crew);
    Slot& slot = slotOf(state, state.taken);
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.wait(lock, [&] { return slot.full; });
    if (slot.last) return nullptr;  // the film has ended: every later rank ended with it
    ++state.taken;
    state.holding = true;
    return &slot.frame;
}

void releaseCrewFrame(FrameCrew& crew)
{
    FrameCrewState& state = *crew.state;
    if (!state.holding) return;
    Slot& slot = slotOf(state, state.taken - 1);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        slot.full = false;
        state.holding = false;
    }
    state.changed.notify_all();
}

void stopFrameCrew(FrameCrew& crew)
{
    FrameCrewState* state = crew.state;
    if (state == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopping = true;
    }
    state->changed.notify_all();
    for (auto& worker : state->workers) {
        if (worker->thread.joinable()) worker->thread.join();
        worker->scene.release();
    }
    delete state;
    crew.state = nullptr;
}
