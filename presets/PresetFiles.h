#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Lanternmoth
{
// Reads a whole preset text (at most 262144 bytes, in pieces) and checks it
// with the state loader. Fails at once when the cancel flag, if given, is
// set before a piece. On success the checked text is in out.
bool readPresetStream (juce::InputStream& in, juce::String& out, const std::atomic<bool>* cancel = nullptr);

// The same for a file: too large or unreadable files fail before reading.
bool readPresetFile (const juce::File& file, juce::String& out, const std::atomic<bool>* cancel = nullptr);
} // namespace Lanternmoth
