#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// This process's identifier.
juce::int64 getCurrentProcessId() noexcept;

// True while a process with this identifier exists (also when it belongs to
// another user). Identifiers at or below 0, or beyond what the system can
// hand out, are never alive.
bool isProcessAlive (juce::int64 pid) noexcept;
} // namespace Lanternmoth::Platform
