#include "services/DetachedWorkKeeper.h"

#include "platform/Environment.h"
#include "platform/ModulePinning.h"
#include "services/SaturatingDecimalParser.h"

#include <algorithm>
#include <atomic>

namespace Lanternmoth
{
namespace
{
// Written once, when the keeper is created; read by anyone.
std::atomic<DetachedWorkKeeper*> createdKeeper { nullptr };
} // namespace

DetachedWorkKeeper& DetachedWorkKeeper::getInstance()
{
    // On the heap and never deleted: threads it still holds at exit are
    // neither joined nor destroyed.
    static DetachedWorkKeeper* const keeper = []
    {
        auto* k = new DetachedWorkKeeper();
        createdKeeper.store (k, std::memory_order_release);
        return k;
    }();
    return *keeper;
}

DetachedWorkKeeper* DetachedWorkKeeper::getInstanceWithoutCreating() noexcept
{
    return createdKeeper.load (std::memory_order_acquire);
}

void DetachedWorkKeeper::adoptThread (std::unique_ptr<juce::Thread> thread)
{
    if (thread == nullptr)
        return;

    pinModuleInMemory();

    const juce::ScopedLock sl (lock);
    reapFinished();
    threads.push_back (std::move (thread));
}

void DetachedWorkKeeper::reapFinished()
{
    // An ended thread's destructor finds nothing to wait for.
    threads.erase (std::remove_if (threads.begin(), threads.end(),
                                   [] (const std::unique_ptr<juce::Thread>& t) { return ! t->isThreadRunning(); }),
                   threads.end());
}

std::vector<const juce::Thread*> DetachedWorkKeeper::getKeptThreads() const
{
    const juce::ScopedLock sl (lock);
    std::vector<const juce::Thread*> kept;
    for (const auto& t : threads)
        kept.push_back (t.get());
    return kept;
}

bool stopOrDetachThread (std::unique_ptr<juce::Thread> thread, bool skipWait)
{
    if (thread == nullptr)
        return true;

    thread->signalThreadShouldExit();
    if (! skipWait)
        thread->waitForThreadToExit (workerStopWaitMs);

    if (skipWait || thread->isThreadRunning())
    {
        DetachedWorkKeeper::getInstance().adoptThread (std::move (thread));
        return false;
    }

    thread.reset();
    return true;
}

bool pinModuleInMemory()
{
    // Any address inside this module names it; a variable's avoids casting code to data.
    static const bool pinned = Platform::pinModuleContaining (&createdKeeper);
    return pinned;
}

bool isNonZeroSwitchValue (const juce::String& value) { return parseSaturatingDecimal (value.trim()) != 0; }

bool isTeardownForceTimeoutSet()
{
    static const bool set = isNonZeroSwitchValue (
        Platform::getEnvironmentVariable ("LANTERNMOTH_TEARDOWN_FORCE_TIMEOUT"));
    return set;
}
} // namespace Lanternmoth
