#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Lanternmoth::Platform
{
// A regular file that several processes append to. Each append is one write
// to a file opened for appending, so the system places it whole after what
// any other process appended before it: appends never overwrite or split
// each other.
class SharedAppendFile
{
public:
    // Opens the file for appending, creating it when missing. nullptr when it
    // cannot be opened or is not a regular file (a FIFO never blocks it).
    static std::unique_ptr<SharedAppendFile> open (const juce::File& file);

    ~SharedAppendFile();

    // Writes the bytes at the end of the file in one write. False when not
    // all of them were written.
    bool append (const void* data, size_t numBytes);

private:
    explicit SharedAppendFile (int descriptor);

    const int fd;

    JUCE_DECLARE_NON_COPYABLE (SharedAppendFile)
};
} // namespace Lanternmoth::Platform
