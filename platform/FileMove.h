#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// Renames a file or folder within one file system, in one step, and fails
// instead of replacing anything already at the destination (the framework's
// move deletes the destination first).
bool moveWithoutReplacing (const juce::File& from, const juce::File& to);
} // namespace Lanternmoth::Platform
