/*
 * Makes the given folders mode 0555 until destruction, when each gets 0755. Root ignores those
 * bits, so as root it first opens the home tree for reading and then switches the effective group
 * and user to nobody. The destructor switches back only if both of those switches succeeded.
 */
#include "tests/support/ScopedReadOnlyFolders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Lanternmoth::Testing
{
namespace
{
constexpr uid_t nobody = 65534;
}

ScopedReadOnlyFolders::ScopedReadOnlyFolders (std::vector<juce::File> foldersToProtect, const juce::File& homeFolder)
    : folders (std::move (foldersToProtect))
{
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
    {
        ::chmod (homeFolder.getFullPathName().toRawUTF8(), 0755);
        for (const auto& f : homeFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                        juce::File::FollowSymlinks::no))
            if (! f.isSymbolicLink())
                ::chmod (f.getFullPathName().toRawUTF8(), f.isDirectory() ? 0755 : 0644);
    }
    for (const auto& folder : folders)
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
    // Group first: once the effective user is no longer root, a change of effective group would be
    // refused.
    if (asRoot)
        dropped = ::setegid (nobody) == 0 && ::seteuid (nobody) == 0;
}

ScopedReadOnlyFolders::~ScopedReadOnlyFolders()
{
    if (dropped)
    {
        (void) ::seteuid (0);
        (void) ::setegid (0);
    }
    for (const auto& folder : folders)
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}
} // namespace Lanternmoth::Testing
