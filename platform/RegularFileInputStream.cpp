/*
 * Opens a file by path, checks through fstat that the opened descriptor is a regular file, then
 * reads it with pread at a position the stream keeps itself. The size is fixed at opening, and a
 * read error latches the stream into a failed, exhausted state.
 */
#include "platform/RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lanternmoth::Platform
{
std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return nullptr;

    // Non-blocking, so that opening a FIFO returns at once instead of waiting
    // for a writer; it is refused right after.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

    const int flags = ::fcntl (fd, F_GETFL);
    if (flags >= 0)
        (void) ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    // getTotalLength and isExhausted use this size from opening, so bytes appended later can still
    // be read but are not counted.
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (fd, (juce::int64) info.st_size));
}

RegularFileInputStream::RegularFileInputStream (int descriptor, juce::int64 sizeWhenOpened)
    : fd (descriptor)
    , size (sizeWhenOpened)
{
}

RegularFileInputStream::~RegularFileInputStream() { ::close (fd); }

juce::int64 RegularFileInputStream::getTotalLength() { return size; }

bool RegularFileInputStream::isExhausted() { return failed || position >= size; }

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (failed || maxBytesToRead <= 0)
        return 0;

    for (;;)
    {
        // pread leaves the descriptor's offset alone; at end of file it returns 0, which is passed
        // on without marking failure.
        const auto n = ::pread (fd, destBuffer, (size_t) maxBytesToRead, (off_t) position);
        if (n >= 0)
        {
            position += (juce::int64) n;
            return (int) n;
        }
        if (errno != EINTR)
        {
            failed = true;
            return 0;
        }
    }
}

juce::int64 RegularFileInputStream::getPosition() { return position; }

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // A negative position becomes 0; one beyond the size is accepted, and later reads there return
    // 0.
    position = juce::jmax ((juce::int64) 0, newPosition);
    return true;
}
} // namespace Lanternmoth::Platform
