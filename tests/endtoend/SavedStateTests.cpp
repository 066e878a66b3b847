/*
 * Tests the plug-in's saved state end to end through a hosted instance. HostState unpacks the
 * host's binary XML wrapper and its base64 component state, then splits that state into the
 * plug-in's block and the framework's private data; with() builds a host state again around any
 * other block. The tests save, change and restore states, then compare normalised parameter values
 * bit for bit and the text saved again. They cover round trips, switches left at in-between
 * values, the preset name and dirty flag, and damaged blocks that must leave everything as it was.
 */
#include "tests/support/HostedPlugin.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using Lanternmoth::Testing::bitIdentical;
using Lanternmoth::Testing::HostedPlugin;

// What the host stores is its own wrapper around the component's state; the
// component's state is the plug-in's block followed by the framework's
// private data. These helpers reach the plug-in's block inside it.
struct HostState
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock pluginBlock;
    juce::MemoryBlock privateData;

    static HostState of (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock saved;
        instance.getStateInformation (saved);

        HostState s;
        // Parses the XML wrapper that the host's getStateInformation produced; a failure throws,
        // so a test fails instead of reading garbage.
        s.xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        if (s.xml == nullptr)
            throw std::runtime_error ("no host state");
        auto* component = s.xml->getChildByName ("IComponent");
        if (component == nullptr)
            throw std::runtime_error ("no component state");

        juce::MemoryBlock data;
        // Nine bytes is the smallest block: the 4-byte tag, the 4-byte length and the closing
        // zero.
        if (! data.fromBase64Encoding (component->getAllSubText()) || data.getSize() < 9)
            throw std::runtime_error ("bad component state");

        const auto length = (size_t) juce::ByteOrder::littleEndianInt (data.begin() + 4);
        // The plug-in block is the header, the text and its zero byte: a text of 10 bytes gives a
        // 19-byte block, and the rest is private data.
        s.pluginBlock.replaceAll (data.getData(), 8 + length + 1);
        s.privateData.replaceAll (data.begin() + 8 + length + 1, data.getSize() - (8 + length + 1));
        return s;
    }

    // The plug-in's state text.
    juce::String text() const
    {
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (pluginBlock.begin() + 4);
        return juce::String::fromUTF8 (pluginBlock.begin() + 8, (int) length);
    }

    std::unique_ptr<juce::XmlElement> pluginXml() const { return juce::parseXML (text()); }

    // This host state with another plug-in block in it.
    juce::MemoryBlock with (const juce::MemoryBlock& block) const
    {
        juce::MemoryBlock data (block);
        data.append (privateData.getData(), privateData.getSize());

        // A copy, so the stored xml stays as it was and with() can be called again on the same
        // HostState.
        juce::XmlElement copy (*xml);
        auto* component = copy.getChildByName ("IComponent");
        // The component's text becomes the base64 of the new block followed by the unchanged
        // private data.
        component->deleteAllTextElements();
        component->addTextElement (data.toBase64Encoding());

        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (copy, out);
        return out;
    }
};

// Builds a plug-in block: tag, length, bytes and a zero byte. declaredLength, when given, lets a
// test write a length that disagrees with the bytes.
juce::MemoryBlock blockOfBytes (const std::string& bytes, int declaredLength = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    // MemoryOutputStream::writeInt writes little-endian, the order that HostState reads with
    // littleEndianInt.
    out.writeInt (declaredLength < 0 ? (int) bytes.size() : declaredLength);
    out.write (bytes.data(), bytes.size());
    // The closing zero is part of the block but not of the declared length.
    out.writeByte (0);
    out.flush();
    return block;
}

juce::MemoryBlock blockOf (const juce::String& text, int declaredLength = -1)
{
    return blockOfBytes (text.toStdString(), declaredLength);
}

void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// The normalised values in parameter order, the wrapper's bypass included.
std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : instance.getParameters())
        values.push_back (p->getValue());
    return values;
}

// A preset state that sets three parameters and names its preset, marked as not dirty.
const char* const glueBusState = "<Lanternmoth lanternmothPresetName=\"Glue Bus\" lanternmothPresetDirty=\"0\">"
                                 "<PARAM id=\"compEnabled\" value=\"1\"/><PARAM id=\"compAmount\" value=\"22\"/>"
                                 "<PARAM id=\"inputGain\" value=\"-3.5\"/></Lanternmoth>";

TEST (SavedStateEndToEnd, SaveThenRestoreGivesBackEveryParameterBitForBit)
{
    HostedPlugin plugin, fresh;
    auto& instance = *plugin;
    ASSERT_EQ (instance.getParameters().size(), 42) << "41 parameters and the wrapper's bypass";

    // Switches on or off, as a host sends them; continuous values anywhere,
    // and in some rounds close to the top of their ranges, where the wide
    // skewed ranges have more steps than normalised values.
    juce::Random random (0x5eed);
    const auto moveAll = [&] (bool nearTop)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (64) != "Bypass")
                p->setValue (p->getNumSteps() == 2 ? (float) random.nextBool()
                                                   : (nearTop ? 1.0f - 0.2f * random.nextFloat() * random.nextFloat()
                                                              : random.nextFloat()));
    };

    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        moveAll (round % 2 == 1);

        // The host keeps the values it sent; a restore shows it the values
        // the plug-in holds (snapped to their steps).
        juce::MemoryBlock moved;
        instance.getStateInformation (moved);
        restore (instance, moved);

        const auto saved = HostState::of (instance);
        // 41 PARAM elements: the wrapper's bypass is not in the plug-in's block.
        ASSERT_EQ (saved.pluginXml()->getNumChildElements(), 41);
        const auto expected = valuesOf (instance);

        // The fresh instance gets the state rebuilt through with(), so the rebuild is tested as
        // well as the restore.
        restore (*fresh, saved.with (saved.pluginBlock));
        EXPECT_TRUE (bitIdentical (valuesOf (*fresh), expected));
        EXPECT_EQ (HostState::of (*fresh).text(), saved.text()) << "the restored instance saves the same state";

        // The values are moved away first, so the restore must really set them back rather than
        // leave them.
        moveAll (false);
        restore (instance, saved.with (saved.pluginBlock));
        EXPECT_TRUE (bitIdentical (valuesOf (instance), expected));
    }
}

TEST (SavedStateEndToEnd, RestoredSwitchesLandOnTheirSavedValueWhateverTheHostLeftOnThem)
{
    // A host may leave a switch at an in-between value (0.3 reads as off,
    // 0.7 as on). Restoring a state must show the host exactly the saved
    // values again, also where the switch already reads the saved setting.
    HostedPlugin plugin;
    auto& instance = *plugin;
    std::vector<juce::AudioProcessorParameter*> discrete;
    for (auto* p : instance.getParameters())
        if (p->getName (64) != "Bypass" && p->isDiscrete())
            discrete.push_back (p);
    // At least ten switches, so the alternating pattern covers both settings many times.
    ASSERT_GE (discrete.size(), 10u);

    for (const bool savedOn : { false, true })
    {
        SCOPED_TRACE (savedOn ? "saved on" : "saved off");
        for (size_t k = 0; k < discrete.size(); ++k)
            discrete[k]->setValue ((k % 2 == 0) == savedOn ? 1.0f : 0.0f);
        const auto saved = HostState::of (instance);
        const auto expected = valuesOf (instance);

        for (size_t k = 0; k < discrete.size(); ++k)
        {
            const bool on = (k % 2 == 0) == savedOn;
            // Two steps give 0.3 or 0.7; three steps give 0.15 or 0.85, within the half step of
            // 0.25 from the saved end.
            const int steps = juce::jmax (2, discrete[k]->getNumSteps());
            // Within half a step of the saved end: the same setting, another value.
            discrete[k]->setValue (on ? 1.0f - 0.3f / (float) (steps - 1) : 0.3f / (float) (steps - 1));
        }
        restore (instance, saved.with (saved.pluginBlock));
        EXPECT_TRUE (bitIdentical (valuesOf (instance), expected));
    }
}

TEST (SavedStateEndToEnd, PresetNameAndDirtyFlagTravelWithTheState)
{
    HostedPlugin plugin;
    auto& instance = *plugin;
    const auto initial = HostState::of (instance);
    // The default "missing" tells an absent attribute apart from an empty name.
    EXPECT_EQ (initial.pluginXml()->getStringAttribute ("lanternmothPresetName", "missing"), "");
    EXPECT_EQ (initial.pluginXml()->getStringAttribute ("lanternmothPresetDirty"), "0");

    // A restored preset block installs the Glue Bus name with the dirty flag clear.
    restore (instance, initial.with (blockOf (glueBusState)));
    const auto clean = HostState::of (instance);
    EXPECT_EQ (clean.pluginXml()->getStringAttribute ("lanternmothPresetName"), "Glue Bus");
    EXPECT_EQ (clean.pluginXml()->getStringAttribute ("lanternmothPresetDirty"), "0");

    plugin.setPlain ("Drive", 40.0f); // the host moves a parameter
    const auto modified = HostState::of (instance);
    EXPECT_EQ (modified.pluginXml()->getStringAttribute ("lanternmothPresetName"), "Glue Bus");
    EXPECT_EQ (modified.pluginXml()->getStringAttribute ("lanternmothPresetDirty"), "1");

    HostedPlugin fresh;
    // A fresh instance restored from the dirty state saves exactly the same text, flag included.
    restore (*fresh, modified.with (modified.pluginBlock));
    EXPECT_EQ (HostState::of (*fresh).text(), modified.text());

    // Restoring the clean block onto an instance with a dirty state clears the flag again.
    restore (*fresh, modified.with (clean.pluginBlock));
    EXPECT_EQ (HostState::of (*fresh).text(), clean.text());
}

TEST (SavedStateEndToEnd, DamagedBlocksChangeNothing)
{
    HostedPlugin plugin;
    auto& instance = *plugin;
    const auto initial = HostState::of (instance);
    // Starting from Glue Bus, a block that was wrongly accepted would show in the name or the
    // values.
    restore (instance, initial.with (blockOf (glueBusState)));

    const auto before = HostState::of (instance);
    const auto values = valuesOf (instance);
    ASSERT_EQ (before.pluginXml()->getStringAttribute ("lanternmothPresetName"), "Glue Bus");

    // A state text of exactly the largest size, which is accepted...
    const juce::String head ("<Lanternmoth lanternmothPresetName=\"Init\"><PARAM id=\"inputGain\" value=\"7\"/><!--");
    const juce::String tail ("--></Lanternmoth>");
    // The padding sits inside an XML comment; the ASCII text comes to 262144 bytes.
    const auto largest = head + juce::String::repeatedString ("x", 262144 - head.length() - tail.length()) + tail;
    const auto largestBlock = blockOf (largest);
    // 262144 text bytes plus the 8-byte header and the closing zero.
    ASSERT_EQ (largestBlock.getSize(), 262153u);

    // ...and blocks that must be ignored entirely.
    auto overLimit = largestBlock;
    // One more zero byte: the block is 262154 bytes while its declared length stays 262144.
    overLimit.append ("\0", 1);
    auto wrongMagic = blockOf (glueBusState);
    wrongMagic[0] = 'X';
    // A changed value, so a partly read block would show in the values.
    const auto full = blockOf (largest.replace ("value=\"7\"", "value=\"8\""));
    juce::MemoryBlock truncated (full.getData(), full.getSize() / 2);
    // compAmount changes from 22 to 33, so any case that was wrongly accepted would change the
    // values.
    const auto text = juce::String (glueBusState).replace ("value=\"22\"", "value=\"33\"");

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // The length cases, as given: zero, two past the bytes that follow, and one above the largest
    // size. Byte 20 of the text gets a zero or two bytes that make overlong UTF-8. The rest break
    // the XML: a cut end, another root, text inside a PARAM, a DOCTYPE, and nine nested elements
    // under the root.
    const Case cases[] = {
        { "one byte over the limit", overLimit },
        { "truncated", truncated },
        { "wrong magic", wrongMagic },
        { "length zero", blockOf (text, 0) },
        { "length beyond the block", blockOf (text, text.length() + 2) },
        { "length above the limit", blockOf (text, 262145) },
        { "zero byte inside", blockOfBytes (text.toStdString().insert (20, 1, '\0')) },
        { "overlong UTF-8", blockOfBytes (text.toStdString().insert (20, "\xc0\xaf")) },
        { "invalid XML", blockOf (text.dropLastCharacters (3)) },
        { "wrong root", blockOf (text.replace ("Lanternmoth", "Other")) },
        { "text in a PARAM", blockOf (text.replace ("value=\"33\"/>", "value=\"33\">1</PARAM>")) },
        { "DOCTYPE", blockOf ("<!DOCTYPE Lanternmoth>" + text) },
        { "nested too deep", blockOf ("<Lanternmoth>" + juce::String::repeatedString ("<a>", 9)
                                      + juce::String::repeatedString ("</a>", 9) + "</Lanternmoth>") },
    };

    // Each damaged block is restored on top of the Glue Bus state and must change neither the
    // values nor the text saved again.
    for (const auto& c : cases)
    {
        restore (instance, before.with (c.block));
        EXPECT_TRUE (bitIdentical (valuesOf (instance), values)) << c.what;
        EXPECT_EQ (HostState::of (instance).text(), before.text()) << c.what;
    }

    // The largest block is accepted: its preset name and inputGain take effect.
    restore (instance, before.with (largestBlock));
    const auto after = HostState::of (instance).pluginXml();
    EXPECT_EQ (after->getStringAttribute ("lanternmothPresetName"), "Init");
    EXPECT_EQ (after->getChildByAttribute ("id", "inputGain")->getDoubleAttribute ("value"), 7.0);
}
} // namespace
