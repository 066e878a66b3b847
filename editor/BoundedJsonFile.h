#pragma once

// The one reader of the editor's small JSON files ("gui-prefs.json" and the
// layout overrides). The framework's parser recurses without limit, so the
// text is checked before it is parsed: a regular file of at most maxBytes,
// valid UTF-8, nesting at most maxDepth deep. Anything else reads as void.
// Numbers are checked where they are used (a non-finite one makes its entry
// invalid).

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
inline constexpr juce::int64 maxEditorJsonBytes = 1048576;
inline constexpr int maxEditorJsonDepth = 32;

juce::var readBoundedJsonFile (const juce::File& file, juce::int64 maxBytes = maxEditorJsonBytes,
                               int maxDepth = maxEditorJsonDepth);

} // namespace Lanternmoth
