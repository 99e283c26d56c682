// Several threads render what one thread renders, inside every window of every scene script: the
// clocks come from the scripts' own window tables, so a window added later is visited too, and a
// field the scene copy leaves out shows wherever its object is on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "driver/film.h"
#include "driver/scene_setup.h"
#include "driver/still.h"
#include "driver/still_crew.h"
#include "raytrace/renderer.h"
#include "render/frame_crew.h"
#include "render/frame_schedule.h"
#include "render/rays_beat.h"
#include "timeline/scripts.h"

namespace {

// The fewest clocks such that every window of the scene scripts within the film holds one: the
// windows in the order of their ends, each not yet holding a chosen clock gets its last clock,
// lastBefore(end): the last tick, or the last frame of a schedule. A window without such a clock
// inside is passed over (the schedule shows nothing of it).
template <class LastBefore>
std::vector<int32_t> clocksInEverySceneWindow(LastBefore lastBefore)
{
    std::vector<timeline::ScriptWindow> windows;
    for (auto table : {openingWindows(), tubesWindows(), clusterWindows(), waterWindows(), ringStackWindows(),
                       finaleWindows()}) {
        for (const timeline::ScriptWindow& window : table) {
            // Script time to clock; the set-up windows lie before the film.
            const int32_t start = std::max(window.start - kScriptTimeOffset, 0);
            const int32_t end = std::min(window.end - kScriptTimeOffset, kFilmEndClock);
            if (start < end) windows.push_back({start, end, nullptr});
        }
    }
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.end < b.end; });
    std::vector<int32_t> clocks;
    for (const timeline::ScriptWindow& window : windows) {
        if (!clocks.empty() && clocks.back() >= window.start) continue;  // it ends at or after that clock
        const int32_t last = lastBefore(window.end);
        if (last >= window.start) clocks.push_back(last);
    }
    return clocks;
}

std::vector<int32_t> clocksInEverySceneWindow()
{
    return clocksInEverySceneWindow([](int32_t end) { return end - 1; });
}

TEST(SceneWindows, EveryWindowOfTheFilmHoldsAChosenClock)
{
    const std::vector<int32_t> clocks = clocksInEverySceneWindow();
    ASSERT_FALSE(clocks.empty());
    for (auto table : {openingWindows(), tubesWindows(), clusterWindows(), waterWindows(), ringStackWindows(),
                       finaleWindows()}) {
        for (const timeline::ScriptWindow& window : table) {
            if (window.end - kScriptTimeOffset <= 0 || window.start - kScriptTimeOffset >= kFilmEndClock) continue;
            EXPECT_TRUE(std::any_of(clocks.begin(), clocks.end(), [&](int32_t clock) {
                return timeline::inWindow(clock + kScriptTimeOffset, window.start, window.end);
            })) << "window " << window.start << " to " << window.end;
        }
    }
}

// A picture large enough that the helpers take many of its rows wherever an object stands.
constexpr uint16_t kWidth = 128;
constexpr uint16_t kHeight = 96;

// The still crew renders on scenes copied from the film's scene: at every chosen clock its
// picture is the one the calling thread renders alone.
TEST(StillCrewInEveryWindow, RendersWhatOneThreadRenders)
{
    static Scene scene;
    setupScene(scene);
    Film film{scene};
    startFilm(film);
    ASSERT_EQ(startStillCrew(4), 4);
    static uint32_t alone[size_t{kWidth} * kHeight];
    static uint32_t crew[size_t{kWidth} * kHeight];
    for (int32_t clock : clocksInEverySceneWindow()) {
        // On at 4 frames a second, as a run at 4 fps would play it, then the clock itself.
        for (int32_t step = film.clock + 2000; step < clock; step += 2000) advanceFilm(film, step);
        advanceFilm(film, clock);
        renderFrame(scene, alone, kWidth, kHeight);
        std::fill(std::begin(crew), std::end(crew), 0u);
        ASSERT_TRUE(renderPictureOnCrew(scene, crew, kWidth, kHeight));
        const auto [differs, _] = std::mismatch(std::begin(alone), std::end(alone), std::begin(crew));
        EXPECT_EQ(differs, std::end(alone)) << "clock " << clock << ": the crew's picture differs first at pixel "
                                            << (differs - std::begin(alone));
    }
    stopStillCrew();
    scene.release();
}

// The frame crew's workers each play the whole film and render only the frames they take: at a
// frame inside every window, at 60 frames a second, what one thread renders playing every frame.
// The rays look's pictures come along: on every other chosen frame (with its shades or without
// them) and on the film's first beat flashes, each the picture one thread renders and colours.
TEST(FrameCrewInEveryWindow, RendersWhatOneThreadRenders)
{
    constexpr int32_t kFps = 60;
    constexpr uint16_t kPictureWidth = 64, kPictureHeight = 48;
    constexpr size_t kPixels = size_t{kPictureWidth} * kPictureHeight;
    constexpr int kFlashFrames = 3;
    const std::vector<int32_t> clocks = clocksInEverySceneWindow([](int32_t end) {
        int64_t k = 0;
        while (scheduleClock(k + 1, kFps) < end) ++k;
        return scheduleClock(k, kFps);
    });
    ASSERT_FALSE(clocks.empty());
    auto chosen = [&](int32_t clock) { return std::binary_search(clocks.begin(), clocks.end(), clock); };
    auto shaded = [&](int32_t clock) {
        auto at = std::lower_bound(clocks.begin(), clocks.end(), clock);
        return at != clocks.end() && *at == clock && (at - clocks.begin()) % 4 != 1;
    };
    std::vector<int32_t> flashClocks;  // filled by the pass alone, before the crew asks
    auto pictured = [&](int32_t clock) {
        return (chosen(clock) && !shaded(clock)) || (chosen(clock) && (clock / 3) % 2 == 0) ||
               std::binary_search(flashClocks.begin(), flashClocks.end(), clock);
    };

    static Scene scene;
    setupScene(scene);
    Film film{scene};
    startFilm(film);
    struct Frame {
        int32_t clock;
        std::vector<uint32_t> shades, cells;
        std::vector<uint8_t> picture;
    };
    std::vector<Frame> alone;
    static uint32_t raysShades[kPixels];
    for (int64_t k = 0; !filmHasEnded(scheduleClock(k, kFps)) && scheduleClock(k, kFps) <= clocks.back(); ++k) {
        const int32_t clock = scheduleClock(k, kFps);
        advanceFilm(film, clock);
        if (scene.flash != 0 && !chosen(clock) && flashClocks.size() < kFlashFrames) flashClocks.push_back(clock);
        if (!chosen(clock) && (flashClocks.empty() || flashClocks.back() != clock)) continue;
        Frame frame{clock, {}, {}, {}};
        if (shaded(clock)) {
            frame.shades.resize(kFrameWords);
            renderFilmShades(film, frame.shades.data());
            frame.cells = frame.shades;
            mapFilmCells(film, frame.cells.data());
        }
        if (pictured(clock)) {
            frame.picture.resize(3 * kPixels);
            renderFrame(scene, raysShades, kPictureWidth, kPictureHeight);
            shadesToRgb(raysShades, kPixels, frame.picture.data());
            if (scene.flash != 0) flashedShadesToRgb(raysShades, kPixels, frame.picture.data());
        }
        alone.push_back(std::move(frame));
    }
    scene.release();
    ASSERT_EQ(alone.size(), clocks.size() + flashClocks.size());
    ASSERT_EQ(flashClocks.size(), size_t{kFlashFrames});

    CrewPlan plan;
    plan.fps = kFps;
    plan.rendersFrame = [&](int64_t, int32_t clock) { return shaded(clock); };
    plan.mapsCells = true;
    plan.pictureWidth = kPictureWidth;
    plan.pictureHeight = kPictureHeight;
    plan.takesPicture = [&](int64_t, int32_t clock) { return pictured(clock); };
    static FrameCrew crew;
    ASSERT_TRUE(startFrameCrew(crew, plan, 4));
    size_t seen = 0;
    while (const CrewFrame* frame = nextCrewFrame(crew)) {
        ASSERT_LT(seen, alone.size());
        const Frame& expected = alone[seen++];
        EXPECT_EQ(frame->clock, expected.clock);
        EXPECT_EQ(frame->shaded, !expected.shades.empty()) << "clock " << frame->clock;
        if (frame->shaded && !expected.shades.empty()) {
            EXPECT_TRUE(std::equal(expected.shades.begin(), expected.shades.end(), frame->shades))
                << "shades at clock " << frame->clock;
            EXPECT_TRUE(std::equal(expected.cells.begin(), expected.cells.end(), frame->cells))
                << "cells at clock " << frame->clock;
        }
        EXPECT_EQ(frame->picture != nullptr, !expected.picture.empty()) << "clock " << frame->clock;
        if (frame->picture != nullptr && !expected.picture.empty()) {
            EXPECT_TRUE(std::equal(expected.picture.begin(), expected.picture.end(), frame->picture))
                << "picture at clock " << frame->clock;
        }
        releaseCrewFrame(crew);
    }
    stopFrameCrew(crew);
    EXPECT_EQ(seen, alone.size());
}

}  // namespace
