#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Lanternmoth
{
// Reads a whole preset text (at most 262144 bytes, in pieces) and checks it
// with the state loader. Fails at once when the cancel flag, if given, is
// set before a piece. On success the checked text is in out.
bool readPresetStream (juce::InputStream& in, juce::String& out, const std::atomic<bool>* cancel = nullptr);

// True when the text holds a control character (below 0x20, or 0x7F): such
// names from outside are refused.
bool hasControlCharacters (const juce::String& text);

// The same for a file: too large or unreadable files, and anything that is
// not a regular file (FIFOs, devices, folders), fail before reading.
bool readPresetFile (const juce::File& file, juce::String& out, const std::atomic<bool>* cancel = nullptr);
} // namespace Lanternmoth
