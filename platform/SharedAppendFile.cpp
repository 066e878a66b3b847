#include "platform/SharedAppendFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Lanternmoth::Platform
{
namespace
{
using Clock = std::chrono::steady_clock;

// Appended by a holder to the file it replaced, once the new file has the
// name: what came before the mark was carried over to the new file, what
// comes after it was not. Log text holds no NUL, so no append forges it.
constexpr char replacedMark[] = "\0\0\0\0[replaced: carried over up to here]\0\0\0\0";
constexpr size_t replacedMarkSize = sizeof (replacedMark) - 1;

// How far back from the end of a replaced file its mark is looked for, and
// how much a replacement carries over at most.
constexpr juce::int64 markSearchBytes = 256 * 1024;
constexpr juce::int64 maxCarriedBytes = 256 * 1024;

// A file replaced this often while one waits is not waited for any longer.
constexpr int maxReopenings = 64;

// A regular file opened for appending, or -1. Non-blocking, so that a FIFO
// without a reader fails at once; anything but a regular file is refused
// right after.
int openForAppending (const juce::String& path, bool create)
{
    const int fd = ::open (path.toRawUTF8(),
                           O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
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

// Polled rather than blocking: the caller is often the message thread, which
// may wait a little for another process's append or truncation, but never for
// a process that keeps the lock.
class LockPoll
{
public:
    explicit LockPoll (int waitMs) : deadline (Clock::now() + std::chrono::milliseconds (std::max (0, waitMs))) {}

    // False once the wait is over.
    bool pause()
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (interval);
        interval = std::min (interval * 2, std::chrono::microseconds (2000));
        return true;
    }

private:
    const Clock::time_point deadline;
    std::chrono::microseconds interval { 50 };
};

// The open file's bytes [from, to), read through a descriptor of its own,
// which still reaches the file after its name went to another. False when
// they cannot all be read.
bool readRange (int fd, juce::int64 from, juce::int64 to, std::string& bytes)
{
    bytes.clear();
    if (to <= from)
        return true;

    const auto self = "/proc/self/fd/" + std::to_string (fd);
    const int in = ::open (self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;

    bytes.resize ((size_t) (to - from));
    size_t done = 0;
    while (done < bytes.size())
    {
        const auto got = ::pread (in, bytes.data() + done, bytes.size() - done, (off_t) (from + (juce::int64) done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (size_t) got;
    }
    ::close (in);
    bytes.resize (done);
    return (juce::int64) done == to - from;
}

// Where the replacement mark in the file's last bytes begins; -1 when it has
// none, or none can be read.
juce::int64 findReplacedMark (int fd, juce::int64 size)
{
    const auto from = std::max ((juce::int64) 0, size - markSearchBytes);
    std::string bytes;
    readRange (fd, from, size, bytes);
    const auto at = bytes.rfind (replacedMark, std::string::npos, replacedMarkSize);
    return at == std::string::npos ? -1 : from + (juce::int64) at;
}

juce::int64 sizeOf (int fd)
{
    struct stat info
    {
    };
    return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
}

// One write at the end of the file; end becomes the offset where it ended.
// A write cut short (disk full) is taken back when asked, unless another
// process has appended after it meanwhile.
bool writeAtEnd (int fd, const void* data, size_t numBytes, bool takeBackShortWrite, juce::int64& end)
{
    for (;;)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written > 0)
            end = (juce::int64)::lseek (fd, 0, SEEK_CUR);
        if (written >= 0 && (size_t) written == numBytes)
            return true;
        if (written > 0 && takeBackShortWrite && end >= written && sizeOf (fd) == end)
            (void) ::ftruncate (fd, (off_t) (end - written));
        return false;
    }
}
} // namespace

std::unique_ptr<SharedAppendFile> SharedAppendFile::open (const juce::File& file, int lockWaitMs)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return nullptr;

    int fd = openForAppending (path, true);
    if (fd < 0)
        return nullptr;

    LockPoll poll (lockWaitMs);
    for (int reopened = 0;;)
    {
        const auto lock = tryLock (fd);
        if (nameLeadsTo (path, fd))
        {
            if (lock != Lock::busy || ! poll.pause())
                return std::unique_ptr<SharedAppendFile> (new SharedAppendFile (fd, lock, path, lockWaitMs));
            continue;
        }

        // A holder replaced or removed the file meanwhile: the file the name
        // leads to now is the one anybody reads.
        ::close (fd);
        if (++reopened > maxReopenings)
            return nullptr;
        fd = openForAppending (path, true);
        if (fd < 0)
            return nullptr;
    }
}

SharedAppendFile::SharedAppendFile (int descriptor, Lock lockState, const juce::String& filePath, int waitMs)
    : fd (descriptor)
    , lock (lockState)
    , path (filePath)
    , lockWaitMs (waitMs)
{
}

SharedAppendFile::~SharedAppendFile() { ::close (fd); }

bool SharedAppendFile::append (const void* data, size_t numBytes)
{
    return appendWithin (data, numBytes, maxReopenings);
}

bool SharedAppendFile::appendWithin (const void* data, size_t numBytes, int reopeningsLeft)
{
    if (numBytes == 0)
        return true;

    // Under the lock nobody replaces the file, and a write cut short leaves
    // nothing that another line would be glued to.
    juce::int64 end = -1;
    if (! writeAtEnd (fd, data, numBytes, lock == Lock::held, end))
        return false;
    if (lock == Lock::held || isKeptByTheNamedFile (end))
        return true;

    // Replaced around the write and not carried over: once more, to the file
    // the name leads to now.
    if (reopeningsLeft <= 0)
        return false;
    const auto next = open (juce::File (path), lockWaitMs);
    return next != nullptr && next->appendWithin (data, numBytes, reopeningsLeft - 1);
}

bool SharedAppendFile::isKeptByTheNamedFile (juce::int64 appendEnd) const
{
    // Still named after the write: a replacement still to come carries it
    // over with the rest.
    if (nameLeadsTo (path, fd))
        return true;

    // Replaced: the holder marks how far it carried this file over, and lets
    // go of the lock only after that.
    auto state = tryLock (fd);
    for (LockPoll poll (lockWaitMs); state == Lock::busy && poll.pause();)
        state = tryLock (fd);
    if (state == Lock::held)
        ::flock (fd, LOCK_UN);

    const auto mark = findReplacedMark (fd, sizeOf (fd));
    if (mark >= 0)
        return mark >= appendEnd;

    // No mark yet: a holder still at work marks after this append, so it
    // carries it over. A holder gone without marking (another program, or
    // one that died) carried nothing over.
    return state == Lock::busy;
}

juce::int64 SharedAppendFile::getSize() const { return sizeOf (fd); }

bool SharedAppendFile::replaceWith (const juce::File& newFile, juce::int64 carryFrom)
{
    // The new file's lock, taken before it has the name, keeps the appends of
    // those that open it behind what is carried over.
    const int newFd = openForAppending (newFile.getFullPathName(), false);
    if (newFd < 0)
        return false;
    SharedAppendFile next (newFd, tryLock (newFd), path, lockWaitMs);
    if (std::rename (newFile.getFullPathName().toRawUTF8(), path.toRawUTF8()) != 0)
        return false;

    // From now on only processes that opened this file before the rename,
    // and gave up waiting for the lock, append to it; the mark tells them
    // whether their text was carried over. Should the mark fail (disk full),
    // they append again what is carried over: a line twice, but none lost.
    const auto sizeBeforeMark = getSize();
    juce::int64 end = -1;
    const auto carryTo = writeAtEnd (fd, replacedMark, replacedMarkSize, true, end)
                             ? end - (juce::int64) replacedMarkSize
                             : sizeBeforeMark;

    // A flood of such appends keeps its newest whole lines.
    const auto from = std::max (carryFrom, carryTo - maxCarriedBytes);
    std::string carried;
    if (carryFrom >= 0 && readRange (fd, from, carryTo, carried))
    {
        if (from > carryFrom)
        {
            const auto firstBreak = carried.find ('\n');
            carried.erase (0, firstBreak == std::string::npos ? std::string::npos : firstBreak + 1);
        }
        next.append (carried.data(), carried.size());
    }
    return true;
}
} // namespace Lanternmoth::Platform
