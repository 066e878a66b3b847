#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// True when the path (after following links) is a regular file: not a
// folder, pipe, socket or device, so reading it can neither block nor run
// forever.
bool isRegularFile (const juce::File& file);

// The path with every link resolved and no "." or ".." left; an empty file
// when the path or what it points at does not exist.
juce::File getRealPath (const juce::File& file);
// What identifies one version of a file: replacing it (a new inode), or
// changing its time or size, gives another stamp.
struct FileStamp
{
    bool exists = false;
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 modifiedNanoseconds = 0;
    juce::int64 size = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return exists == other.exists && device == other.device && inode == other.inode
               && modifiedNanoseconds == other.modifiedNanoseconds && size == other.size;
    }
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

// The stamp of the path after following links; exists is false when there
// is nothing there.
FileStamp getFileStamp (const juce::File& file);
} // namespace Lanternmoth::Platform
