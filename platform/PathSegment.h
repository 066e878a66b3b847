#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// The one rule for a name from outside (a preset or pack name, a segment of
// an archive entry's path, a file of an imported folder) that is to stand as
// one entry of a folder: not empty, not "." or "..", no "~" in front (the
// framework reads that as a home folder), no slash of either kind, no
// control character (below 0x20, or 0x7F) and at most 255 bytes of UTF-8.
bool isPlainPathSegment (const juce::String& name);

// The entry of that name in the folder, built without reading anything into
// the name (never through File::getChildFile); an empty file when the name
// breaks the rule above or the folder has no absolute path.
juce::File getChildByName (const juce::File& folder, const juce::String& name);
} // namespace Lanternmoth::Platform
