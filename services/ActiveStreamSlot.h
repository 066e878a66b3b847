#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// The part of a worker's state that its owner may touch while a request is in
// flight: the request's stream, so that it can be cancelled, and a cancel
// flag. One lock guards both; it is never held during network work, only
// around registering, unregistering and the stream's own cancel.
//
// Guarantees: once cancel() has run, no stream is registered any more, so a
// request that has not started never starts; a registered stream is
// cancelled at once. A stream is never touched after its worker unregistered
// it.
class ActiveStreamSlot
{
public:
    ActiveStreamSlot() = default;

    // Worker: registers the stream unless the slot was cancelled.
    bool registerStream (juce::WebInputStream& stream);

    // Worker: forgets the registered stream (before destroying it).
    void unregisterStream();

    // Owner, any thread: sets the flag and cancels the stream in flight.
    void cancel();

    bool isCancelled() const;

    // Worker: whether the stream failed or the slot was cancelled. Read under
    // the lock, so that it never races the stream's cancel.
    bool hasFailed (juce::WebInputStream& stream) const;

private:
    juce::CriticalSection lock;
    juce::WebInputStream* activeStream = nullptr; // guarded by lock; not owned
    bool cancelled = false;                       // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (ActiveStreamSlot)
};
} // namespace Lanternmoth
