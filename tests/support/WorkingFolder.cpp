/*
 * Makes a folder, created first if needed, the working folder, and restores the previous one on
 * destruction.
 */
#include "tests/support/WorkingFolder.h"

#include <stdexcept>

namespace Lanternmoth::Testing
{
ScopedWorkingFolder::ScopedWorkingFolder (const juce::File& folder)
    : previous (juce::File::getCurrentWorkingDirectory())
{
    // Throwing here leaves the working folder unchanged.
    if (folder.createDirectory().failed() || ! folder.setAsCurrentWorkingDirectory())
        throw std::runtime_error ("cannot change the working folder");
}

ScopedWorkingFolder::~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
} // namespace Lanternmoth::Testing
