// --png PATTERN: a 640 x 400 console-look PNG per frame of the plan, each file put in place as
// soon as it is written.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "render/file_pattern.h"
#include "render/output.h"
#include "render/picture_writers.h"
#include "render/run_options.h"

namespace {

// The folder part of path ("." for none).
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// path with its links and dots resolved: the file's own where it exists; a link to a file that
// does not exist yet (which the output will create) followed to the name it gives.
std::string resolvedName(std::string path)
{
    char resolved[PATH_MAX];
    for (int hops = 0; hops < 8; ++hops) {
        if (realpath(path.c_str(), resolved)) return resolved;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) break;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    if (!realpath(folderOf(path).c_str(), resolved)) return path;
    const size_t slash = path.rfind('/');
    return std::string(resolved) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The pattern with its folder resolved, where the number field is in the file's name.
std::string resolvedPattern(const std::string& pattern)
{
    const size_t slash = pattern.rfind('/');
    const std::string folder = folderOf(pattern);
    char resolved[PATH_MAX];
    if (folder.find('%') != std::string::npos || !realpath(folder.c_str(), resolved)) return pattern;
    std::string escaped;
    for (const char* c = resolved; *c; ++c) escaped += *c == '%' ? "%%" : std::string(1, *c);
    return escaped + "/" + pattern.substr(slash == std::string::npos ? 0 : slash + 1);
}

struct PngOutput final : Output {
    using Output::Output;

    FrameNeed need() const override { return FrameNeed::Cells; }
    const OutputFile* target() const override { return nullptr; }

    // Fails early when the first picture could not be created.
    bool openTarget(const OutputRun& run, std::string& error) override
    {
        firstIndex_ = run.options.plan.firstIndex;  // a later segment numbers on from the ones before
        pictures_ = run.options.plan.partFrames;
        next_ = firstIndex_;
        OutputFile probe;
        if (probe.open(formatFilePattern(request_.path, firstIndex_))) return true;
        error = probe.errorText();
        return false;
    }

    // Every picture of the plan that bears the name of other's file, or the first picture, is
    // opened and compared with it.
    bool avoids(const Output& other, const OutputRun&, std::string& error) const override
    {
        const OutputFile* file = other.target();
        if (!file) return true;
        if (!pictureAvoids(*file, firstIndex_, other, error)) return false;
        const std::string patterns[] = {request_.path, resolvedPattern(request_.path)};
        const std::string names[] = {file->path(), resolvedName(file->path())};
        for (const std::string& pattern : patterns) {
            for (const std::string& name : names) {
                int64_t index = filePatternIndex(pattern, name);
                if (index == 0 && formatFilePattern(pattern, 1) == formatFilePattern(pattern, 0)) index = firstIndex_;
                if (index >= firstIndex_ && index < firstIndex_ + pictures_ && !pictureAvoids(*file, index, other, error))
                    return false;
            }
        }
        return true;
    }

    bool takeFrame(const FilmFrame& frame, const OutputRun& run, std::string& error) override
    {
        OutputFile picture;
        if (!picture.open(formatFilePattern(request_.path, next_))) {
            error = picture.errorText();
            return false;
        }
        for (const auto& other : run.all)
            if (other->target() && other->target()->sameTargetAs(picture)) {
                error = sameFileMessage(*other, "the --png picture " + picture.path());
                return false;
            }
        if (!writeConsolePng(picture, frame.cells, error)) return false;
        if (!picture.commit()) {
            error = picture.errorText();
            return false;
        }
        ++next_;
        return true;
    }

    // False with the message when picture number index would land on file (the target of other).
    bool pictureAvoids(const OutputFile& file, int64_t index, const Output& other, std::string& error) const
    {
        OutputFile picture;
        if (!picture.open(formatFilePattern(request_.path, index), kOutputNoWait) || !file.sameTargetAs(picture))
            return true;
        error = sameFileMessage(other, "the --png picture " + picture.path());
        return false;
    }

    int64_t firstIndex_ = 0;
    int64_t pictures_ = 0;
    int64_t next_ = 0;
};

}  // namespace

std::unique_ptr<Output> makePngOutput(const OutputRequest& request, const RenderOptions&)
{
    return std::make_unique<PngOutput>(request);
}
