/*
 * Keeps a one-line status on a terminal by rewriting it in place. startProgress resets the state
 * and comes first; showProgress and advanceProgress store the count and redraw through draw, which
 * gets its text from formatProgress; endProgress draws a last time or erases. The shown flag gates
 * the writing, but the count is kept even while it is false.
 */
#include "render/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace {

void writeLine(const char* text, size_t length)
{
    // Best effort: a lost progress line matters to nobody.
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void draw(ProgressLine& progress, std::chrono::steady_clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - progress.start).count();
    char text[128];
    text[0] = '\r';
    // The size held back leaves room for the leading carriage return and the four bytes of erase.
    int length = formatProgress(text + 1, sizeof text - 6, progress.done, progress.total, seconds);
    if (length < 0) return;
    size_t at = 1 + static_cast<size_t>(length);
    // Erase whatever a longer line left to the right.
    const char erase[] = "\x1b[K";
    // This copies the terminating null of erase too; at - 1 keeps it out of the write.
    for (char c : erase) text[at++] = c;
    writeLine(text, at - 1);
    progress.lastDrawn = now;
    progress.drawn = true;
}

}  // namespace

int formatProgress(char* out, size_t size, int64_t done, int64_t total, double seconds)
{
    const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    // Without a rate the time left would need a division by zero, so only the count is shown.
    if (done == 0 || fps <= 0)
        return std::snprintf(out, size, "frame %lld/%lld (%d%%)", static_cast<long long>(done),
                             static_cast<long long>(total), percent);
    if (done >= total) {
        const long long took = static_cast<long long>(seconds + 0.5);
        return std::snprintf(out, size, "frame %lld/%lld (100%%), %.1f frames/s, %lld:%02lld in all",
                             static_cast<long long>(done), static_cast<long long>(total), fps, took / 60, took % 60);
    }
    // Uses the average rate since the start and rounds to whole seconds: 300 of 1200 frames at 10
    // frames/s leave 90 seconds, shown as 1:30.
    const long long left = static_cast<long long>(static_cast<double>(total - done) / fps + 0.5);
    return std::snprintf(out, size, "frame %lld/%lld (%d%%), %.1f frames/s, %lld:%02lld left",
                         static_cast<long long>(done), static_cast<long long>(total), percent, fps, left / 60,
                         left % 60);
}

void startProgress(ProgressLine& progress, int64_t total, bool quiet)
{
    progress = ProgressLine{};
    progress.shown = !quiet && isatty(STDERR_FILENO) == 1;
    progress.total = total;
    progress.start = std::chrono::steady_clock::now();
}

void advanceProgress(ProgressLine& progress) { showProgress(progress, progress.done + 1); }

void showProgress(ProgressLine& progress, int64_t done)
{
    progress.done = done;
    if (!progress.shown) return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw is not held back, since lastDrawn means nothing until then.
    if (progress.drawn && now - progress.lastDrawn < std::chrono::milliseconds(250)) return;
    draw(progress, now);
}

void endProgress(ProgressLine& progress, bool finished)
{
    if (!progress.shown) return;
    if (finished) {
        // Calls draw directly, so the 250 ms limit cannot swallow the final count.
        draw(progress, std::chrono::steady_clock::now());
        writeLine("\n", 1);
    } else if (progress.drawn) {
        writeLine("\r\x1b[K", 4);
    }
    progress.shown = false;
}
