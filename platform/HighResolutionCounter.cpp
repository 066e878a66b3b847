/*
 * Both functions forward to the framework's high-resolution tick clock and its ticks per second.
 */
#include "platform/HighResolutionCounter.h"

namespace Lanternmoth::Platform
{
juce::int64 readHighResolutionCounter() noexcept { return juce::Time::getHighResolutionTicks(); }

juce::int64 getHighResolutionCounterFrequency() noexcept { return juce::Time::getHighResolutionTicksPerSecond(); }
} // namespace Lanternmoth::Platform
