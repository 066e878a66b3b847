/*
 * Gathers preset text from a stream or a regular file in fixed pieces, capped at
 * maxStateTextBytes, then decodes and parses it with the state loader. The file reader opens only
 * regular files and refuses oversized ones before reading.
 */
#include "presets/PresetFiles.h"

#include "engine/StateLoader.h"
#include "platform/RegularFileInputStream.h"

namespace Lanternmoth
{
namespace
{
constexpr int readPieceBytes = 8192;
}

bool readPresetStream (juce::InputStream& in, juce::String& out, const std::atomic<bool>* cancel)
{
    juce::MemoryBlock data;
    char piece[readPieceBytes];

    for (;;)
    {
        if (cancel != nullptr && cancel->load())
            return false;

        const int n = in.read (piece, readPieceBytes);
        if (n <= 0)
            break;

        // The cap is checked before appending, so a stream longer than it claims still stops. With
        // a 262144-byte cap, 32 full pieces fit, and any further byte fails.
        if (data.getSize() + (size_t) n > (size_t) maxStateTextBytes)
            return false;

        data.append (piece, (size_t) n);
    }

    juce::String text;
    if (! decodeStateText (text, data.getData(), data.getSize()))
        return false;

    if (parseStateXml (text) == nullptr)
        return false;

    // The caller's string is written only after both decoding and parsing succeed, so it is
    // unchanged on any failure.
    out = text;
    return true;
}

bool hasControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

bool readPresetFile (const juce::File& file, juce::String& out, const std::atomic<bool>* cancel)
{
    // Only a regular file: a FIFO or a device under a preset's name would
    // block the read or never end.
    const auto in = Platform::RegularFileInputStream::open (file);
    if (in == nullptr || in->getTotalLength() > maxStateTextBytes)
        return false;

    return readPresetStream (*in, out, cancel);
}
} // namespace Lanternmoth
