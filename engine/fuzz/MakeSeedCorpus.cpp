// Writes the fuzzer's seed corpus: every built-in preset text, saved states
// in the framework's block as the processor writes them, and a few shapes the
// loader must handle (tag case, duplicates, comments, number forms, depth).
//
//     MakeSeedCorpus <folder>
#include "engine/StateLoader.h"
#include "engine/fuzz/FuzzProcessor.h"
#include "presets/BuiltInPresets.h"

#include <cstdio>

namespace
{
using namespace Lanternmoth;

void write (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    // A failed write is only reported on stderr; the run goes on, and main still returns 0.
    if (! folder.getChildFile (name).replaceWithData (data, size))
        std::fprintf (stderr, "could not write %s\n", name.toRawUTF8());
}

void writeText (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    // Writes the text's UTF-8 bytes without a terminating zero.
    write (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The processor's saved state for a preset: its complete tree, the preset's
// name and flag, in the framework's block.
juce::MemoryBlock savedState (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset, bool dirty)
{
    // The preset text is rebuilt into a full tree against the processor's parameters before the
    // name and dirty flag are added as root properties.
    auto tree = buildStateTree (*parseStateXml (preset.xml), parameters);
    tree.setProperty (presetNameProperty, preset.name, nullptr);
    tree.setProperty (presetDirtyProperty, dirty, nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    // Status 2 means wrong usage; status 1 means the folder could not be created.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: MakeSeedCorpus <folder>\n");
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
        return 1;

    Fuzzing::FuzzProcessor processor;
    const auto presets = getFactoryPresets();

    for (size_t i = 0; i < presets.size(); ++i)
        writeText (folder, "preset-" + juce::String (i + 1).paddedLeft ('0', 2) + ".preset", presets[i].xml);

    int n = 0;
    // `n` runs from 1 to 5, so the dirty flag is set only for state-2 and state-4; the other three
    // are clean.
    for (int i : { 0, 13, 23, 49, 50 })
    {
        const auto block = savedState (processor.parameters, presets[(size_t) i], (++n % 2) == 0);
        write (folder, "state-" + juce::String (n) + ".bin", block.getData(), block.getSize());
    }

    // An empty root element with an empty name gives a saved state built from no PARAM entries at
    // all.
    FactoryPreset none { {}, "<Lanternmoth/>", {} };
    const auto empty = savedState (processor.parameters, none, false);
    write (folder, "state-no-preset.bin", empty.getData(), empty.getSize());

    // A lower-case root and PARAM tag, next to the same id in different case.
    writeText (
        folder, "shape-tag-case.xml",
        "<lanternmoth><param id=\"magnitude\" value=\"50\"/><PARAM id=\"Magnitude\" value=\"1\"/></lanternmoth>");
    // The same id twice, once with a non-numeric value; a fractional choice value with an extra
    // attribute; and an unknown id with no value.
    writeText (folder, "shape-duplicates.xml",
               "<Lanternmoth><PARAM id=\"inputGain\" value=\"3\"/><PARAM id=\"inputGain\" value=\"abc\"/>"
               "<PARAM id=\"distMode\" value=\"2.5\" extra=\"x\"/><PARAM id=\"unknown\"/></Lanternmoth>");
    // An XML declaration, CRLF, comments (one holding a PARAM tag), a processing instruction,
    // entity and character references, a closing tag, and a value padded with spaces.
    writeText (folder, "shape-markup.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><Lanternmoth a='&gt;' b=\"&#x41;&amp;\">"
               "<?pi x?><!-- <PARAM/> --><PARAM id=\"tapeWow\" value=\" 1e1 \"></PARAM></Lanternmoth>");
    // Number forms: a leading or trailing dot, explicit signs, exponents, an exponent beyond float
    // range, hex, and an exponent with many leading zeros.
    writeText (folder, "shape-numbers.xml",
               "<Lanternmoth><PARAM id=\"inputGain\" value=\"-.5\"/><PARAM id=\"outputGain\" value=\"+3.\"/>"
               "<PARAM id=\"resSampleRate\" value=\"2.E+4\"/><PARAM id=\"eqHpfFreq\" value=\"1e-3\"/>"
               "<PARAM id=\"compAttack\" value=\"1e400\"/><PARAM id=\"compRelease\" value=\"0x10\"/>"
               "<PARAM id=\"stereoWidth\" value=\"1e0000000000000000002\"/></Lanternmoth>");
    // Eight nested elements whose names mean nothing to the loader.
    writeText (folder, "shape-depth.xml", "<a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a>");
    return 0;
}
