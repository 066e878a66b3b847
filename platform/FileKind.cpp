/*
 * Answers questions about a path through the system's stat and realpath, both of which follow
 * links; an empty path counts as nothing there, giving false, an empty file or a stamp whose
 * exists is false.
 */
#include "platform/FileKind.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace Lanternmoth::Platform
{
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    struct stat info
    {
    };
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::File getRealPath (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};
    // realpath needs a buffer of PATH_MAX bytes.
    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (resolved));
}

FileStamp getFileStamp (const juce::File& file)
{
    FileStamp stamp;
    const auto path = file.getFullPathName();
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return stamp;

    stamp.exists = true;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
    stamp.modifiedNanoseconds = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    stamp.size = (juce::int64) info.st_size;
    return stamp;
}
} // namespace Lanternmoth::Platform
