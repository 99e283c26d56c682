/*
 * Keeps a fixed table of temporary files and removes those still listed when a terminating signal
 * arrives. addTemporary claims a slot, dropTemporary frees it, and the signal handler walks the
 * same table before passing the signal on to the action that was in place earlier.
 * cleanUpOutputsOnSignals may run only once: a second run would save the handler as its own
 * predecessor, and it would call itself without end.
 */
#include "io/temporary_files.h"

#include <sys/random.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include "io/output_file.h"

namespace {

// The list: fixed storage that a signal handler reads without allocating.
constexpr int kTemporarySlots = 16;
struct TemporaryEntry {
    int folderFd;
    char name[NAME_MAX + 1];
};
TemporaryEntry temporaries[kTemporarySlots];
volatile std::sig_atomic_t temporaryUsed[kTemporarySlots];

void removeTemporaries()
{
    for (int slot = 0; slot < kTemporarySlots; ++slot)
        if (temporaryUsed[slot]) unlinkat(temporaries[slot].folderFd, temporaries[slot].name, 0);
}

// Every signal whose default ends the program, but the real-time ones (added in a loop).
constexpr int kTerminatingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};
struct sigaction previousActions[NSIG];

bool isFault(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL; }

extern "C" void removeTemporariesOnSignal(int signal, siginfo_t* info, void* context)
{
    removeTemporaries();
    const struct sigaction& previous = previousActions[signal];
    // The earlier action goes back first, so that the raise below, or a fault that repeats, meets
    // it; a raised signal stays blocked until this handler returns.
    sigaction(signal, &previous, nullptr);
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else if (!isFault(signal) || info == nullptr || info->si_code <= 0) {
        // A sent signal is raised again; a real fault repeats by itself when the handler returns.
        raise(signal);
    }
}

void installCleanUp(int signal)
{
    struct sigaction action {};
    action.sa_sigaction = removeTemporariesOnSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    // The earlier action is saved before the handler goes in, because the handler reads it as soon
    // as a signal arrives.
    if (sigaction(signal, nullptr, &previousActions[signal]) != 0) return;
    // Ignored at start (nohup): stays ignored.
    if (!(previousActions[signal].sa_flags & SA_SIGINFO) && previousActions[signal].sa_handler == SIG_IGN) return;
    sigaction(signal, &action, nullptr);
}

}  // namespace

int addTemporary(int folderFd, const std::string& name)
{
    for (int slot = 0; slot < kTemporarySlots; ++slot) {
        if (temporaryUsed[slot]) continue;
        // Only the descriptor's number is kept, so it must stay open while the entry is listed;
        // the name may have at most NAME_MAX bytes, to fit with its terminator.
        temporaries[slot].folderFd = folderFd;
        std::memcpy(temporaries[slot].name, name.c_str(), name.size() + 1);
        temporaryUsed[slot] = 1;
        return slot;
    }
    return -1;  // more outputs at once than any program here opens
}

void dropTemporary(int& slot)
{
    // A slot of -1, from a full list or an earlier drop, touches no entry, so dropping twice is
    // harmless.
    if (slot >= 0) temporaryUsed[slot] = 0;
    slot = -1;
}

std::string temporaryName(const std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^ getpid();
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(mix >>= 5);
    }
    const std::string suffix = ".tmp-";
    // With NAME_MAX at 255 this is 255 - 1 - 5 - 6 = 243 bytes of the name, so the result has at
    // most 255.
    const size_t keep = NAME_MAX - 1 - suffix.size() - sizeof random;
    std::string temporary(1, '.');
    temporary.append(name, 0, keep);
    temporary += suffix;
    for (unsigned char byte : random) temporary += kLetters[byte % (sizeof kLetters - 1)];
    return temporary;
}

void cleanUpOutputsOnSignals()
{
    for (int signal : kTerminatingSignals) installCleanUp(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) installCleanUp(signal);
}
