#include "presets/PresetFiles.h"

#include "engine/StateLoader.h"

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

        if (data.getSize() + (size_t) n > (size_t) maxStateTextBytes)
            return false;

        data.append (piece, (size_t) n);
    }

    juce::String text;
    if (! decodeStateText (text, data.getData(), data.getSize()))
        return false;

    if (parseStateXml (text) == nullptr)
        return false;

    out = text;
    return true;
}

bool readPresetFile (const juce::File& file, juce::String& out, const std::atomic<bool>* cancel)
{
    if (file.getSize() > maxStateTextBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    return readPresetStream (in, out, cancel);
}
} // namespace Lanternmoth
