#include "platform/FileKind.h"

#include <sys/stat.h>

namespace Lanternmoth::Platform
{
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace Lanternmoth::Platform
