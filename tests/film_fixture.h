// A film under test: the start-up scene, the set-up call of the timeline, and a clock that plays
// on frame by frame as the demo and the offline renderer play it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/film.h"
#include "driver/scene_setup.h"
#include "raytrace/scene.h"
#include "timeline/scene_state.h"
#include "timeline/timeline.h"

class FilmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setupScene(scene);
        startFilm(film);
    }
    void TearDown() override { scene.release(); }

    // The next frame at script time T, with the catch-up of a long step from the previous frame.
    void playTo(int32_t T)
    {
        advanceFilm(film, T - kScriptTimeOffset);
    }

    // The scene state line of the current frame.
    std::string stateLine() const
    {
        char line[kSceneStateCapacity];
        const int length = formatSceneState(scene, film.clock, line, sizeof line);
        EXPECT_GT(length, 0);
        return std::string(line);
    }

    // Slot numbers of the active list, in list order.
    std::vector<int> activeSlots() const
    {
        std::vector<int> slots;
        for (int i = 0; i < scene.activeCount; ++i) {
            int found = -1;
            for (int slot = 0; slot < kObjectSlots; ++slot) {
                if (scene.objects[slot] == scene.active[i]) found = slot;
            }
            slots.push_back(found);
        }
        return slots;
    }

    SceneObject& slot(int number) const { return *scene.objects[number]; }

    Scene scene;
    Film film{scene};
};

// Whether the line contains the text, with the line shown on failure.
inline ::testing::AssertionResult lineHas(const std::string& line, const std::string& text)
{
    if (line.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << text << " in " << line;
}
