#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Testing
{
// Makes a folder (created if needed) the process's working folder for the
// life of the object. Tests put it inside their temporary home, so that a
// file written to a relative path by mistake is caught by a comparison of
// the home's contents instead of landing in the build folder.
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder (const juce::File& folder);
    ~ScopedWorkingFolder();

    ScopedWorkingFolder (const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator= (const ScopedWorkingFolder&) = delete;

private:
    juce::File previous;
};
} // namespace Lanternmoth::Testing
