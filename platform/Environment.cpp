/*
 * Reads an environment variable through the framework, with an empty default.
 */
#include "platform/Environment.h"

namespace Lanternmoth::Platform
{
juce::String getEnvironmentVariable (const juce::String& name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}
} // namespace Lanternmoth::Platform
