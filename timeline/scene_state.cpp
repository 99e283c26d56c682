/*
 * Builds the line front to back in the caller's buffer: formatSceneState appends keys and values
 * through a LineWriter, which tracks the length so far and latches the first overflow. After that
 * the remaining appends do nothing, so the formatter checks once at the end instead of after each
 * piece. The scene is only read, and active objects are turned back into slot numbers by comparing
 * pointers.
 */
#include "timeline/scene_state.h"

#include <cstdio>

#include "raytrace/sphere.h"
#include "timeline/timeline.h"

namespace {

// Appends to a fixed buffer and remembers whether anything did not fit.
struct LineWriter {
    char* out;
    size_t size;
    size_t length = 0;
    bool overflow = false;

    void append(int written)
    {
        // snprintf returns the length without the terminating zero, so a piece must be shorter
        // than the room: with 5 bytes left, 4 characters fit and 5 do not. This keeps length below
        // size, so the subtraction cannot wrap.
        if (written < 0 || static_cast<size_t>(written) >= size - length) {
            overflow = true;
            return;
        }
        length += static_cast<size_t>(written);
    }
    char* end() { return out + length; }
    size_t room() const { return size - length; }

    void text(const char* value)
    {
        if (!overflow) append(std::snprintf(end(), room(), "%s", value));
    }
    void integer(long long value)
    {
        if (!overflow) append(std::snprintf(end(), room(), "%lld", value));
    }
    void number(float value)
    {
        if (!overflow) append(std::snprintf(end(), room(), "%.9g", static_cast<double>(value)));
    }
    void numbers(const float* values, int count)
    {
        text("[");
        for (int i = 0; i < count; ++i) {
            if (i > 0) text(",");
            number(values[i]);
        }
        text("]");
    }
};

int slotOf(const Scene& scene, const SceneObject* object)
{
    for (int slot = 0; slot < kObjectSlots; ++slot) {
        if (scene.objects[slot] == object) return slot;
    }
    return -1;
}

}  // namespace

int formatSceneState(const Scene& scene, int32_t clock, char* out, size_t size)
{
    if (out == nullptr || size == 0) return -1;
    LineWriter line{out, size};
    line.text("{\"clock\":");
    line.integer(clock);
    line.text(",\"T\":");
    // Widened before the addition, so a clock near the int32_t maximum cannot overflow.
    line.integer(static_cast<long long>(clock) + kScriptTimeOffset);
    line.text(",\"flash\":");
    line.integer(scene.flash);
    line.text(",\"wobble\":");
    line.integer(scene.wobble);
    const float camera[3] = {scene.cameraPosition.x, scene.cameraPosition.y, scene.cameraPosition.z};
    line.text(",\"camera\":");
    line.numbers(camera, 3);
    line.text(",\"angles\":");
    line.numbers(scene.cameraAngles, 3);
    line.text(",\"fov\":");
    line.number(scene.fieldOfView);
    line.text(",\"lightCount\":");
    line.integer(scene.lightCount);
    line.text(",\"lights\":[");
    for (int j = 0; j < kMaxLights; ++j) {
        if (j > 0) line.text(",");
        const Sphere* light = scene.lights[j];
        // A light without a sphere prints zeros but keeps its intensity.
        const float values[5] = {light ? light->position.x : 0.0f, light ? light->position.y : 0.0f,
                                 light ? light->position.z : 0.0f, light ? light->radiusSquared : 0.0f,
                                 scene.lightIntensity[j]};
        line.numbers(values, 5);
    }
    line.text("],\"active\":[");
    // Caps the list at kObjectSlots entries, however large activeCount is.
    const int activeCount = scene.activeCount < kObjectSlots ? scene.activeCount : kObjectSlots;
    for (int i = 0; i < activeCount; ++i) {
        if (i > 0) line.text(",");
        line.integer(slotOf(scene, scene.active[i]));
    }
    line.text("]}");
    if (line.overflow) {
        // The buffer may hold a truncated line by now; emptying it keeps half an object from being
        // read as a result.
        out[0] = '\0';
        return -1;
    }
    return static_cast<int>(line.length);
}
