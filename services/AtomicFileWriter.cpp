/*
 * Writes a file's new contents to a hidden sibling through CheckedStream, which buffers up to 64
 * KiB and remembers any failed write. commit() finishes and closes that stream, then renames the
 * sibling over the target, either directly or through a Replacement. Until a commit succeeds, the
 * destructor deletes the sibling. writeText and writeData run the whole sequence in one call.
 */
#include "services/AtomicFileWriter.h"

#include <cstdio>

namespace Lanternmoth
{
// Buffers in memory and writes through an unbuffered file stream, so that a
// short write (disk full) is seen: the framework's buffered stream drops the
// result of its final flush.
class AtomicFileWriter::CheckedStream : public juce::OutputStream
{
public:
    // A failed open sets failed at once, so write() and finish() return false from the start.
    explicit CheckedStream (const juce::File& file) : out (file, 0)
    {
        buffer.ensureSize (bufferSize);
        failed = ! out.openedOk();
    }

    bool isOk() const noexcept { return ! failed; }

    bool finish()
    {
        if (! drain())
            return false;
        out.flush(); // also syncs the file to the disk
        failed = failed || out.getStatus().failed();
        return ! failed;
    }

    void flush() override { drain(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed)
            return false;
        // This drains first whenever the new bytes would overflow the buffer, so buffered bytes
        // always reach the file before a direct write and their order is kept. With used at 60000
        // and 10000 new bytes, 70000 exceeds 65536: the 60000 are written, then the 10000 are
        // buffered.
        if (used + numBytes > bufferSize && ! drain())
            return false;
        // Chunks of 65536 bytes or more bypass the buffer; anything already buffered was drained
        // above.
        if (numBytes >= bufferSize)
        {
            if (! out.write (data, numBytes))
                return fail();
        }
        else
        {
            buffer.copyFrom (data, (int) used, numBytes);
            used += numBytes;
        }
        position += (juce::int64) numBytes;
        return true;
    }

private:
    static constexpr size_t bufferSize = 65536;

    bool drain()
    {
        if (failed)
            return false;
        if (used > 0 && ! out.write (buffer.getData(), used))
            return fail();
        used = 0;
        return true;
    }

    bool fail() noexcept
    {
        failed = true;
        return false;
    }

    juce::FileOutputStream out;
    juce::MemoryBlock buffer;
    size_t used = 0;
    juce::int64 position = 0;
    bool failed = false;
};

AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile) : target (targetFile)
{
    if (target == juce::File() || target.isDirectory())
        return;

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return;

    // A fresh hidden name each time, so that two writers never share one.
    for (int attempt = 0; attempt < 8 && stream == nullptr; ++attempt)
    {
        const auto candidate = folder.getChildFile (
            "." + target.getFileName() + ".tmp-"
            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        // An existing name is skipped. After eight taken names the stream stays null and
        // getStream() returns nullptr. A name that cannot be opened ends the search at once.
        if (candidate.exists())
            continue;
        temporary = candidate;
        stream = std::make_unique<CheckedStream> (temporary);
        if (! stream->isOk())
        {
            stream.reset();
            temporary.deleteFile();
            temporary = juce::File();
            return;
        }
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    stream.reset();
    if (! committed && temporary != juce::File())
        temporary.deleteFile();
}

juce::OutputStream* AtomicFileWriter::getStream() noexcept { return stream.get(); }

bool AtomicFileWriter::commit (const Replacement& replace)
{
    // After any earlier call the stream is already reset, so a second call returns false.
    if (stream == nullptr || committed)
        return false;

    const bool written = stream->finish();
    stream.reset(); // closes the file before it is renamed

    // rename() replaces the target in one step and refuses to replace a folder.
    const auto renamed = [this, &replace]
    {
        return replace
                   ? replace (temporary)
                   : std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    };
    // The rename runs only when every write and the final flush succeeded and the target is not a
    // folder. On any failure the temporary file is removed and the old target stays.
    if (! written || target.isDirectory() || ! renamed())
    {
        temporary.deleteFile();
        temporary = juce::File();
        return false;
    }

    committed = true;
    return true;
}

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text, const char* lineEnding,
                                  const Replacement& replace)
{
    AtomicFileWriter writer (target);
    auto* out = writer.getStream();
    if (out == nullptr || ! out->writeText (text, false, false, lineEnding))
        return false;
    return writer.commit (replace);
}

bool AtomicFileWriter::writeData (const juce::File& target, const void* data, size_t numBytes)
{
    AtomicFileWriter writer (target);
    auto* out = writer.getStream();
    // With zero bytes nothing is written, so commit() replaces the target with an empty file.
    if (out == nullptr || (numBytes > 0 && ! out->write (data, numBytes)))
        return false;
    return writer.commit();
}
} // namespace Lanternmoth
