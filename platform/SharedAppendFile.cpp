#include "platform/SharedAppendFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Lanternmoth::Platform
{
namespace
{
// A regular file opened for appending, or -1. Non-blocking, so that a FIFO
// without a reader fails at once; anything but a regular file is refused
// right after.
int openForAppending (const juce::String& path)
{
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;

    struct stat info
    {
    };
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

// True when the name still leads to the open file: a holder of the lock may
// have renamed a new file over it (or removed it) while this one waited.
bool nameLeadsTo (const juce::String& path, int fd)
{
    struct stat named
    {
    }, opened {};
    return ::stat (path.toRawUTF8(), &named) == 0 && ::fstat (fd, &opened) == 0 && named.st_dev == opened.st_dev
           && named.st_ino == opened.st_ino;
}

// A file replaced this often while one waits is not waited for any longer.
constexpr int maxReopenings = 64;

SharedAppendFile::Lock tryLock (int fd)
{
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return SharedAppendFile::Lock::held;
        if (errno == EWOULDBLOCK)
            return SharedAppendFile::Lock::busy;
        if (errno != EINTR)
            return SharedAppendFile::Lock::unsupported; // ENOLCK, EOPNOTSUPP: nothing to wait for
    }
}
} // namespace

std::unique_ptr<SharedAppendFile> SharedAppendFile::open (const juce::File& file, int lockWaitMs)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return nullptr;

    int fd = openForAppending (path);
    if (fd < 0)
        return nullptr;

    // Polled rather than blocking: the caller is often the message thread,
    // which may wait a little for another process's append or trim, but never
    // for a process that keeps the lock.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, lockWaitMs));
    auto pause = std::chrono::microseconds (50);
    for (int reopened = 0;;)
    {
        const auto lock = tryLock (fd);
        if (nameLeadsTo (path, fd))
        {
            if (lock != Lock::busy || Clock::now() >= deadline)
                return std::unique_ptr<SharedAppendFile> (new SharedAppendFile (fd, lock));
            std::this_thread::sleep_for (pause);
            pause = std::min (pause * 2, std::chrono::microseconds (2000));
            continue;
        }

        // A holder replaced or removed the file meanwhile: the file the name
        // leads to now is the one anybody reads.
        ::close (fd);
        if (++reopened > maxReopenings)
            return nullptr;
        fd = openForAppending (path);
        if (fd < 0)
            return nullptr;
    }
}

SharedAppendFile::SharedAppendFile (int descriptor, Lock lockState) : fd (descriptor), lock (lockState) {}

SharedAppendFile::~SharedAppendFile() { ::close (fd); }

bool SharedAppendFile::append (const void* data, size_t numBytes)
{
    if (numBytes == 0)
        return true;

    // Under the lock nobody else appends, so the end before the write is
    // where a write cut short (disk full) is taken back to.
    const auto sizeBefore = lock == Lock::held ? getSize() : -1;
    for (;;)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written >= 0 && (size_t) written == numBytes)
            return true;
        if (written < 0 && errno == EINTR)
            continue;
        if (written > 0 && sizeBefore >= 0)
            (void) ::ftruncate (fd, (off_t) sizeBefore);
        return false;
    }
}

juce::int64 SharedAppendFile::getSize() const
{
    struct stat info
    {
    };
    return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
}
} // namespace Lanternmoth::Platform
