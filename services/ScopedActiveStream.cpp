/*
 * Registers the stream on construction and unregisters it on destruction only when that
 * registration succeeded.
 */
#include "services/ScopedActiveStream.h"

namespace Lanternmoth
{
ScopedActiveStream::ScopedActiveStream (ActiveStreamSlot& slot, juce::WebInputStream& stream)
    : owner (slot)
    , armed (slot.registerStream (stream))
{
}

ScopedActiveStream::~ScopedActiveStream()
{
    if (armed)
        owner.unregisterStream();
}
} // namespace Lanternmoth
