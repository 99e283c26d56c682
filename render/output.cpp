/*
 * Supplies the default behaviour of an output, mostly agreeing to each step, so that a kind
 * overrides only the steps where it has something to check, write or finish.
 */
#include "render/output.h"

bool Output::check(const RenderOptions&, std::string&) const { return true; }

// By default an output that needs nothing takes no frames, not even selected ones.
bool Output::takesFrame(int64_t, int32_t, bool selected) const { return selected && need() != FrameNeed::Nothing; }

bool Output::openTarget(const OutputRun&, std::string& error)
{
    if (file_.open(request_.path)) return true;
    error = file_.errorText();
    return false;
}

bool Output::avoids(const Output&, const OutputRun&, std::string&) const { return true; }

bool Output::start(const OutputRun&, std::string&) { return true; }

bool Output::finish(const OutputRun&, const ProgressReport&, std::string&) { return true; }

bool Output::commit(std::string& error)
{
    // An output that has no open file_ has nothing to put in place, which counts as success.
    if (!file_.isOpen() || file_.commit()) return true;
    error = file_.errorText();
    return false;
}

bool Output::stillPlaceable(std::string& error) const
{
    if (!file_.folderRemoved()) return true;
    error = "cannot write " + file_.path() + ": its folder has been removed";
    return false;
}

std::string sameFileMessage(const Output& earlier, const std::string& laterText)
{
    return earlier.request().option + " " + earlier.request().path + " and " + laterText + " are the same file";
}
