#pragma once

#include "services/ActiveStreamSlot.h"

namespace Lanternmoth
{
// Registers a worker's stream in its owner's slot for the guard's life, so
// that no cancel can reach a stream that no longer exists, also when an
// exception unwinds. Declare it after the stream it guards.
class ScopedActiveStream
{
public:
    ScopedActiveStream (ActiveStreamSlot& owner, juce::WebInputStream& stream);
    ~ScopedActiveStream();

    // False when the owner had already cancelled: the request must not start.
    bool isArmed() const noexcept { return armed; }

private:
    ActiveStreamSlot& owner;
    const bool armed;

    JUCE_DECLARE_NON_COPYABLE (ScopedActiveStream)
};
} // namespace Lanternmoth
