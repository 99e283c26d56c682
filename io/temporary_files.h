// The named temporary files of open outputs, kept where a signal handler can remove them, and
// their names. For OutputFile only.
#pragma once

#include <signal.h>

#include <string>

/// Enters a named temporary file of folderFd in the clean-up list. Call with signals held, so the
/// entry is complete before a handler can see it.
/// \return its slot, or -1 when the list is full (the file is then still removed on failure).
int addTemporary(int folderFd, const std::string& name);

/// Takes the entry out of the list (after the file was renamed or removed) and sets slot to -1.
void dropTemporary(int& slot);

/// ".NAME.tmp-XXXXXX" with six random letters; NAME is cut so that the whole stays a legal name.
std::string temporaryName(const std::string& name);

/// Holds every signal for its lifetime: a named temporary file appears, moves or goes inside one,
/// so that the list and the folder agree whenever a clean-up handler runs.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};
