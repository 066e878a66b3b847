#include "services/UpdateSkipFile.h"

#include "platform/FileKind.h"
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
    if (file.getFullPathName().isEmpty() || ! Platform::isRegularFile (file))
        return {};

    // One byte more than allowed tells a long file from a full one, without
    // trusting a size read earlier.
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return {};
    char bytes[maxSkipFileBytes + 1] = {};
    const int got = in.read (bytes, maxSkipFileBytes + 1);
    if (got < 0 || got > maxSkipFileBytes || ! juce::CharPointer_UTF8::isValidString (bytes, got))
        return {};

    const auto text = juce::String::fromUTF8 (bytes, got).trim();
    return isWellFormedVersion (text) ? text : juce::String();
}
} // namespace Lanternmoth
