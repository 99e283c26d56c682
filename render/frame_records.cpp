/*
 * Packs a frame's words or scene state into a static buffer and appends it to the output file with
 * one write; the shared buffers mean one caller at a time.
 */
#include "render/frame_records.h"

#include "timeline/scene_state.h"

namespace {

// Shifts give the same bytes whatever the byte order of the machine.
void putLe32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
    out[3] = uint8_t(value >> 24);
}

}  // namespace

bool writeFrameRecord(OutputFile& file, int32_t clock, const uint32_t* words, std::string& error)
{
    static uint8_t record[4 + kFrameWords * 4];
    putLe32(record, static_cast<uint32_t>(clock));
    for (int i = 0; i < kFrameWords; ++i) putLe32(record + 4 + i * 4, words[i]);
    if (file.write(record, sizeof record)) return true;
    error = file.errorText();
    return false;
}

bool writeStateLine(OutputFile& file, const Scene& scene, int32_t clock, std::string& error)
{
    static char line[8192];
    // One byte is held back for the newline: a length up to 8190 passes, and 8191 or more counts
    // as cut off.
    int length = formatSceneState(scene, clock, line, sizeof line - 1);
    if (length < 0 || size_t(length) >= sizeof line - 1) {
        error = "cannot format the scene state at clock " + std::to_string(clock);
        return false;
    }
    line[length] = '\n';
    if (file.write(line, size_t(length) + 1)) return true;
    error = file.errorText();
    return false;
}
