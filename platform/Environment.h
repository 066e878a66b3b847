#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// The value of an environment variable; empty when it is not set.
juce::String getEnvironmentVariable (const juce::String& name);
} // namespace Lanternmoth::Platform
