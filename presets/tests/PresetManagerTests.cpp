/*
 * Checks the processor's preset manager against a temporary home folder: which built-in and user
 * presets it lists and in what order, how it names groups, when it marks the current preset dirty
 * and raises the change notice, how it selects by name, and what loading does to the parameters.
 * The fixture writes preset files under the root before making the processor, because the manager
 * scans on construction. It then reads list entries, indices and plain parameter values back. A
 * counting listener tells list rebuilds apart from changes of the current preset.
 */
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Lanternmoth::PresetManager;
namespace ID = Lanternmoth::ParameterIDs;

// Group names a fresh root reports, in this order; user and pack groups are expected after them.
const std::vector<juce::String> builtInGroups { "Drum Bus",           "Mix Bus & Master", "Lo-Fi & Vintage",
                                                "Saturation & Drive", "808 & Bass",       "Keys & Synths",
                                                "Guitar & Vocals",    "Creative FX" };

// Default preset text: an XML declaration, CRLF line breaks and a Lanternmoth root that sets
// inputGain to -6.
const char* const validPresetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                    "<Lanternmoth>\r\n  <PARAM id=\"inputGain\" value=\"-6.0\"/>\r\n</Lanternmoth>\r\n";

// Counts the two notices apart, so a test can check that a rebuild reports only a list change.
struct CountingListener : PresetManager::Listener
{
    void presetListChanged() override { ++listChanges; }
    void currentPresetChanged() override { ++currentChanges; }
    int listChanges = 0;
    int currentChanges = 0;
};

// A processor in a temporary HOME; preset files may be laid out before it
// is made, since its preset manager scans on construction.
class PresetManagerTest : public ::testing::Test
{
protected:
    // The folder the manager is expected to use as its root; the first test checks getRootFolder
    // against it.
    juce::File root() const { return home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth"); }

    // Creates missing parent folders first, so pack paths such as Packs/Drums/x.preset can be laid
    // out before the processor exists.
    juce::File writePreset (const juce::String& relativePath, const juce::String& text = validPresetText) const
    {
        const auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Replaces any earlier processor, so its manager scans the files that are on disk at that
    // moment.
    PresetManager& makeProcessor()
    {
        processor = std::make_unique<LanternmothAudioProcessor>();
        return processor->presetManager;
    }

    juce::RangedAudioParameter& param (const char* id) const { return *processor->parameters.getParameter (id); }
    // Reads the value in the parameter's own range, e.g. -6 for inputGain or 100 for masterDryWet,
    // not the 0..1 value the host sees.
    float plain (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }
    // Converts the plain value to 0..1 and goes through setValueNotifyingHost, the same path a
    // host move takes; the tests rely on it to mark a loaded preset dirty.
    void setPlain (const char* id, float v) const
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    // The first entry with that exact name wins, so a built-in shadows a user file of the same
    // name; returns -1 when nothing matches.
    static int indexOf (const PresetManager& m, const juce::String& name)
    {
        for (size_t i = 0; i < m.getPresetList().size(); ++i)
            if (m.getPresetList()[i].name == name)
                return (int) i;
        return -1;
    }

    // Normalized values of every parameter in host order; comparing two snapshots shows whether a
    // refused load moved anything.
    std::vector<float> snapshot() const
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    }

    Lanternmoth::Testing::TempHome home;
    std::unique_ptr<LanternmothAudioProcessor> processor;
};

// There are 51 built-ins: Boom-Bap Bus first, and Init last at index 50 with no group. With
// nothing loaded the index is -1, yet the name reads Init.
TEST_F (PresetManagerTest, AFreshRootListsTheBuiltInPresetsWithInitLast)
{
    auto& m = makeProcessor();
    EXPECT_TRUE (root().isDirectory()) << "the root is created";
    EXPECT_EQ (m.getRootFolder(), root());

    ASSERT_EQ (m.getPresetList().size(), 51u);
    EXPECT_EQ (m.getPresetList()[0].name, "Boom-Bap Bus");
    EXPECT_EQ (m.getPresetList()[50].name, "Init");
    for (const auto& entry : m.getPresetList())
    {
        EXPECT_EQ (entry.isUser, 0);
        EXPECT_EQ (entry.file, juce::File());
        EXPECT_TRUE (entry.xml.isNotEmpty());
    }
    EXPECT_EQ (m.getPresetList()[50].group, "");
    EXPECT_EQ (m.getGroupNames(), builtInGroups);
    EXPECT_EQ (m.getCurrentIndex(), -1);
    EXPECT_EQ (m.getCurrentPresetName(), "Init");
    EXPECT_FALSE (m.isDirty());
}

TEST_F (PresetManagerTest, UserPresetsFollowTheBuiltInsSortedByNameIgnoringCase)
{
    writePreset ("Warm.preset");
    writePreset ("b.preset");
    writePreset ("A.PRESET");
    writePreset ("Packs/Drums/warm.preset");
    writePreset ("Packs/gamma/z.preset");
    writePreset ("Packs/beta/y.preset");
    writePreset ("Packs/Alpha/x.preset");
    writePreset (".Warm.preset.tmp1234.preset"); // left by an interrupted write
    writePreset ("notes.txt");
    writePreset ("Packs/loose.preset");
    writePreset ("Packs/Drums/deeper/d.preset");
    root().getChildFile ("folder.preset").createDirectory();

    auto& m = makeProcessor();
    // The seven user entries follow all 51 built-ins and sort by name ignoring case across groups:
    // A, b, the two warm entries, then x, y, z.
    ASSERT_EQ (m.getPresetList().size(), 51u + 7u);

    std::vector<juce::String> names;
    for (size_t i = 51; i < m.getPresetList().size(); ++i)
        names.push_back (m.getPresetList()[i].name);
    ASSERT_EQ (names.size(), 7u);
    EXPECT_EQ (names[0], "A");
    EXPECT_EQ (names[1], "b");
    // The two warm names are equal ignoring case, so only that they sit together is checked, not
    // which comes first.
    EXPECT_TRUE (names[2].equalsIgnoreCase ("warm") && names[3].equalsIgnoreCase ("warm"));
    EXPECT_EQ ((std::vector<juce::String> { names[4], names[5], names[6] }),
               (std::vector<juce::String> { "x", "y", "z" }));

    // A user entry carries its file and no text, while built-ins carry text and no file. Root
    // files fall in User Presets, and pack files in their pack folder's name.
    const auto& a = m.getPresetList()[51];
    EXPECT_EQ (a.isUser, 1);
    EXPECT_EQ (a.file, root().getChildFile ("A.PRESET"));
    EXPECT_TRUE (a.xml.isEmpty());
    EXPECT_EQ (a.group, "User Presets");
    EXPECT_EQ (m.getPresetList()[(size_t) indexOf (m, "x")].group, "Alpha");

    // Expected groups: the built-ins, then User Presets, then the pack folders sorted ignoring
    // case (Alpha, beta, Drums, gamma).
    auto groups = builtInGroups;
    for (auto* g : { "User Presets", "Alpha", "beta", "Drums", "gamma" })
        groups.push_back (g);
    EXPECT_EQ (m.getGroupNames(), groups);
}

TEST_F (PresetManagerTest, RebuildReselectsTheFirstEntryOfTheRememberedName)
{
    writePreset ("Boom-Bap Bus.preset");
    const auto onlyUser = writePreset ("Mine.preset");
    auto& m = makeProcessor();

    // The name exists twice, as the built-in at 0 and as the user copy at 51; the user copy is the
    // one loaded.
    ASSERT_EQ (indexOf (m, "Boom-Bap Bus"), 0);
    ASSERT_EQ (m.getPresetList()[51].name, "Boom-Bap Bus");
    ASSERT_EQ (m.getPresetList()[51].isUser, 1);
    ASSERT_TRUE (m.loadPresetAt (51));

    CountingListener listener;
    m.addListener (&listener);
    // The rebuild keeps the remembered name and picks its first entry, which is the built-in at 0.
    m.rebuildPresetList();
    EXPECT_EQ (m.getCurrentIndex(), 0) << "the built-in entry comes first";

    m.selectPresetByName ("Mine", false);
    ASSERT_EQ (m.getCurrentIndex(), indexOf (m, "Mine"));
    // With its only file gone, the rescan and rebuild leave no entry named Mine, so nothing is
    // current.
    onlyUser.deleteFile();
    m.rescanUserPresets();
    m.rebuildPresetList();
    EXPECT_EQ (m.getCurrentIndex(), -1);
    // Two rebuilds give two list notices. The select with false as its second argument raised no
    // current-preset notice either.
    EXPECT_EQ (listener.listChanges, 2);
    EXPECT_EQ (listener.currentChanges, 0) << "a rebuild tells only of the list";

    m.removeListener (&listener);
}

// Group names clash, ignoring case, with the reserved names, the built-in groups and every item in
// Packs, whether an empty folder or a plain file; a clash appends " 2". Blank names become
// Imported, and other names are trimmed and stripped of illegal characters.
TEST_F (PresetManagerTest, GroupNamesAreMadeUniqueAgainstReservedBuiltInAndPackNames)
{
    writePreset ("Packs/Drums/kick.preset");
    root().getChildFile ("Packs/Empty").createDirectory();
    writePreset ("Packs/Kit", "not a folder");
    auto& m = makeProcessor();

    struct Case
    {
        const char* name;
        const char* unique;
    };
    const Case cases[] = {
        { "", "Imported" },
        { "  ", "Imported" },
        { "user presets", "user presets 2" },
        { "ALL PRESETS", "ALL PRESETS 2" },
        { "packs", "packs 2" },
        { "drum bus", "drum bus 2" },
        { "drums", "drums 2" },
        { "empty", "empty 2" },
        { "kit", "kit 2" },
        { " Fresh ", "Fresh" },
        { "a/b:c?", "abc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (m.makeUniqueGroupName (c.name), c.unique) << '"' << c.name << '"';

    // With Imported and imported 2 both taken, compared ignoring case, the counter moves on to 3.
    root().getChildFile ("Packs/Imported").createDirectory();
    root().getChildFile ("Packs/imported 2").createDirectory();
    EXPECT_EQ (m.makeUniqueGroupName (""), "Imported 3");
    // Only whole names clash: Drum matches neither Drums nor Drum Bus.
    EXPECT_FALSE (m.isGroupNameTaken ("Drum"));
}

TEST_F (PresetManagerTest, OnlyTheFirstChangeAfterALoadMarksThePresetDirty)
{
    auto& m = makeProcessor();

    // With no current preset, a move dirties nothing.
    setPlain (ID::magnitude, 10.0f);
    EXPECT_FALSE (m.isDirty()) << "no current preset";
    EXPECT_FALSE (m.takeChangedPending());

    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Glue Bus")));
    EXPECT_FALSE (m.isDirty());
    EXPECT_FALSE (m.takeChangedPending()) << "the load's own changes";

    {
        // The scope holds the loading flag for its lifetime, and moves made inside it count like
        // the load's own.
        const PresetManager::LoadingScope loading (m);
        EXPECT_TRUE (m.isLoading());
        setPlain (ID::magnitude, 20.0f);
    }
    EXPECT_FALSE (m.isLoading());
    EXPECT_FALSE (m.isDirty()) << "changes while loading";

    setPlain (ID::magnitude, 30.0f);
    EXPECT_TRUE (m.isDirty());
    EXPECT_TRUE (m.takeChangedPending()) << "taken as the editor's timer takes it";

    // The notice is raised once per clean-to-dirty change, so a second move while dirty raises
    // none.
    setPlain (ID::magnitude, 40.0f);
    EXPECT_TRUE (m.isDirty());
    EXPECT_FALSE (m.takeChangedPending()) << "raised once per false-to-true change";

    // Reloading clears the dirty flag.
    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Glue Bus")));
    EXPECT_FALSE (m.isDirty());
}

TEST_F (PresetManagerTest, SelectByNameTakesTheFirstExactMatchWithoutLoading)
{
    writePreset ("Glue Bus.preset");
    writePreset ("Mine.preset");
    auto& m = makeProcessor();
    setPlain (ID::inputGain, 3.0f);

    // Selects without loading. With true as the second argument the entry is marked dirty, the
    // notice is raised and the call returns true here.
    EXPECT_TRUE (m.selectPresetByName ("Glue Bus", true));
    EXPECT_EQ (m.getCurrentIndex(), indexOf (m, "Glue Bus"));
    // An index below 51 means the built-in Glue Bus was taken, not the user file of that name.
    EXPECT_LT (m.getCurrentIndex(), 51);
    EXPECT_TRUE (m.isDirty());
    EXPECT_TRUE (m.takeChangedPending());
    EXPECT_EQ (plain (ID::inputGain), 3.0f) << "nothing is loaded";

    // This call returns false yet still makes Mine current.
    EXPECT_FALSE (m.selectPresetByName ("Mine", false));
    EXPECT_EQ (m.getCurrentPresetName(), "Mine");

    // No exact match clears both the selection and the dirty flag.
    EXPECT_FALSE (m.selectPresetByName ("glue bus", true)) << "names compare exactly";
    EXPECT_EQ (m.getCurrentIndex(), -1);
    EXPECT_FALSE (m.isDirty());

    EXPECT_FALSE (m.selectPresetByName ("", true));
    EXPECT_EQ (m.getCurrentIndex(), -1);

    // Init resolves to the built-in at index 50.
    m.selectPresetByName ("Init", false);
    EXPECT_EQ (m.getCurrentIndex(), 50);
    EXPECT_EQ (m.getCurrentPresetName(), "Init");
}

TEST_F (PresetManagerTest, LoadingABuiltInPresetResetsEverythingItDoesNotList)
{
    auto& m = makeProcessor();
    CountingListener listener;
    m.addListener (&listener);

    // These parameters are moved away from their defaults first, so the load below must reset
    // everything Soft Warmth does not list.
    setPlain (ID::compEnabled, 1.0f);
    setPlain (ID::tapeEnabled, 1.0f);
    setPlain (ID::masterDryWet, 40.0f);
    setPlain (ID::bypass, 1.0f);

    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Soft Warmth")));
    EXPECT_EQ (plain (ID::distEnabled), 1.0f);
    EXPECT_EQ (plain (ID::distDrive), 25.0f);
    EXPECT_EQ (plain (ID::distMode), 0.0f);
    EXPECT_EQ (plain (ID::compEnabled), 0.0f);
    EXPECT_EQ (plain (ID::tapeEnabled), 0.0f);
    EXPECT_EQ (plain (ID::masterDryWet), 100.0f);
    EXPECT_EQ (plain (ID::bypass), 0.0f);
    EXPECT_EQ (m.getCurrentPresetName(), "Soft Warmth");
    EXPECT_EQ (listener.currentChanges, 1);

    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Tight Snap")));
    EXPECT_EQ (plain (ID::compTransients), -63.0f);
    EXPECT_EQ (plain (ID::tapeEnabled), 1.0f);
    EXPECT_EQ (plain (ID::tapeSat), 0.0f);
    // Compared within 1e-4, because 12.34 and 69.6 have no exact float form.
    EXPECT_NEAR (plain (ID::compAttack), 12.34f, 1.0e-4);
    EXPECT_NEAR (plain (ID::compRelease), 69.6f, 1.0e-4);

    // Loading Init at index 50 returns every parameter to its default value.
    ASSERT_TRUE (m.loadPresetAt (50));
    for (auto* p : processor->getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (64);

    m.removeListener (&listener);
}

TEST_F (PresetManagerTest, UserFilesLoadOnlyWhenTheLoaderAcceptsThem)
{
    // Builds text of exactly size characters, all ASCII and so also that many bytes, with the
    // padding inside an XML comment. For example, padded (262144) is the largest size accepted,
    // and one byte more is refused.
    const auto padded = [] (int size)
    {
        const juce::String head ("<Lanternmoth><PARAM id=\"inputGain\" value=\"-6\"/><!--");
        const juce::String tail ("--></Lanternmoth>");
        return head + juce::String::repeatedString ("x", size - head.length() - tail.length()) + tail;
    };
    writePreset ("Good.preset");
    writePreset ("Largest.preset", padded (262144));
    writePreset ("Too Large.preset", padded (262145));
    writePreset ("Wrong Root.preset", "<State><PARAM id=\"inputGain\" value=\"-6\"/></State>");
    writePreset ("Empty.preset", "");
    writePreset ("Vanished.preset");
    // Bytes that are not valid UTF-8, written raw so that no string conversion alters them.
    const std::string overlong = "<Lanternmoth>\xc0\xaf</Lanternmoth>";
    root().getChildFile ("Bad Bytes.preset").replaceWithData (overlong.data(), overlong.size());

    auto& m = makeProcessor();
    // Deleted after the scan, so its entry outlives its file.
    root().getChildFile ("Vanished.preset").deleteFile();

    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Largest")));
    EXPECT_EQ (plain (ID::inputGain), -6.0f);

    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Good")));
    const int good = m.getCurrentIndex();
    setPlain (ID::magnitude, 12.0f);
    ASSERT_TRUE (m.isDirty());
    const auto before = snapshot();

    for (auto* name : { "Too Large", "Wrong Root", "Empty", "Vanished", "Bad Bytes" })
    {
        // Each name is a listed user entry, so a false result comes from the load refusing the
        // file.
        ASSERT_GE (indexOf (m, name), 51) << name;
        EXPECT_FALSE (m.loadPresetAt (indexOf (m, name))) << name;
        EXPECT_EQ (snapshot(), before) << name;
        EXPECT_EQ (m.getCurrentIndex(), good) << name;
        EXPECT_TRUE (m.isDirty()) << name;
    }
    EXPECT_FALSE (m.loadPresetAt (-1));
    EXPECT_FALSE (m.loadPresetAt ((int) m.getPresetList().size()));
    // applyPresetXml refuses a PARAM with no id or value, and it refuses empty text.
    EXPECT_FALSE (m.applyPresetXml ("<Lanternmoth><PARAM>text</PARAM></Lanternmoth>"));
    EXPECT_FALSE (m.applyPresetXml (""));
    EXPECT_EQ (snapshot(), before);
    // None of the failures left the loading flag set.
    EXPECT_FALSE (m.isLoading());
}
} // namespace
