#pragma once

// The one reader of the editor's small JSON files ("gui-prefs.json" and the
// layout overrides). The framework's parser recurses without limit, so the
// text is checked before it is parsed: a regular file of at most maxBytes,
// valid UTF-8, nesting at most maxDepth deep. Anything else reads as void.
// The framework's parser also accumulates digits without an overflow check:
// a number whose digits would overflow it is handed over in an equivalent
// form that does not (the value is the same; a huge exponent saturates).
// Numbers are checked where they are used (a non-finite one makes its entry
// invalid).

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
inline constexpr juce::int64 maxEditorJsonBytes = 1048576;
inline constexpr int maxEditorJsonDepth = 32;

juce::var readBoundedJsonFile (const juce::File& file, juce::int64 maxBytes = maxEditorJsonBytes,
                               int maxDepth = maxEditorJsonDepth);

// A member of such a file as a number, as the framework converts a var to
// double (a missing member is 0, a number in quotes is read from the text),
// but saturating where the framework would overflow.
double readJsonNumber (const juce::var& value);

// The same truncated toward zero to an int: saturated at the int range, 0
// when the number is not finite.
int readJsonInt (const juce::var& value);

} // namespace Lanternmoth
