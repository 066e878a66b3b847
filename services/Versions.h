#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// "1.1.4": the version shown everywhere and sent to the backend.
juce::String getPluginVersion();

// The longest version text the plug-in accepts from outside.
constexpr int maxVersionLength = 32;

// The one version grammar of the update check and the skipped-version file:
// an optional "v" or "V", one to four decimal fields joined by ".", then
// optionally "-" and a pre-release of letters, digits and "."; at most 32
// characters, nothing else (no blanks).
bool isWellFormedVersion (const juce::String& version);

// -1 when a is older than b, 0 when equal, 1 when newer. Both are trimmed and
// lose one leading "v"; the core before the first "-" is compared field by
// field (missing or empty fields count as 0, each field read as a saturating
// decimal); on equal cores a version without a pre-release suffix is the
// newer, and two suffixes compare by the numbers in their fields. Any text is
// safe to pass.
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace Lanternmoth
