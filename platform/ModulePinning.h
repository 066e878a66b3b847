#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// The shared object (or executable) whose code or data holds this address;
// an empty file when there is none.
juce::File getModuleContaining (const void* address);

// Keeps the shared object that holds this address loaded until the process
// ends, whoever unloads it later. False when the address lies in no shared
// object that can be pinned (the main executable, for instance).
bool pinModuleContaining (const void* address);

// True while a shared object of this path is loaded in the process.
bool isModuleLoaded (const juce::File& module);
} // namespace Lanternmoth::Platform
