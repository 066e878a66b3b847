#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// True when the path (after following links) is a regular file: not a
// folder, pipe, socket or device, so reading it can neither block nor run
// forever.
bool isRegularFile (const juce::File& file);
} // namespace Lanternmoth::Platform
