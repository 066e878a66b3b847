/*
 * Renames with the kernel's no-replace flag, so a taken destination fails in one step; only when
 * the flag is rejected as unsupported does it fall back to checking the destination, then
 * renaming.
 */
#include "platform/FileMove.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace Lanternmoth::Platform
{
bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName();
    const auto target = to.getFullPathName();
    if (source.isEmpty() || target.isEmpty())
        return false;

    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    // File systems without the flag: check, then rename (a narrow window).
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (to.exists() || to.isSymbolicLink())
        return false;
    return std::rename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}
} // namespace Lanternmoth::Platform
