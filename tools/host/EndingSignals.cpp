#include "EndingSignals.h"

#if defined(_WIN32)

namespace testhost {

// Ctrl-C and the like arrive on a thread of their own on Windows, and a
// terminated process runs nothing: there is nothing to look after.
void UndoUnfinishedWritesOnEndingSignals() {}
void PublishTemporaryFile(const char*) {}
void ClearTemporaryFile(const char*) {}
void PublishCutBack(CutBack const*) {}
void ClearCutBack(CutBack const*) {}
EndingSignalsHeld::EndingSignalsHeld() {}
EndingSignalsHeld::~EndingSignalsHeld() {}

}  // namespace testhost

#else

#include <unistd.h>

#include <atomic>

namespace testhost {

namespace {

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGXCPU,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    return set;
}

// A pointer is read and written whole, without a lock, so the handler may
// read it whenever it runs.
std::atomic<const char*> gPublished{nullptr};
std::atomic<CutBack const*> gCutBack{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "a handler cannot take a lock");
static_assert(std::atomic<CutBack const*>::is_always_lock_free, "a handler cannot take a lock");

void UndoAndEnd(int signal) {
    if (const char* name = gPublished.load()) unlink(name);
    if (CutBack const* cut = gCutBack.load()) {
        ftruncate(cut->descriptor, static_cast<off_t>(cut->size));
        lseek(cut->descriptor, static_cast<off_t>(cut->position), SEEK_SET);
    }
    // Ended by the signal itself, so that the caller sees what it sent, not
    // an exit code of ours. The signal is blocked while its handler runs:
    // raised now, it arrives once it is unblocked.
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

bool AtDefaultAction(int signal) {
    struct sigaction current{};
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

// One thing published in `slot` at a time; only its own publisher clears it.
template <class T>
void Publish(std::atomic<T const*>& slot, T const* thing) {
    T const* none = nullptr;
    slot.compare_exchange_strong(none, thing);
}

template <class T>
void Clear(std::atomic<T const*>& slot, T const* thing) {
    T const* own = thing;
    slot.compare_exchange_strong(own, nullptr);
}

}  // namespace

void UndoUnfinishedWritesOnEndingSignals() {
    struct sigaction undoing{};
    undoing.sa_handler = UndoAndEnd;
    // One undoing at a time: a second signal waits until the first has
    // ended the program.
    undoing.sa_mask = EndingSignals();
    for (int s : kEndingSignals)
        if (AtDefaultAction(s)) sigaction(s, &undoing, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

void PublishTemporaryFile(const char* name) { Publish(gPublished, name); }
void ClearTemporaryFile(const char* name) { Clear(gPublished, name); }
void PublishCutBack(CutBack const* cut) { Publish(gCutBack, cut); }
void ClearCutBack(CutBack const* cut) { Clear(gCutBack, cut); }

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t ending = EndingSignals();
    sigprocmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace testhost

#endif
