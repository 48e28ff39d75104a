#include "Globals.h"
#include "HostUtilities.h"

FilterBlock* gFilterRecord = nullptr;
SPBasicSuite* sSPBasic = nullptr;

namespace {

void Dispatch(std::int16_t selector, Globals* globals) {
    switch (selector) {
    case filterSelectorParameters: DoParameters(globals); break;
    case filterSelectorPrepare: DoPrepare(globals); break;
    case filterSelectorStart: DoStart(globals); break;
    case filterSelectorContinue: DoContinue(); break;
    case filterSelectorFinish: DoFinish(globals); break;
    default: break;  // unknown requests only lock, test and unlock the globals
    }
}

}  // namespace

extern "C" void PluginMain(std::int16_t selector, void* record, std::intptr_t* data,
                           std::int16_t* result) {
    // The rectangle routines read the record through this, whatever its kind.
    gFilterRecord = static_cast<FilterBlock*>(record);
    if (selector == filterSelectorAbout) {
        sSPBasic = static_cast<AboutRecord*>(record)->basicSuite;
        // No dialog of our own: the about request changes nothing, and
        // succeeds whatever the host left in the cell.
        if (result != nullptr) *result = noErr;
        return;
    }

    FilterBlock* filterRecord = gFilterRecord;
    sSPBasic = filterRecord->basicSuite;

    // A host without a result cell cannot hear about failures, but the
    // routines below still need somewhere to store them.
    std::int16_t unheardResult = noErr;
    if (result == nullptr) result = &unheardResult;

    try {
        Globals* globals = reinterpret_cast<Globals*>(AllocateGlobals(
            result, filterRecord, filterRecord->handleProcs, sizeof(Globals), data, InitGlobals));
        if (globals == nullptr) {
            *result = memFullErr;
            return;
        }
        if (globals->channelPortsSuite == nullptr || globals->bufferSuite == nullptr) {
            // Globals without their suites are of no use to any later call:
            // released, so that the next call makes them afresh and asks the
            // host for the suites again.
            *result = errPlugInHostInsufficient;
            ReleaseGlobals(filterRecord->handleProcs, data);
            return;
        }

        Dispatch(selector, globals);

        if (*data != 0) HostUnlockHandle(filterRecord->handleProcs, reinterpret_cast<Handle>(*data));
    } catch (EndCallLocked const&) {
        // The selector has stored its code.
    } catch (...) {
        *result = -1;
    }
}
