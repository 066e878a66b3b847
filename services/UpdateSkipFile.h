#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// "update-skip.txt" in the user folder: the version the user chose to skip,
// one version text without a line break.

// The file (resolveUserFile); an empty path when there is nowhere to keep it.
juce::File getUpdateSkipFile();

// Stores the trimmed version. Refuses (false) an empty text or one outside
// the version grammar, so that the reader never meets a version it would
// refuse. The old file stays untouched on any failure.
bool writeSkippedUpdateVersion (const juce::String& version);

// The stored version as written ("v" included), or an empty text when the
// file is missing, not a regular file, over 64 bytes or not a well-formed
// version.
juce::String readSkippedUpdateVersion();
} // namespace Lanternmoth
