/*
 * Implements the slot with one lock taken by every member, so cancel() cannot interleave with
 * registering, unregistering or the failure check.
 */
#include "services/ActiveStreamSlot.h"

namespace Lanternmoth
{
bool ActiveStreamSlot::registerStream (juce::WebInputStream& stream)
{
    const juce::ScopedLock sl (lock);
    if (cancelled)
        return false;
    activeStream = &stream;
    return true;
}

void ActiveStreamSlot::unregisterStream()
{
    const juce::ScopedLock sl (lock);
    activeStream = nullptr;
}

void ActiveStreamSlot::cancel()
{
    const juce::ScopedLock sl (lock);
    // The flag is never cleared, so after cancel() every later registerStream returns false.
    cancelled = true;
    if (activeStream != nullptr)
        activeStream->cancel(); // a connect or read blocked in it then fails
}

bool ActiveStreamSlot::isCancelled() const
{
    const juce::ScopedLock sl (lock);
    return cancelled;
}

bool ActiveStreamSlot::hasFailed (juce::WebInputStream& stream) const
{
    const juce::ScopedLock sl (lock);
    return cancelled || stream.isError();
}
} // namespace Lanternmoth
