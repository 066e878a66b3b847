#pragma once

#include "tests/support/UnprivilegedUser.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Lanternmoth::Testing
{
// Makes folders read-only for the life of the object, for root as well:
// root ignores permission bits, so the process then acts as the home's
// unprivileged owner.
class ScopedReadOnlyFolders
{
public:
    ScopedReadOnlyFolders (std::vector<juce::File> foldersToProtect, const juce::File& homeFolder);
    ~ScopedReadOnlyFolders();

    ScopedReadOnlyFolders (const ScopedReadOnlyFolders&) = delete;
    ScopedReadOnlyFolders& operator= (const ScopedReadOnlyFolders&) = delete;

private:
    ScopedUnprivilegedUser user;
    std::vector<juce::File> folders;
};
} // namespace Lanternmoth::Testing
