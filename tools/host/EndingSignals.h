// The program's answer to the signals that end it: the temporary file of a
// write in progress is removed first, so that no half-written file stays
// beside OUTPUT, and a file written through an open descriptor is cut back to
// where the write began. The program installs the handlers; a writer only
// publishes what is to be undone while it is.
//
// The signals are those a user, a shell or a limit sends, which end a
// program by default: hangup, interrupt, quit, termination, a broken pipe,
// the CPU-time limit, the alarm and profiling timers and the two user
// signals. Faults a program raises itself (a bad access, an abort) stay with
// the system. On Windows nothing is caught.
#pragma once

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace testhost {

// Called once, by the program, before it writes anything: each ending
// signal that is at its default action removes the published file, or cuts
// the published file back, then ends the program as the signal would have (a shell shows 128 + n); a
// signal the caller ignores (nohup) stays ignored, one it handles stays its
// own. The file-size limit's signal is ignored, so that a write past the
// limit fails with the system's reason and the writer cleans up after it.
void UndoUnfinishedWritesOnEndingSignals();

// The file an ending signal removes, while it exists. The name must stay as
// it is until it is cleared. One file is published at a time: while one is,
// publishing another does nothing, and clearing clears only its own name.
void PublishTemporaryFile(const char* name);
void ClearTemporaryFile(const char* name);

// A file written through an open descriptor, with the size and the position
// it had before the write: while it is published, an ending signal cuts the
// file back to them, so that a file gathering the images of several runs
// holds whole images only. Published and cleared as a temporary file is.
struct CutBack {
    int descriptor = -1;
    long long size = 0;
    long long position = 0;
};

void PublishCutBack(CutBack const* cut);
void ClearCutBack(CutBack const* cut);

// Holds the ending signals back for the system call that makes, renames or
// removes a published file (or cuts one back), and for its publishing or
// clearing, so that a handler finds a name published if and only if the file
// exists under it.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(EndingSignalsHeld const&) = delete;
    EndingSignalsHeld& operator=(EndingSignalsHeld const&) = delete;

private:
#if !defined(_WIN32)
    sigset_t previous_;
#endif
};

}  // namespace testhost
