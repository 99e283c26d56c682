#include "render/frame_crew.h"

#include <algorithm>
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
#include "render/rays_picture.h"

namespace {

// Frames the workers may have rendered ahead of the writer, per worker; fewer with pictures, which
// are large (4.7 MB at 1440 x 1080).
constexpr int kSlotsPerWorker = 4;
constexpr int kPictureSlotsPerWorker = 2;

struct Slot {
    bool full = false;
    bool last = false;  // no frame: the film has no frame of this rank
    int64_t rank = -1;  // which rendered frame (0, 1, ... in film order) the slot holds
    int64_t freeFor = 0;  // the rank that may fill the slot next, once the one before is written
    CrewFrame frame;
    std::vector<uint8_t> picture;  // the frame's picture when it takes one
};

struct Worker {
    Scene scene;
    RenderScratch scratch;
    std::vector<uint32_t> pictureShades;  // the shades of the picture being rendered
    std::thread thread;
};

}  // namespace

struct FrameCrewState {
    CrewPlan plan;
    std::mutex mutex;
    std::condition_variable changed;  // a slot filled or freed, or the stop
    bool stopping = false;
    int64_t nextRank = 0;             // the next rendered frame no worker has taken
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::unique_ptr<Slot>> slots;  // rank r goes to slots[r % size]
    int64_t taken = 0;                // frames handed to the caller so far, in order
    bool holding = false;             // the caller holds frame rank taken - 1
};

namespace {

Slot& slotOf(FrameCrewState& crew, int64_t rank)
{
    return *crew.slots[static_cast<size_t>(rank % static_cast<int64_t>(crew.slots.size()))];
}

// Takes the next rendered frame nobody has taken; -1 when the crew stops.
int64_t claimRank(FrameCrewState& crew)
{
    std::lock_guard<std::mutex> lock(crew.mutex);
    return crew.stopping ? -1 : crew.nextRank++;
}

// Waits until the slot of rank is free for it (the caller is done with the rank that used it
// before); false when the crew stops.
bool waitForSlot(FrameCrewState& crew, int64_t rank)
{
    Slot& slot = slotOf(crew, rank);
    std::unique_lock<std::mutex> lock(crew.mutex);
    crew.changed.wait(lock, [&] { return crew.stopping || slot.freeFor == rank; });
    return !crew.stopping;
}

void publish(FrameCrewState& crew, int64_t rank, bool last)
{
    Slot& slot = slotOf(crew, rank);
    {
        std::lock_guard<std::mutex> lock(crew.mutex);
        slot.rank = rank;
        slot.last = last;
        slot.full = true;
    }
    crew.changed.notify_all();
}

bool takesPictures(const CrewPlan& plan) { return plan.pictureWidth > 0 && plan.pictureHeight > 0 && plan.takesPicture; }

// Each worker plays the whole film on its own scene and renders the rendered frame it has taken,
// then takes the next one nobody has: a worker that the machine slows down takes fewer frames.
// A whole frame on one thread leaves no stretch where threads wait for each other within it.
void workerLoop(FrameCrewState& crew, Worker& worker)
{
    const CrewPlan& plan = crew.plan;
    const bool pictures = takesPictures(plan);
    Film film{worker.scene};
    startFilm(film);
    int64_t rank = 0;  // rank of the next rendered frame of this film
    int64_t wanted = claimRank(crew);
    for (int64_t k = 0; wanted >= 0; ++k) {
        const int32_t clock = scheduleClock(k, plan.fps);
        if (filmHasEnded(clock)) break;
        advanceFilm(film, clock);
        const bool shaded = plan.rendersFrame && plan.rendersFrame(k, clock);
        const bool pictured = pictures && plan.takesPicture(k, clock);
        if (!shaded && !pictured) continue;
        if (rank++ != wanted) continue;
        if (!waitForSlot(crew, wanted)) return;
        Slot& slot = slotOf(crew, wanted);  // this worker's alone until published
        CrewFrame& frame = slot.frame;
        frame.number = k;
        frame.clock = clock;
        frame.shaded = shaded;
        if (shaded) {
            renderFilmShades(film, frame.shades, worker.scratch);
            if (plan.mapsCells) {
                for (int i = 0; i < kFrameWords; ++i) frame.cells[i] = frame.shades[i];
                mapFilmCells(film, frame.cells);
            }
        }
        frame.picture = nullptr;
        if (pictured) {
            const RaysPictureTarget target{plan.pictureWidth, plan.pictureHeight, plan.pictureFlashes,
                                           worker.pictureShades.data(), slot.picture.data()};
            renderRaysPicture(worker.scene, target, worker.scratch);
            frame.picture = slot.picture.data();
        }
        publish(crew, wanted, false);
        wanted = claimRank(crew);
    }
    // The film has ended before the frame taken: there is no such frame.
    if (wanted < 0 || !waitForSlot(crew, wanted)) return;
    publish(crew, wanted, true);
}

}  // namespace

size_t crewPictureBytes(const CrewPlan& plan, int threads)
{
    if (!takesPictures(plan)) return 0;
    const size_t pixels = size_t{plan.pictureWidth} * plan.pictureHeight;
    return size_t(std::max(threads, 1)) * pixels * (sizeof(uint32_t) + 3 * kPictureSlotsPerWorker);
}

bool startFrameCrew(FrameCrew& crew, const CrewPlan& plan, int threads)
{
    stopFrameCrew(crew);
    if (threads < 1) threads = 1;
    auto* state = new (std::nothrow) FrameCrewState;
    if (state == nullptr) return false;
    state->plan = plan;
    crew.state = state;
    const bool pictures = takesPictures(plan);
    const size_t pixels = pictures ? size_t{plan.pictureWidth} * plan.pictureHeight : 0;
    try {
        for (int i = 0; i < threads * (pictures ? kPictureSlotsPerWorker : kSlotsPerWorker); ++i) {
            state->slots.push_back(std::make_unique<Slot>());
            state->slots.back()->freeFor = i;
            state->slots.back()->picture.resize(3 * pixels);
        }
        for (int i = 0; i < threads; ++i) {
            auto worker = std::make_unique<Worker>();
            worker->pictureShades.resize(pixels);
            setupScene(worker->scene);
            state->workers.push_back(std::move(worker));
        }
        for (auto& worker : state->workers)
            worker->thread = std::thread(workerLoop, std::ref(*state), std::ref(*worker));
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
    state.changed.wait(lock, [&] { return slot.full && slot.rank == state.taken; });
    if (slot.last) return nullptr;  // the film has no frame of this rank, nor of any later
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
        slot.freeFor = state.taken - 1 + static_cast<int64_t>(state.slots.size());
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
