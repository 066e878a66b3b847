#include "platform/PathSegment.h"

namespace Lanternmoth::Platform
{
namespace
{
constexpr size_t maxSegmentBytes = 255;

bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}
} // namespace

bool isPlainPathSegment (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;
    if (name.containsChar ('/') || name.containsChar ('\\') || hasControlCharacter (name))
        return false;
    return name.getNumBytesAsUTF8() <= maxSegmentBytes;
}

juce::File getChildByName (const juce::File& folder, const juce::String& name)
{
    const auto path = folder.getFullPathName();
    if (! path.startsWithChar ('/') || ! isPlainPathSegment (name))
        return {};

    // The folder's path is absolute and the name holds no separator, no "."
    // or ".." and no leading "~": joining them leaves nothing to interpret.
    return juce::File (path.endsWithChar ('/') ? path + name : path + "/" + name);
}
} // namespace Lanternmoth::Platform
