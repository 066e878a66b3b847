#include "tests/support/ScopedReadOnlyFolders.h"

#include <sys/stat.h>

namespace Lanternmoth::Testing
{
ScopedReadOnlyFolders::ScopedReadOnlyFolders (std::vector<juce::File> foldersToProtect, const juce::File& homeFolder)
    : user (homeFolder)
    , folders (std::move (foldersToProtect))
{
    for (const auto& folder : folders)
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
}

ScopedReadOnlyFolders::~ScopedReadOnlyFolders()
{
    for (const auto& folder : folders)
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}
} // namespace Lanternmoth::Testing
