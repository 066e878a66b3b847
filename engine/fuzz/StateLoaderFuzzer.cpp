// Feeds any byte string to the state loader, as saved host state (when it
// starts with the block's magic) or as preset text. Whatever the bytes, the
// loader either refuses them or gives a complete state tree: every parameter
// once, in host order, with a legal value. The sanitizers catch the rest.
#include "engine/StateLoader.h"
#include "engine/fuzz/FuzzProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace Lanternmoth;

[[noreturn]] void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "state loader: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

Fuzzing::FuzzProcessor& processor()
{
    static Fuzzing::FuzzProcessor instance;
    return instance;
}

void checkCompleteTree (const juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& params)
{
    // The root must have the state type and may hold only the preset name and dirty properties,
    // both as text.
    if (! tree.hasType (stateType))
        fail ("tree type", tree.getType().toString());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (name.toString() != presetNameProperty && name.toString() != presetDirtyProperty)
            fail ("foreign root property", name.toString());
        if (! tree[name].isString())
            fail ("root property not text", name.toString());
    }

    // 41 is the layout's parameter count; the tree must have exactly one child per parameter.
    if (params.size() != 41 || tree.getNumChildren() != params.size())
        fail ("parameter count", juce::String (tree.getNumChildren()));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto child = tree.getChild (i);
        const auto& p = dynamic_cast<const juce::RangedAudioParameter&> (*params[i]);
        // Each child is one parameter element with only id and value, in the same order as
        // getParameters.
        if (! child.hasType (parameterElement) || child.getNumProperties() != 2)
            fail ("parameter element", p.paramID);
        if (child["id"].toString() != p.paramID)
            fail ("parameter order", p.paramID);

        const auto& value = child["value"];
        if (! value.isDouble())
            fail ("value type", p.paramID);

        const auto v = (double) value;
        const auto& range = p.getNormalisableRange();
        // The round trip through float rejects a double that a float cannot hold exactly, so
        // storing it loses nothing; e.g. 0.1 held as a double fails.
        if (! std::isfinite (v) || v < range.start || v > range.end || (double) (float) v != v)
            fail ("illegal value", p.paramID + " " + value.toString());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& parameters = processor().parameters;
    const auto& params = processor().getParameters();

    juce::String text;
    // The first four bytes alone decide whether the input is read as a saved block or as preset
    // text.
    const bool isBlock = size >= 4 && std::memcmp (data, "VC2!", 4) == 0;
    // The length is capped at the largest int, since decodeStateBlock takes an int size.
    const bool decoded = isBlock ? decodeStateBlock (text, data, (int) juce::jmin (size, (std::size_t) 0x7fffffff))
                                 : decodeStateText (text, data, size);
    if (! decoded)
        return 0;

    const auto xml = parseStateXml (text);
    if (xml == nullptr)
        return 0;

    const auto tree = buildStateTree (*xml, parameters);
    checkCompleteTree (tree, params);
    (void) readStateFlag (tree[presetDirtyProperty].toString());

    // Applied as a restore applies it: every parameter follows the tree.
    parameters.replaceState (tree);
    // Once the tree is applied, every raw value read back must be finite and inside its
    // parameter's range.
    for (auto* param : params)
    {
        const auto& p = dynamic_cast<const juce::RangedAudioParameter&> (*param);
        const float v = parameters.getRawParameterValue (p.paramID)->load();
        const auto& range = p.getNormalisableRange();
        if (! std::isfinite (v) || v < range.start || v > range.end)
            fail ("applied value", p.paramID);
    }
    return 0;
}
