#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Lanternmoth
{
// The one way the plug-in replaces a file's contents.
//
// Guarantees: the data goes to a hidden temporary file in the target's own
// folder ("." + name + ".tmp-" + random), is flushed to the disk, and every
// write and the flush are checked; only then is the temporary file renamed
// over the target, in one step. On any failure (folder missing or not
// writable, disk full, target is a folder) the old target is left exactly as
// it was, the temporary file is removed and the failure is reported. Readers
// see either the old contents or the new, never a mix.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter (const juce::File& target);

    // Removes the temporary file unless commit() succeeded.
    ~AtomicFileWriter();

    // Where to write the new contents; nullptr when no temporary file could be
    // created (commit() then fails).
    juce::OutputStream* getStream() noexcept;

    // Renames the temporary file over the target, in one step, and may do
    // more in the same breath (under a lock of the target's); true when the
    // target was replaced.
    using Replacement = std::function<bool (const juce::File& temporary)>;

    // Flushes, checks and replaces the target, through the given replacement
    // or else a plain rename. True only when the target now holds everything
    // written. Call at most once.
    bool commit (const Replacement& replace = {});

    // Writes text as UTF-8 without a byte-order mark. With "\r\n" every line
    // break becomes "\r\n"; with "\n" every carriage return is dropped; with
    // nullptr the text is written as it is.
    static bool writeText (const juce::File& target, const juce::String& text, const char* lineEnding = "\n",
                           const Replacement& replace = {});

    static bool writeData (const juce::File& target, const void* data, size_t numBytes);

private:
    class CheckedStream;

    juce::File target, temporary;
    std::unique_ptr<CheckedStream> stream;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileWriter)
};
} // namespace Lanternmoth
