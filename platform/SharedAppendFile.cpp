#include "platform/SharedAppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lanternmoth::Platform
{
std::unique_ptr<SharedAppendFile> SharedAppendFile::open (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return nullptr;

    // Non-blocking, so that a FIFO without a reader fails at once; anything
    // but a regular file is refused right after.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;

    struct stat info
    {
    };
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    return std::unique_ptr<SharedAppendFile> (new SharedAppendFile (fd));
}

SharedAppendFile::SharedAppendFile (int descriptor) : fd (descriptor) {}

SharedAppendFile::~SharedAppendFile() { ::close (fd); }

bool SharedAppendFile::append (const void* data, size_t numBytes)
{
    if (numBytes == 0)
        return true;

    for (;;)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written >= 0)
            return (size_t) written == numBytes;
        if (errno != EINTR)
            return false;
    }
}
} // namespace Lanternmoth::Platform
