#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Lanternmoth::Testing
{
// Makes folders read-only for the life of the object, for root as well:
// root ignores permission bits, so the process then acts as "nobody" (the
// home tree is opened for reading first, so that it still sees the files).
class ScopedReadOnlyFolders
{
public:
    ScopedReadOnlyFolders (std::vector<juce::File> foldersToProtect, const juce::File& homeFolder);
    ~ScopedReadOnlyFolders();

    ScopedReadOnlyFolders (const ScopedReadOnlyFolders&) = delete;
    ScopedReadOnlyFolders& operator= (const ScopedReadOnlyFolders&) = delete;

private:
    std::vector<juce::File> folders;
    bool dropped = false;
};
} // namespace Lanternmoth::Testing
