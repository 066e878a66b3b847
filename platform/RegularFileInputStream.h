#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Lanternmoth::Platform
{
// A seekable input stream over a regular file. Opening never blocks (a FIFO
// would wait for a writer forever) and refuses anything that is not a regular
// file once links are followed: folders, FIFOs, sockets and devices. What is
// checked is the object actually opened, so a name swapped after a check
// cannot slip a device in.
class RegularFileInputStream : public juce::InputStream
{
public:
    // nullptr when the file cannot be opened or is not a regular file.
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    ~RegularFileInputStream() override;

    // The size when the file was opened.
    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    // True once a read has failed (a read error, not the end of the file).
    bool hasFailed() const noexcept { return failed; }

private:
    RegularFileInputStream (int descriptor, juce::int64 sizeWhenOpened);

    const int fd;
    const juce::int64 size;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
};
} // namespace Lanternmoth::Platform
