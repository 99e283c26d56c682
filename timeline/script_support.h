// Shared arithmetic of the scripts: window tables, progress values, the single-precision angle
// constants and typed access to the object slots.
//
// Every right-hand side is evaluated in double from single-precision operands and rounded once,
// when it is stored (toSingle). Progress values are floats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raytrace/scene.h"
#include "timeline/object_slots.h"

namespace timeline {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.78539819f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kThreePi = 9.424778f;

// The half-open window start <= T < end.
constexpr bool inWindow(int32_t T, int32_t start, int32_t end) { return start <= T && T < end; }

// Rounds a right-hand side evaluated in double to the stored single.
constexpr float toSingle(double value) { return static_cast<float>(value); }

// (T - start) times the single-precision reciprocal of the window length: 0 at the window's first
// tick, just under 1 at its last.
inline float windowProgress(int32_t T, int32_t start, int32_t length)
{
    const float reciprocal = 1.0f / static_cast<float>(length);
    return toSingle(static_cast<double>(T - start) * static_cast<double>(reciprocal));
}

// One window of a script: the half-open span [start, end) of script time, and what the script
// does while it is open, given the window's progress u (windowProgress over its length) and the
// script time T itself.
struct ScriptWindow {
    int32_t start;
    int32_t end;
    void (*apply)(Scene& scene, float u, int32_t T);
};

// Applies every window of the table that is open at T, in table order: where windows overlap,
// the later one writes last.
template <size_t count>
void runWindows(const ScriptWindow (&windows)[count], int32_t T, Scene& scene)
{
    for (const ScriptWindow& window : windows) {
        if (inWindow(T, window.start, window.end))
            window.apply(scene, windowProgress(T, window.start, window.end - window.start), T);
    }
}

// The object in a slot, as the class the scene set-up built there.
template <class ObjectClass>
ObjectClass& slotObject(Scene& scene, int slot)
{
    return *static_cast<ObjectClass*>(scene.objects[slot]);
}

inline void showSlot(Scene& scene, int slot) { scene.activate(scene.objects[slot]); }
inline void hideSlot(Scene& scene, int slot) { scene.deactivate(scene.objects[slot]); }

// Shows or hides the slots first..last in slot order.
inline void showSlots(Scene& scene, int first, int last)
{
    for (int slot = first; slot <= last; ++slot) showSlot(scene, slot);
}
inline void hideSlots(Scene& scene, int first, int last)
{
    for (int slot = first; slot <= last; ++slot) hideSlot(scene, slot);
}

inline void colourSlot(Scene& scene, int slot, uint8_t colour) { scene.objects[slot]->setColour(colour); }

}  // namespace timeline
