#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Lanternmoth
{
// The process-wide keeper of worker threads that did not stop in time after
// their owner asked them to. It owns them until they end and is never
// destroyed; nothing it holds is ever killed. The first adoption pins the
// plug-in's module, so that code a kept thread still runs is never unloaded.
class DetachedWorkKeeper
{
public:
    static DetachedWorkKeeper& getInstance();

    // The keeper if some thread has been handed over already, else nullptr.
    static DetachedWorkKeeper* getInstanceWithoutCreating() noexcept;

    // Takes ownership of a thread that is (or may be) still running. Threads
    // kept earlier that have ended are deleted first.
    void adoptThread (std::unique_ptr<juce::Thread> thread);

    // The threads kept now, in the order they were adopted.
    std::vector<const juce::Thread*> getKeptThreads() const;

private:
    DetachedWorkKeeper() = default;
    void reapFinished();

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<juce::Thread>> threads; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (DetachedWorkKeeper)
};

// How long an owner waits for its worker before handing it over.
constexpr int workerStopWaitMs = 150;

// The stop-or-detach protocol after the owner has cancelled the work (under
// its own lock): signals the thread, waits up to 150 ms unless skipWait, and
// then deletes the thread if it has ended or hands it to the keeper if not.
// Returns true when the thread ended and was deleted. Never kills a thread.
bool stopOrDetachThread (std::unique_ptr<juce::Thread> thread, bool skipWait);

// Pins the module that holds this code in memory on the first call; the
// answer (pinned or not) is remembered for the process.
bool pinModuleInMemory();

// LANTERNMOTH_TEARDOWN_FORCE_TIMEOUT holds a non-zero number (read once per
// process): owners of the update check and the crash report skip the wait.
bool isTeardownForceTimeoutSet();

// The rule behind the switch: the trimmed value read as a decimal integer
// (leading blanks and one sign, digits up to the first non-digit, overlong
// digits saturate) is not 0.
bool isNonZeroSwitchValue (const juce::String& value);
} // namespace Lanternmoth
