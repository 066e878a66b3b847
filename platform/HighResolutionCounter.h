#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// A monotonic counter for ordering and timing events. Safe on the audio
// thread: no lock, no allocation.
juce::int64 readHighResolutionCounter() noexcept;

// Counter ticks per second.
juce::int64 getHighResolutionCounterFrequency() noexcept;
} // namespace Lanternmoth::Platform
