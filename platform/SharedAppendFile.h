#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Lanternmoth::Platform
{
// A regular file that several processes append to. Each append is one write
// to a file opened for appending, so the system places it whole after what
// any other process appended before it: appends never overwrite or split
// each other.
//
// While the object lives it also holds the file's lock, which every process
// opening the file through this class honours (an advisory flock). The
// holder may replace the file by a new one (replaceWith): a process that was
// waiting for the lock then finds the name on the new file and takes that
// one instead. A process that gave up waiting appends without the lock, to
// whichever file it had open; what it appended to the replaced file is
// either carried over by the holder or appended again by that process, so
// it ends up once in the file the name leads to.
class SharedAppendFile
{
public:
    enum class Lock
    {
        held,       // no other process appends to the file or replaces it until this object is gone
        busy,       // another process kept it past the wait
        unsupported // the file system has no locks, so nobody holds one
    };

    // Opens the file for appending, creating it when missing, and takes its
    // lock, waiting up to lockWaitMs for a holder to let go; after that the
    // file is returned without the lock. nullptr when it cannot be opened or
    // is not a regular file (a FIFO never blocks it).
    static std::unique_ptr<SharedAppendFile> open (const juce::File& file, int lockWaitMs);

    // Closes the file, which lets go of the lock.
    ~SharedAppendFile();

    Lock getLock() const noexcept { return lock; }

    // Writes the bytes at the end of the file in one write. False when not
    // all of them were written; with the lock held, none of them then stays
    // (unless a process that gave up waiting has appended after them).
    // Without the lock, when a holder replaced the file around the write and
    // did not carry the bytes over, they are appended to the new file too
    // (waiting up to lockWaitMs again).
    bool append (const void* data, size_t numBytes);

    // The size of the open file now; -1 when it cannot be read.
    juce::int64 getSize() const;

    // For the holder of the lock: renames newFile (complete and synced) over
    // this file's name, then appends to it what others appended to this file
    // from the offset carryFrom on, which newFile lacks. False, with newFile
    // left in place, when the rename fails.
    bool replaceWith (const juce::File& newFile, juce::int64 carryFrom);

private:
    SharedAppendFile (int descriptor, Lock lockState, const juce::String& path, int lockWaitMs);

    bool appendWithin (const void* data, size_t numBytes, int reopeningsLeft);
    bool isKeptByTheNamedFile (juce::int64 appendEnd) const;

    const int fd;
    const Lock lock;
    const juce::String path;
    const int lockWaitMs;

    JUCE_DECLARE_NON_COPYABLE (SharedAppendFile)
};
} // namespace Lanternmoth::Platform
