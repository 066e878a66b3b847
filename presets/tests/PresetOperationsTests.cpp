/*
 * Exercises the preset manager's file operations in a temporary home: the rules for names, which
 * names are free, and saving, overwriting, duplicating, renaming and deleting presets. It also
 * covers stepping through the list and what happens when the disk is full, folders are read-only
 * or a file changed since the scan. Each test writes files, makes the processor so its manager
 * scans them, and then acts. Comparing listTree output before and after shows that a refused
 * operation wrote, moved or removed nothing. The size-limit helper and the POSIX headers let tests
 * cap file writes and make FIFOs with mkfifo.
 */
#include "engine/ParameterIDs.h"
#include "engine/StateLoader.h"
#include "presets/PresetFiles.h"
#include "presets/tests/PresetTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Lanternmoth::PresetManager;
using namespace Lanternmoth::Testing;
namespace ID = Lanternmoth::ParameterIDs;

// Counts list notices and current-preset notices apart, so a test can tell which ones an operation
// raised.
struct CountingListener : PresetManager::Listener
{
    void presetListChanged() override { ++listChanges; }
    void currentPresetChanged() override { ++currentChanges; }
    int listChanges = 0;
    int currentChanges = 0;
};

// Reads the whole file as a string, for comparing saved, copied or renamed text.
juce::String fileText (const juce::File& f) { return f.loadFileAsString(); }

// Walks the raw UTF-8 bytes: a LF with no CR before it, or a CR with no LF after it, fails. For
// example, "a\r\nb" passes while "a\nb" and "a\r" fail. At a final CR, s[i + 1] reads the
// terminator, which is still inside the string.
bool everyLineBreakIsCrLf (const juce::String& text)
{
    const auto* s = text.toRawUTF8();
    for (size_t i = 0; s[i] != 0; ++i)
    {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            return false;
        if (s[i] == '\r' && s[i + 1] != '\n')
            return false;
    }
    return true;
}

using PresetOperations = PresetLibraryTest;

TEST_F (PresetOperations, NameRulesRefuseEveryReservedOrIllegalForm)
{
    const juce::String euro = juce::CharPointer_UTF8 ("\xe2\x82\xac"); // three bytes in UTF-8
    struct Case
    {
        juce::String name;
        bool valid;
    };
    // Length is counted in UTF-8 bytes, with 200 allowed: 66 euro signs plus ab is 66 × 3 + 2 =
    // 200 bytes and passes, while 100 of them make 300 and fail. Device names (aux, con, nul, prn,
    // and com or lpt followed by 1 to 9) are refused in any case, also before a dot or a space;
    // COM10, LPT0, nul1 and CONSOLE pass. Control characters and a leading tilde are refused,
    // while a tilde elsewhere is fine.
    const Case cases[] = {
        { "Warm", true },
        { "", false },
        { ".hidden", false },
        { "..", false },
        { juce::String::repeatedString ("a", 200), true },
        { juce::String::repeatedString ("a", 201), false },
        { juce::String::repeatedString (euro, 66) + "ab", true },
        { juce::String::repeatedString (euro, 100), false },
        { "aux", false },
        { "Com1", false },
        { "lpt9.x", false },
        { "CON .txt", false },
        { "nul", false },
        { "PRN", false },
        { "COM10", true },
        { "CONSOLE", true },
        { "nul1", true },
        { "LPT0", true },
        { "Tab\there", false },
        { "Line\nbreak", false },
        { "Carriage\rreturn", false },
        { "Bell\x07", false },
        { "Delete\x7f", false },
        { "Kick.v2", true },
        { "~Lead", false },
        { "~", false },
        { "~~", false },
        { "Lead~", true },
        { "a~b", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::isValidPresetName (c.name), c.valid) << '"' << c.name << '"';

    // makeLegalPresetName trims and drops illegal characters, returns empty when nothing is left,
    // and cuts to 128 characters: 300 z become 128.
    EXPECT_EQ (PresetManager::makeLegalPresetName ("  a/b:c?  "), "abc");
    EXPECT_EQ (PresetManager::makeLegalPresetName ("???"), "");
    EXPECT_EQ (PresetManager::makeLegalPresetName (juce::String::repeatedString ("z", 300)).length(), 128);

    // Saving, renaming or duplicating under any refused name writes nothing
    // at all: not in the root, the home folder or the working folder.
    writePreset ("Mine.preset");
    // The file exists on disk, yet every operation below must still refuse the name ~Lead.
    writeFile (juce::File (root().getFullPathName() + "/~Lead.preset"), presetText (-1.0f)); // placed by hand
    auto& m = makeProcessor();
    const auto before = listTree (home.getHome());
    // Every form here is refused: names that legalize to nothing, a device name with an extension,
    // control characters, characters illegal in file names, and tilde forms, including " ~Lead",
    // which trims to one.
    for (auto* name : { "???", "   ", ".hidden", "aux", "Com1.txt", "Tab\there", "\\/:*?\"<>|", "Bell\x07", "~Lead",
                        " ~Lead", "~", "~/Lead", "~root" })
    {
        EXPECT_FALSE (m.savePreset (name)) << name;
        EXPECT_FALSE (m.isPresetNameAvailable (name)) << name;
        EXPECT_FALSE (m.renamePreset (indexOf ("Mine"), name)) << name;
        EXPECT_FALSE (m.duplicatePreset (indexOf ("Mine"), name)) << name;
    }
    // The whole home tree is compared, so no file, temporary or not, appeared anywhere beneath it.
    EXPECT_EQ (listTree (home.getHome()), before);
    EXPECT_EQ (m.getCurrentIndex(), -1);
}

TEST_F (PresetOperations, AvailabilityCountsBuiltInsUserEntriesAndAnythingInTheRoot)
{
    writePreset ("Mine.preset");
    writePreset ("Packs/Drums/Kick.preset");
    root().getChildFile ("Folder.preset").createDirectory();
    auto& m = makeProcessor();

    struct Case
    {
        const char* name;
        bool available;
    };
    // Availability checks the legalized name, trimmed and with illegal characters dropped, so a/b
    // becomes the free ab while Glue/ Bus becomes the taken Glue Bus. It clashes, ignoring case,
    // with built-ins, with user entries including pack presets, and with anything in the root,
    // even a folder named Folder.preset.
    const Case cases[] = {
        { "Fresh", true },   { " Fresh ", true }, { "glue bus", false },  { "GLUE BUS", false },
        { "Init", false },   { "init", false },   { "MINE", false },      { "kick", false },
        { "Folder", false }, { "a/b", true },     { "Glue/ Bus", false }, { "", false },
        { "con", false },    { ".x", false },     { "~Pad", false },      { "Pad~", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (m.isPresetNameAvailable (c.name), c.available) << '"' << c.name << '"';
}

TEST_F (PresetOperations, SaveWritesTheWholeStateInHostOrderWithWindowsLineBreaks)
{
    auto& m = makeProcessor();
    CountingListener listener;
    m.addListener (&listener);

    setPlain (ID::inputGain, -7.5f);
    setPlain (ID::magnitude, 42.0f);
    setPlain (ID::compEnabled, 1.0f);
    // The name is trimmed before it becomes the file name My Kick.preset.
    ASSERT_TRUE (m.savePreset ("  My Kick "));

    const auto file = root().getChildFile ("My Kick.preset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = fileText (file);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (everyLineBreakIsCrLf (text));
    // The state's preset-name and dirty properties are kept out of the file.
    EXPECT_FALSE (text.contains (Lanternmoth::presetNameProperty));
    EXPECT_FALSE (text.contains (Lanternmoth::presetDirtyProperty));

    const auto xml = Lanternmoth::parseStateXml (text);
    ASSERT_NE (xml, nullptr);
    // The PARAM children must follow the host's parameter order, taken from the paramID of each
    // ranged parameter.
    juce::StringArray ids, hostOrder;
    for (auto* child : xml->getChildIterator())
        ids.add (child->getStringAttribute ("id"));
    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            hostOrder.add (ranged->paramID);
    EXPECT_EQ (ids, hostOrder);

    // After the save, the new user entry is current and clean, and exactly one current-preset
    // notice was raised.
    EXPECT_EQ (m.getCurrentPresetName(), "My Kick");
    EXPECT_EQ (m.getPresetList()[(size_t) m.getCurrentIndex()].isUser, 1);
    EXPECT_FALSE (m.isDirty());
    EXPECT_EQ (listener.currentChanges, 1);

    // It loads back to the same sound.
    const auto saved = parameterSnapshot();
    ASSERT_TRUE (m.loadPresetAt (indexOf ("Init")));
    ASSERT_TRUE (m.loadPresetAt (indexOf ("My Kick")));
    const auto loaded = parameterSnapshot();
    ASSERT_EQ (loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (loaded[i], saved[i], 1.0e-6) << i;
    EXPECT_EQ (plain (ID::inputGain), -7.5f);

    m.removeListener (&listener);
}

TEST_F (PresetOperations, SavingAnExistingNameOverwritesItAndSelectsTheUserEntry)
{
    const auto warm = writePreset ("Warm.preset", presetText (-3.0f));
    const auto packWarm = writePreset ("Packs/Drums/Warm.preset", presetText (-4.0f));
    auto& m = makeProcessor();
    ASSERT_TRUE (m.loadPresetAt (indexOfUser ("Warm", "Drums")));
    setPlain (ID::inputGain, 5.0f);
    ASSERT_TRUE (m.isDirty());

    // The root file named Warm is overwritten even though the pack's Warm was current, and the
    // selection moves to the root file.
    ASSERT_TRUE (m.savePreset ("Warm"));
    EXPECT_NE (fileText (warm), presetText (-3.0f));
    EXPECT_EQ (fileText (packWarm), presetText (-4.0f)) << "a pack's preset of that name stays";
    EXPECT_EQ (m.getPresetList()[(size_t) m.getCurrentIndex()].file, warm);
    EXPECT_FALSE (m.isDirty());

    // Saving under a built-in's name writes a user file and selects that user entry, not the
    // built-in listed first.
    ASSERT_TRUE (m.savePreset ("Glue Bus"));
    EXPECT_TRUE (root().getChildFile ("Glue Bus.preset").existsAsFile());
    EXPECT_EQ (m.getPresetList()[(size_t) m.getCurrentIndex()].isUser, 1) << "the user entry, not the built-in one";
}

TEST_F (PresetOperations, DuplicateCopiesTheSourceTextAndSelectsTheCopyWithoutApplyingIt)
{
    const auto source = writePreset ("Packs/Drums/Kick.preset", presetText (-9.0f, "mine"));
    auto& m = makeProcessor();
    setPlain (ID::inputGain, 2.0f);
    const auto before = parameterSnapshot();

    ASSERT_TRUE (m.duplicatePreset (indexOfUser ("Kick"), "Kick Copy"));
    const auto copy = root().getChildFile ("Kick Copy.preset");
    // A user source is copied text for text.
    EXPECT_EQ (fileText (copy), fileText (source));
    EXPECT_EQ (m.getCurrentPresetName(), "Kick Copy");
    // The copy becomes current and clean, while the parameters keep their values.
    EXPECT_FALSE (m.isDirty());
    EXPECT_EQ (parameterSnapshot(), before) << "nothing is applied";

    const int soft = indexOf ("Soft Warmth");
    // A built-in is written from its text with CRLF breaks and matches the entry's text once line
    // breaks are normalized.
    ASSERT_TRUE (m.duplicatePreset (soft, "Soft Warmth Copy"));
    const auto builtIn = fileText (root().getChildFile ("Soft Warmth Copy.preset"));
    EXPECT_TRUE (everyLineBreakIsCrLf (builtIn));
    EXPECT_EQ (builtIn.replace ("\r\n", "\n"), m.getPresetList()[(size_t) soft].xml.replace ("\r\n", "\n"));

    const auto listing = listTree (root());
    EXPECT_FALSE (m.duplicatePreset (soft, "Kick Copy")) << "the target exists";
    EXPECT_FALSE (m.duplicatePreset (soft, "aux"));
    EXPECT_FALSE (m.duplicatePreset (-1, "Other"));
    EXPECT_FALSE (m.duplicatePreset ((int) m.getPresetList().size(), "Other"));
    source.deleteFile();
    const auto afterDelete = listTree (root());
    // The index still points at the entry but its file is gone, so the copy fails and writes
    // nothing.
    EXPECT_FALSE (m.duplicatePreset (indexOfUser ("Kick"), "Other")) << "the source vanished";
    EXPECT_EQ (listTree (root()), afterDelete);
    // Shows that the tree did change between the two listings, so the equality above is not
    // trivially true.
    EXPECT_NE (listing, afterDelete);
}

TEST_F (PresetOperations, RenameMovesTheFileAndCarriesTheStartupMark)
{
    const auto old = writePreset ("Old.preset", presetText (-2.0f));
    writePreset ("Taken.preset", presetText (-1.0f));
    const auto packed = writePreset ("Packs/Drums/Snare.preset", presetText (-5.0f));
    auto& m = makeProcessor();
    // Old is made the startup preset and a favourite before the rename.
    ASSERT_TRUE (m.setStartupPreset ("Old"));
    m.toggleFavourite ("Old");

    // The name is trimmed. The startup mark follows the file, while the favourite stays under Old.
    ASSERT_TRUE (m.renamePreset (indexOf ("Old"), " New "));
    const auto renamed = root().getChildFile ("New.preset");
    EXPECT_FALSE (old.exists());
    EXPECT_EQ (fileText (renamed), presetText (-2.0f));
    EXPECT_EQ (m.getStartupPreset(), "New");
    EXPECT_TRUE (m.isFavourite ("Old")) << "favourites keep the old name";
    EXPECT_FALSE (m.isFavourite ("New"));
    EXPECT_EQ (m.getCurrentPresetName(), "New");

    const auto before = listTree (root());
    // Renaming to its own name succeeds and changes nothing on disk.
    EXPECT_TRUE (m.renamePreset (indexOf ("New"), "New")) << "its own name";
    EXPECT_FALSE (m.renamePreset (indexOf ("New"), "Taken"));
    EXPECT_FALSE (m.renamePreset (indexOf ("New"), "lpt1"));
    // A built-in cannot be renamed.
    EXPECT_FALSE (m.renamePreset (indexOf ("Glue Bus"), "Mine")) << "built in";
    EXPECT_FALSE (m.renamePreset (-1, "Mine"));
    EXPECT_EQ (listTree (root()), before);

    // Names on Linux are case-sensitive: a change of case is a real rename.
    ASSERT_TRUE (m.renamePreset (indexOf ("New"), "new"));
    EXPECT_TRUE (root().getChildFile ("new.preset").existsAsFile());
    EXPECT_FALSE (renamed.exists());

    // A pack's preset leaves its pack; the pack folder stays.
    ASSERT_TRUE (m.renamePreset (indexOf ("Snare"), "Snare Two"));
    EXPECT_FALSE (packed.exists());
    EXPECT_TRUE (packed.getParentDirectory().isDirectory());
    EXPECT_EQ (m.getPresetList()[(size_t) indexOf ("Snare Two")].group, "User Presets");

    // The file vanished since the scan: nothing to move.
    root().getChildFile ("Taken.preset").deleteFile();
    // The entry remains from the scan but its file is gone, so the rename fails and nothing named
    // Gone appears.
    EXPECT_FALSE (m.renamePreset (indexOf ("Taken"), "Gone"));
    EXPECT_FALSE (root().getChildFile ("Gone.preset").exists());
}

TEST_F (PresetOperations, RenameAndDeleteActOnlyOnTheEntryCapturedWhenAsked)
{
    writePreset ("Beta.preset");
    writePreset ("Gamma.preset");
    auto& m = makeProcessor();
    const int beta = indexOf ("Beta");
    // A copy of the entry, taken when the action is asked for, as a popup would hold it.
    const auto captured = m.getPresetList()[(size_t) beta];

    // Another preset appears before it in the list while the popup is open.
    writePreset ("Alpha.preset");
    m.rescanUserPresets();
    m.rebuildPresetList();
    // Alpha sorts before Beta, so the old index now holds Alpha.
    ASSERT_EQ (m.getPresetList()[(size_t) beta].name, "Alpha");

    const auto before = listTree (root());
    // The captured entry no longer matches that index, so both calls refuse and the tree is
    // unchanged.
    EXPECT_FALSE (m.renamePreset (beta, "Renamed", captured));
    EXPECT_FALSE (m.deletePresetAt (beta, captured));
    EXPECT_EQ (listTree (root()), before);

    const int now = indexOf ("Beta");
    // isSameEntry finds the captured entry at its new index, and the rename then goes through.
    EXPECT_TRUE (m.isSameEntry (now, captured));
    EXPECT_TRUE (m.renamePreset (now, "Renamed", captured));
    const auto renamed = m.getPresetList()[(size_t) indexOf ("Renamed")];
    EXPECT_TRUE (m.deletePresetAt (indexOf ("Renamed"), renamed));
    EXPECT_FALSE (root().getChildFile ("Renamed.preset").exists());
}

TEST_F (PresetOperations, DeletingAPacksLastPresetKeepsTheUsersOtherFiles)
{
    const auto kick = writePreset ("Packs/Drums/kick.preset");
    const auto notes = writeFile (root().getChildFile ("Packs/Drums/notes.txt"), "my notes");
    const auto solo = writePreset ("Packs/Solo/one.preset");
    const auto current = writePreset ("Current.preset");
    auto& m = makeProcessor();
    CountingListener listener;
    m.addListener (&listener);

    // notes.txt keeps the Drums folder on disk, but with no preset left in it, Drums drops out of
    // the group names.
    ASSERT_TRUE (m.deletePresetAt (indexOf ("kick")));
    EXPECT_FALSE (kick.exists());
    EXPECT_EQ (fileText (notes), "my notes") << "the user's other file stays";
    EXPECT_TRUE (notes.getParentDirectory().isDirectory());
    auto groups = m.getGroupNames();
    EXPECT_EQ (std::count (groups.begin(), groups.end(), juce::String ("Drums")), 0);

    // Solo held only one.preset, so its emptied folder is removed.
    ASSERT_TRUE (m.deletePresetAt (indexOf ("one")));
    EXPECT_FALSE (solo.getParentDirectory().exists()) << "an empty pack folder goes";
    EXPECT_EQ (listener.currentChanges, 0) << "no preset was current";

    ASSERT_TRUE (m.loadPresetAt (indexOf ("Current")));
    setPlain (ID::inputGain, 4.0f);
    const auto sound = parameterSnapshot();
    listener.currentChanges = 0;
    // Deleting the current preset clears the selection, so the name falls back to Init. It leaves
    // the parameters untouched and raises one current-preset notice.
    ASSERT_TRUE (m.deletePresetAt (indexOf ("Current")));
    EXPECT_EQ (m.getCurrentIndex(), -1);
    EXPECT_EQ (m.getCurrentPresetName(), "Init");
    EXPECT_EQ (parameterSnapshot(), sound);
    EXPECT_EQ (listener.currentChanges, 1);

    // Built-ins and out-of-range indices are refused.
    EXPECT_FALSE (m.deletePresetAt (indexOf ("Glue Bus")));
    EXPECT_FALSE (m.deletePresetAt (-1));
    m.removeListener (&listener);
}

TEST_F (PresetOperations, DeletingTheCurrentPresetReselectsAnotherOfTheSameName)
{
    writePreset ("Twin.preset");
    writePreset ("Packs/Drums/Twin.preset");
    auto& m = makeProcessor();
    // Twin exists both in the root and in Drums, and the root one is current.
    ASSERT_TRUE (m.loadPresetAt (indexOfUser ("Twin", "User Presets")));
    ASSERT_TRUE (m.deletePresetAt (m.getCurrentIndex()));
    // After the delete, the remembered name is found again, now in Drums.
    ASSERT_GE (m.getCurrentIndex(), 0);
    EXPECT_EQ (m.getPresetList()[(size_t) m.getCurrentIndex()].group, "Drums");
}

TEST_F (PresetOperations, DeletePresetFilesTouchesOnlyFilesInsideTheRoot)
{
    const auto a = writePreset ("A.preset");
    const auto b = writePreset ("Packs/Drums/B.preset");
    writeFile (root().getChildFile ("Packs/Drums/readme.txt"), "keep");
    const auto c = writePreset ("Packs/Keys/C.preset");
    const auto outside = writeFile (home.getHome().getChildFile ("outside.preset"), validPresetText);
    auto& m = makeProcessor();
    CountingListener listener;
    m.addListener (&listener);

    // None of these is an existing file inside the root. They are an empty File, a file outside, a
    // path that climbs out with .., a folder and a missing file. None is deleted and no list
    // notice is raised.
    const std::vector<juce::File> nothing { {},
                                            outside,
                                            root().getChildFile ("../../outside.preset"),
                                            root().getChildFile ("Packs"),
                                            root().getChildFile ("missing.preset") };
    EXPECT_EQ (m.deletePresetFiles (nothing), 0);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (listener.listChanges, 0);

    // a, b and c are deleted, giving 3: outside is skipped, and the second c is already gone, so
    // it is not counted.
    EXPECT_EQ (m.deletePresetFiles ({ a, b, outside, c, c }), 3);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (a.exists() || b.exists() || c.exists());
    // readme.txt keeps Packs/Drums alive, while Packs/Keys is emptied and removed.
    EXPECT_TRUE (root().getChildFile ("Packs/Drums/readme.txt").existsAsFile());
    EXPECT_FALSE (root().getChildFile ("Packs/Keys").exists());
    EXPECT_EQ (indexOf ("A"), -1);
    m.removeListener (&listener);
}

TEST_F (PresetOperations, PreviousAndNextWrapAroundTheList)
{
    writePreset ("Zed.preset");
    auto& m = makeProcessor();
    const int last = (int) m.getPresetList().size() - 1;

    // With nothing current, previous goes to the last entry, and next from the last wraps to 0.
    ASSERT_TRUE (m.loadPreviousPreset());
    EXPECT_EQ (m.getCurrentIndex(), last) << "none current goes to the last";
    ASSERT_TRUE (m.loadNextPreset());
    EXPECT_EQ (m.getCurrentIndex(), 0) << "the last wraps to the first";
    ASSERT_TRUE (m.loadPreviousPreset());
    EXPECT_EQ (m.getCurrentIndex(), last);

    // An empty name clears the selection, and next then starts at 0.
    m.selectPresetByName ({}, false);
    ASSERT_EQ (m.getCurrentIndex(), -1);
    ASSERT_TRUE (m.loadNextPreset());
    EXPECT_EQ (m.getCurrentIndex(), 0);
    ASSERT_TRUE (m.loadNextPreset());
    EXPECT_EQ (m.getCurrentIndex(), 1);
}

TEST_F (PresetOperations, AFullDiskFailsTheWriteAndKeepsTheOldFiles)
{
    const auto warm = writePreset ("Warm.preset", presetText (-3.0f));
    // favorites.txt and startup.txt already exist, so the failed writes below must leave them as
    // they are.
    writeFile (root().getChildFile ("favorites.txt"), "Warm\r\nWarm Favourite Too");
    writeFile (root().getChildFile ("startup.txt"), "Warm");
    auto& m = makeProcessor();
    ASSERT_TRUE (m.loadPresetAt (indexOf ("Warm")));
    setPlain (ID::inputGain, 9.0f);
    const auto before = listTree (root());

    {
        // While this limit is in force, every write below returns false.
        ScopedFileSizeLimit limit (16);
        EXPECT_FALSE (m.savePreset ("Warm"));
        EXPECT_FALSE (m.savePreset ("Brand New"));
        EXPECT_FALSE (m.duplicatePreset (indexOf ("Glue Bus"), "Glue Copy"));
        // The star is set only once its file is written, so the failed write leaves it off.
        EXPECT_FALSE (m.toggleFavourite ("Another Favourite"));
        EXPECT_FALSE (m.isFavourite ("Another Favourite")) << "the star follows the file";
        EXPECT_FALSE (m.saveFavourites());
        EXPECT_FALSE (m.setStartupPreset ("Some Other Startup Preset"));
    }
    EXPECT_EQ (listTree (root()), before) << "old files intact, no temporary file left";
    EXPECT_EQ (m.getCurrentPresetName(), "Warm");
    EXPECT_TRUE (m.isDirty()) << "a failed save leaves the preset modified";

    // Renaming and deleting need no space.
    ScopedFileSizeLimit limit (16);
    // Renaming moves an existing file, so it succeeds under the same limit and the text arrives
    // intact.
    EXPECT_TRUE (m.renamePreset (indexOf ("Warm"), "Warmer"));
    EXPECT_EQ (fileText (root().getChildFile ("Warmer.preset")), presetText (-3.0f));
    EXPECT_FALSE (warm.exists());
}

TEST_F (PresetOperations, AReadOnlyFolderRefusesEveryChangeAndKeepsTheFiles)
{
    writePreset ("Warm.preset", presetText (-3.0f));
    writePreset ("Packs/Drums/Kick.preset", presetText (-4.0f));
    writeFile (root().getChildFile ("favorites.txt"), "Warm");
    auto& m = makeProcessor();
    const auto before = listTree (root());

    {
        // The root and the Drums pack are read-only for this scope, and every change below is
        // refused.
        ScopedReadOnlyFolders locked ({ root(), root().getChildFile ("Packs/Drums") }, home.getHome());
        EXPECT_FALSE (m.savePreset ("Warm"));
        EXPECT_FALSE (m.savePreset ("Brand New"));
        EXPECT_FALSE (m.duplicatePreset (indexOf ("Warm"), "Warm Copy"));
        EXPECT_FALSE (m.renamePreset (indexOf ("Warm"), "Cold"));
        EXPECT_FALSE (m.renamePreset (indexOf ("Kick"), "Snare"));
        EXPECT_FALSE (m.deletePresetAt (indexOf ("Warm")));
        EXPECT_FALSE (m.deletePresetAt (indexOf ("Kick")));
        EXPECT_EQ (m.deletePresetFiles ({ root().getChildFile ("Warm.preset") }), 0);
        EXPECT_FALSE (m.setStartupPreset ("Warm"));
        EXPECT_FALSE (m.toggleFavourite ("Cold"));
        EXPECT_FALSE (m.toggleFavourite ("Warm"));
        // Unstarring Warm failed, so it is still a favourite.
        EXPECT_TRUE (m.isFavourite ("Warm"));
        EXPECT_EQ (listTree (root()), before);
    }
    EXPECT_EQ (listTree (root()), before);
    // Both entries are still listed once the folders are writable again.
    EXPECT_GE (indexOf ("Warm"), 0);
    EXPECT_GE (indexOf ("Kick"), 0);
}

TEST_F (PresetOperations, APresetFileChangedSinceTheScanFailsToLoadAndKeepsTheSound)
{
    // Seven files are written and scanned, and six of them are then replaced or removed without
    // the manager knowing.
    for (auto* name : { "Deleted", "Garbage", "Fifo", "Folder", "Device", "Huge", "Good" })
        writePreset (juce::String (name) + ".preset");
    auto& m = makeProcessor();

    root().getChildFile ("Deleted.preset").deleteFile();
    writePreset ("Garbage.preset", "<Lanternmoth><PARAM id=\"inputGain\" value=\"-6\">");
    const auto fifo = root().getChildFile ("Fifo.preset");
    fifo.deleteFile();
    // A FIFO takes the file's place.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto folder = root().getChildFile ("Folder.preset");
    folder.deleteFile();
    folder.createDirectory();
    const auto device = root().getChildFile ("Device.preset");
    device.deleteFile();
    // A symbolic link to /dev/zero, a device whose reads never end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    // One byte over the 262144-byte limit.
    writePreset ("Huge.preset", paddedPreset (262145));

    ASSERT_TRUE (m.loadPresetAt (indexOf ("Good")));
    setPlain (ID::inputGain, 11.0f);
    const auto sound = parameterSnapshot();
    const int good = m.getCurrentIndex();

    // Each load returns false and leaves the sound, the index and the dirty flag as they were.
    for (auto* name : { "Deleted", "Garbage", "Fifo", "Folder", "Device", "Huge" })
    {
        ASSERT_GE (indexOf (name), 0) << name;
        EXPECT_FALSE (m.loadPresetAt (indexOf (name))) << name;
        EXPECT_EQ (parameterSnapshot(), sound) << name;
        EXPECT_EQ (m.getCurrentIndex(), good) << name;
        EXPECT_TRUE (m.isDirty()) << name;
    }

    // Deleting a file that is already gone still counts as deleted.
    EXPECT_TRUE (m.deletePresetAt (indexOf ("Deleted")));
    EXPECT_EQ (indexOf ("Deleted"), -1);
    EXPECT_FALSE (m.deletePresetAt (indexOf ("Folder"))) << "a folder in the file's place is not deleted";
    // The folder is still there.
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetOperations, ReadingAPresetFileRefusesAnythingButARegularFile)
{
    // The FIFO sits in the fixture's sources folder.
    const auto fifo = sources().getChildFile ("pipe.preset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    juce::String out = "unchanged";
    EXPECT_FALSE (Lanternmoth::readPresetFile (fifo, out)) << "returns at once instead of waiting for a writer";
    EXPECT_FALSE (Lanternmoth::readPresetFile (juce::File ("/dev/null"), out));
    EXPECT_FALSE (Lanternmoth::readPresetFile (sources(), out));
    // A FIFO, a device, a directory and an empty File are all refused, and out keeps its text.
    EXPECT_FALSE (Lanternmoth::readPresetFile (juce::File(), out));
    EXPECT_EQ (out, "unchanged");

    const auto good = writeFile (sources().getChildFile ("good.preset"), validPresetText);
    const auto link = sources().getChildFile ("link.preset");
    // A symbolic link to a regular file is followed, and out receives that file's text exactly.
    ASSERT_TRUE (good.createSymbolicLink (link, true));
    EXPECT_TRUE (Lanternmoth::readPresetFile (link, out));
    EXPECT_EQ (out, validPresetText);
}
} // namespace
