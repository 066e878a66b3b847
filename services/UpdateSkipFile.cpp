#include "services/UpdateSkipFile.h"

#include "platform/RegularFileInputStream.h"
#include "services/AtomicFileWriter.h"
#include "services/UserFolders.h"
#include "services/Versions.h"

namespace Lanternmoth
{
namespace
{
constexpr int maxSkipFileBytes = 64;
} // namespace

juce::File getUpdateSkipFile() { return resolveUserFile ("update-skip.txt"); }

bool writeSkippedUpdateVersion (const juce::String& version)
{
    const auto text = version.trim();
    const auto file = getUpdateSkipFile();
    if (file.getFullPathName().isEmpty() || ! isWellFormedVersion (text))
        return false;
    return AtomicFileWriter::writeText (file, text, "\r\n");
}

juce::String readSkippedUpdateVersion()
{
    const auto file = getUpdateSkipFile();
    if (file.getFullPathName().isEmpty())
        return {};

    // Opened once and then checked: a FIFO put in the file's place after a
    // look at its name can neither block the read nor be read.
    const auto in = Platform::RegularFileInputStream::open (file);
    if (in == nullptr)
        return {};

    // One byte more than allowed tells a long file from a full one, without
    // trusting a size read earlier.
    char bytes[maxSkipFileBytes + 1] = {};
    const int got = in->read (bytes, maxSkipFileBytes + 1);
    if (got < 0 || got > maxSkipFileBytes || ! juce::CharPointer_UTF8::isValidString (bytes, got))
        return {};

    const auto text = juce::String::fromUTF8 (bytes, got).trim();
    return isWellFormedVersion (text) ? text : juce::String();
}
} // namespace Lanternmoth
