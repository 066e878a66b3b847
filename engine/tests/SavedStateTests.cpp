/*
 * Tests the processor's saved state through getStateInformation and setStateInformation, called
 * directly. Helpers wrap and unwrap XML with the framework's binary format and set or read
 * parameters in plain units. The fixture's processor is built after its temporary home, so user
 * presets written there are picked up on rescan. The tests check the saved block's layout and
 * per-parameter children, the round trip of preset name and dirty flag, and how unknown names, a
 * user preset sharing a built-in's name and foreign or oversized root attributes are treated.
 */
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;

// The processor's own state calls, in process. The host path is covered by
// the end-to-end tests.
class SavedStateTest : public ::testing::Test
{
protected:
    static juce::MemoryBlock save (LanternmothAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    static void restore (LanternmothAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    static juce::MemoryBlock blockOf (const juce::String& xml)
    {
        juce::MemoryBlock block;
        // The XML is parsed first and then wrapped with the same binary header and length that a
        // save produces.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    }

    static std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        // Returns null if the block is not a valid wrapped XML document.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    static void setPlain (LanternmothAudioProcessor& p, const char* id, float v)
    {
        auto& param = *p.parameters.getParameter (id);
        param.setValueNotifyingHost (param.convertTo0to1 (v));
    }

    // Reads the raw stored value, which is in plain units such as dB or percent, not normalised.
    static float plain (LanternmothAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    // Returns -1 when no preset in the current list has the name.
    static int indexOf (const Lanternmoth::PresetManager& m, const juce::String& name)
    {
        for (size_t i = 0; i < m.getPresetList().size(); ++i)
            if (m.getPresetList()[i].name == name)
                return (int) i;
        return -1;
    }

    Lanternmoth::Testing::TempHome home;
    // Built after home, because members initialise in declaration order.
    LanternmothAudioProcessor processor;
};

TEST_F (SavedStateTest, BlockIsTheFrameworkWrapperAroundOneLineOfStateXml)
{
    // A modified user preset whose file went away: no current preset, so the
    // modified flag is not written.
    auto& presets = processor.presetManager;
    const auto file = presets.getRootFolder().getChildFile ("Gone.preset");
    ASSERT_TRUE (file.replaceWithText ("<Lanternmoth/>"));
    presets.rescanUserPresets();
    presets.rebuildPresetList();
    ASSERT_TRUE (presets.loadPresetAt (indexOf (presets, "Gone")));
    setPlain (processor, ID::inputGain, 2.0f);
    ASSERT_TRUE (file.deleteFile());
    presets.rescanUserPresets();
    presets.rebuildPresetList();
    ASSERT_EQ (presets.getCurrentIndex(), -1);
    ASSERT_TRUE (presets.isDirty());

    const auto block = save (processor);

    const auto* bytes = static_cast<const char*> (block.getData());
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // Layout: a 4-byte tag, a 4-byte little-endian text length, the text, then a terminating zero.
    // So the size is 8 + length + 1.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_EQ (block.getSize(), 8 + length + 1);
    EXPECT_EQ (bytes[8 + length], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) length);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Lanternmoth");
    // The "missing" default tells an absent attribute from an empty one. The name must be present
    // and empty.
    EXPECT_EQ (xml->getStringAttribute ("lanternmothPresetName", "missing"), "");
    EXPECT_EQ (xml->getStringAttribute ("lanternmothPresetDirty"), "0");
    // One child per parameter, in the processor's parameter order, each carrying its id and a
    // value.
    ASSERT_EQ (xml->getNumChildElements(), 41);
    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i++]);
        EXPECT_EQ (child->getStringAttribute ("id"), p->paramID);
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

TEST_F (SavedStateTest, RestoreSelectsThePresetByNameWithItsDirtyFlag)
{
    auto& presets = processor.presetManager;
    // Index 50 is the built-in "Init", as the saved name below confirms.
    ASSERT_TRUE (presets.loadPresetAt (50));
    const auto clean = save (processor);
    setPlain (processor, ID::inputGain, 4.5f);
    ASSERT_TRUE (presets.isDirty());
    const auto modified = save (processor);
    EXPECT_EQ (xmlOf (modified)->getStringAttribute ("lanternmothPresetName"), "Init");
    EXPECT_EQ (xmlOf (modified)->getStringAttribute ("lanternmothPresetDirty"), "1");

    LanternmothAudioProcessor other;
    auto& otherPresets = other.presetManager;

    restore (other, clean);
    EXPECT_EQ (otherPresets.getCurrentIndex(), 50);
    EXPECT_FALSE (otherPresets.isDirty());
    // Each restore that selects a preset leaves a change pending for takeChangedPending to report.
    EXPECT_TRUE (otherPresets.takeChangedPending());
    EXPECT_EQ (plain (other, ID::inputGain), 0.0f);

    // Restoring the dirty save brings back both the preset index and the modified gain of 4.5.
    restore (other, modified);
    EXPECT_EQ (otherPresets.getCurrentIndex(), 50);
    EXPECT_TRUE (otherPresets.isDirty());
    EXPECT_TRUE (otherPresets.takeChangedPending());
    EXPECT_EQ (plain (other, ID::inputGain), 4.5f);

    // The restore's own parameter changes do not dirty a clean preset.
    restore (other, clean);
    EXPECT_FALSE (otherPresets.isDirty());
    EXPECT_EQ (plain (other, ID::inputGain), 0.0f);
}

TEST_F (SavedStateTest, AnUnknownNameRestoresTheParametersWithNoPreset)
{
    auto& presets = processor.presetManager;
    ASSERT_TRUE (presets.loadPresetAt (indexOf (presets, "Glue Bus")));

    restore (processor, blockOf ("<Lanternmoth lanternmothPresetName=\"Gone\" lanternmothPresetDirty=\"1\">"
                                 "<PARAM id=\"magnitude\" value=\"42\"/><PARAM id=\"nothing\" value=\"1\"/>"
                                 "</Lanternmoth>"));
    // An unknown name clears the selection and drops the saved dirty flag. The known PARAM is
    // applied and the unknown id is ignored.
    EXPECT_EQ (presets.getCurrentIndex(), -1);
    EXPECT_FALSE (presets.isDirty());
    EXPECT_EQ (plain (processor, ID::magnitude), 42.0f);
    EXPECT_EQ (plain (processor, ID::compEnabled), 0.0f) << "missing parameters take their defaults";
    EXPECT_EQ (plain (processor, ID::compAmount), 0.0f);
}

TEST_F (SavedStateTest, ANameSharedWithAUserPresetSelectsTheBuiltIn)
{
    const auto root = home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth");
    root.getChildFile ("Glue Bus.preset").replaceWithText ("<Lanternmoth/>");
    auto& presets = processor.presetManager;
    presets.rescanUserPresets();
    presets.rebuildPresetList();
    // The user "Glue Bus" is added to the list, bringing it to 52.
    ASSERT_EQ (presets.getPresetList().size(), 52u);

    restore (processor, blockOf ("<Lanternmoth lanternmothPresetName=\"Glue Bus\" lanternmothPresetDirty=\"true\"/>"));
    // The name resolves to the built-in at index 3, and "true" is read as dirty just as "1" is.
    EXPECT_EQ (presets.getCurrentIndex(), 3);
    EXPECT_TRUE (presets.isDirty());
}

TEST_F (SavedStateTest, ForeignRootAttributesAreNotCarriedIntoTheNextSave)
{
    restore (processor, blockOf ("<Lanternmoth foreign=\"" + juce::String::repeatedString ("x", 300000)
                                 + "\" lanternmothPresetName=\"\" other=\"1\"/>")); // over the limit: refused
    // After the refused block, this restore must still apply normally.
    restore (processor, blockOf ("<Lanternmoth foreign=\"x\" lanternmothPresetName=\"\" other=\"1\">"
                                 "<PARAM id=\"outputGain\" value=\"-3\"/></Lanternmoth>"));
    EXPECT_EQ (plain (processor, ID::outputGain), -3.0f);

    const auto xml = xmlOf (save (processor));
    ASSERT_NE (xml, nullptr);
    // Only the processor's own two attributes are written back. The foreign ones from the restore
    // are dropped.
    EXPECT_EQ (xml->getNumAttributes(), 2);
    EXPECT_TRUE (xml->hasAttribute ("lanternmothPresetName"));
    EXPECT_TRUE (xml->hasAttribute ("lanternmothPresetDirty"));
}
} // namespace
