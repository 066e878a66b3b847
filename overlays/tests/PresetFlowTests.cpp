// The preset bar, the popup and the browser acting on a real preset folder
// in a temporary HOME: what the user does, the files that result, and the
// real alert windows and file choosers, answered as the user would.
#include "editor/EditorSwitches.h"
#include "overlays/PresetOverlays.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "presets/tests/PresetTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/KeyPresses.h"
#include "tests/support/ScopedReadOnlyFolders.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lanternmoth;
using namespace Lanternmoth::Testing;

// Fixture giving each test a fresh temporary HOME, a real processor and the editor's preset
// overlays over that HOME's preset folder. It is also the preset manager's listener, so list and
// current-preset changes reach the overlays as they would in the editor. Tests write their preset
// files first and call start() afterwards, because the processor scans the folder only when it is
// created.
class PresetFlows : public ::testing::Test, private PresetManager::Listener
{
protected:
    // Teardown order matters. Open alerts are closed while the overlays and manager they act on
    // still exist. The listener is removed only if start() ran, since manager() dereferences the
    // processor. The overlays are destroyed before the processor because they were built on its
    // manager.
    ~PresetFlows() override
    {
        dismissAllAlerts();
        if (processor != nullptr)
            manager().removeListener (this);
        overlays.reset();
        processor.reset();
    }

    // Preset root inside the temporary HOME's config folder; every path a test writes, reads or
    // deletes is relative to it.
    juce::File root() const { return home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth"); }

    // Writes a preset file under the root, creating any folders on the way, so
    // "Packs/Drums/Snare.preset" also makes "Packs/Drums". Without a text argument the file holds
    // validPresetText. Returns the file so a test can delete or move it later.
    juce::File writePreset (const juce::String& relativePath, const juce::String& text = validPresetText) const
    {
        const auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // The processor scans the folder as it is now; the editor's preset side
    // is built as the editor builds it.
    void start()
    {
        // A new processor scans the folder as it stands now, so files written after this call are
        // seen only after rescanUserPresets() and rebuildPresetList().
        processor = std::make_unique<LanternmothAudioProcessor>();
        // Registered before the overlays exist; the two callbacks below check for a null overlays
        // pointer for that gap and for tests that reset the overlays early.
        manager().addListener (this);
        // The lambda always returns 0.35, the figure the art test's 35 % strip crop refers to. The
        // two layout stores are the ones the popup and the window read their layouts from.
        overlays = std::make_unique<PresetOverlays> (
            manager(), desktop, host, art, [] { return 0.35f; }, popupLayout, windowLayout);
        overlays->addOverlaysTo (overlayList);
        // Replaces the launcher so nothing runs on the desktop; each call's arguments are recorded
        // as one string joined with " | ", e.g. {"xdg-open", "/path"} becomes "xdg-open | /path",
        // and the launch reports success.
        desktop.launch = [this] (const juce::StringArray& arguments)
        {
            launched.add (arguments.joinIntoString (" | "));
            return true;
        };
    }

    // Valid only after start(); before it the processor is null.
    PresetManager& manager() const { return processor->presetManager; }
    PresetWindow& window() const { return overlays->getPresetWindow(); }
    PresetSavePopup& popup() const { return overlays->getSavePopup(); }

    // Linear search by display name over the manager's list. The first match wins and -1 means
    // absent, which makes the following loadPresetAt or ASSERT fail visibly rather than pick a
    // wrong preset.
    int indexOf (const juce::String& name) const
    {
        for (size_t i = 0; i < manager().getPresetList().size(); ++i)
            if (manager().getPresetList()[i].name == name)
                return (int) i;
        return -1;
    }

    juce::String currentName() const { return manager().getCurrentPresetName(); }

    // Reads a parameter in its plain units (for example -7 for inputGain) straight from the
    // parameter's raw value, not the normalised 0..1 form.
    float plain (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }
    // Sets a parameter from a plain value by converting it to the 0..1 range the host-facing
    // setter takes. This goes through the host notification path, just as a knob turn would, so
    // the manager can see the change.
    void setPlain (const char* id, float value) const
    {
        auto& parameter = *processor->parameters.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    // The browser open on one group.
    void showGroup (const juce::String& group)
    {
        // Opens the window only when hidden, so repeated calls keep its state (such as selection
        // mode) instead of reopening it.
        if (! window().isVisible())
            overlays->openPresetWindow();
        window().selectGroupByName (group);
        // Rebuilds the visible rows now, so getVisibleIndices() and the row rectangles match the
        // chosen group before the next click is aimed.
        window().rebuildList();
    }

    // Where to press on the row that shows a preset: its text, or a box.
    juce::Point<float> presetPoint (const juce::String& name, int box = -1) const
    {
        // visible[i] is the manager list index of the preset drawn on row i, so rows[i] is that
        // preset's rectangle; both vectors come from the same rebuilt list.
        const auto& visible = window().getVisibleIndices();
        const auto rows = window().getPresetRows().getRowRects (window().getPresetFrame());
        for (size_t i = 0; i < visible.size(); ++i)
            if (manager().getPresetList()[(size_t) visible[i]].name == name)
            {
                const auto row = rows[i];
                // A negative box presses 20 px in from the row's left edge at mid height, on the
                // name text, which selects or ticks the preset. In these tests box 0 toggles the
                // favourite mark and box 1 asks to delete.
                if (box < 0)
                    return { (float) row.getX() + 20.0f, (float) row.getCentreY() };
                return PresetWindow::getRowBoxBounds (row, box).getCentre().toFloat();
            }
        // A name not in the current group's rows records a non-fatal failure and returns (0, 0),
        // so the test goes on and reports what that click then does.
        ADD_FAILURE() << name << " is not shown";
        return {};
    }

    // Where to press on a group's row (scrolled into view): its text, or its box.
    juce::Point<float> groupPoint (const juce::String& name, int box = -1)
    {
        // The group list's own rectangle: the wheel is aimed at its centre, and afterwards a row
        // counts as shown only if its centre lies inside it.
        const auto list = window().getNamedRect ("pw_groupList");
        // One wheel movement over the list before reading the row positions, so the wanted group's
        // row lies within the visible list area.
        host.wheel (list.getCentre().toFloat(), -100.0f);
        const auto& names = window().getGroupNamesShown();
        const auto rows = window().getGroupRows().getRowRects (window().getGroupFrame());
        const auto row = rows[(size_t) names.indexOf (name)];
        // The row rectangle is still returned when off screen; the recorded failure explains a
        // click that then misses.
        if (! list.contains (row.getCentre()))
            ADD_FAILURE() << name << " is not shown";
        // As in presetPoint: negative presses the name text, otherwise the centre of box number
        // box on the group's row (box 0 ticks the whole group in the export test).
        if (box < 0)
            return { (float) row.getX() + 20.0f, (float) row.getCentreY() };
        return PresetWindow::getRowBoxBounds (row, box).getCentre().toFloat();
    }

    // Strip box semantics as used here: outside selection mode box 0 opens the import chooser; box
    // 1 enters selection mode, and pressed again deletes the ticked presets or reports that
    // nothing is ticked; in selection mode box 0 exports the ticked presets.
    void clickStrip (int box) { host.click (window().getStripBoxBounds (box).getCentre().toFloat()); }
    void clickButton (int button)
    {
        // One window timer step runs before the click, so whatever that step updates is current
        // when the action button is hit.
        window().runTimerStep();
        host.click (window().getActionButton (button).getBounds().getCentre().toFloat());
    }

    void typeName (const juce::String& name)
    {
        // Sets the text with change notification on, and then delivers posted messages. This lets
        // the popup's asynchronous reaction (the taken-name check and the Save button's enabled
        // state) settle before the test inspects it.
        popup().getNameEditor().setText (name, true);
        deliverPostedMessages();
    }

    void pressReturn()
    {
        // Return is delivered to the name editor as a key press, the way the user confirms the
        // popup; the posted messages it causes are delivered before the caller checks files or
        // alerts.
        pressKeyOn (popup().getNameEditor(), juce::KeyPress (juce::KeyPress::returnKey));
        deliverPostedMessages();
    }

    // What the editor's timer does with an import: poll it to its end, then
    // show the imported group or say that it failed.
    bool runImportToEnd()
    {
        // Out-parameters filled by pollImport once the background import has finished.
        juce::String group;
        bool success = false;
        // Pumps the message loop until pollImport reports the import done; false if the limit of
        // 60000 runs out first, which the tests treat as a failed import.
        if (! OverlayHost::pumpUntil ([&] { return manager().pollImport (group, success); }, 60000))
            return false;
        // Only a successful import is handed to the overlays, which then select the imported group
        // in the browser.
        if (success)
            overlays->importFinished (group);
        return success;
    }

    // Name of the group the browser has selected, read from the same list the group rows are drawn
    // from.
    juce::String shownGroup() const { return window().getGroupNamesShown()[window().getSelectedGroup()]; }

    juce::String alertText()
    {
        const auto alert = waitForAlert();
        // Title and message joined as "Title: message", so one string comparison checks both. "no
        // alert" makes a missing alert show up in the failure text.
        return alert ? alert->title + ": " + alert->message : juce::String ("no alert");
    }

    // Temporary HOME, so presets, favourites and startup files land in a throwaway folder.
    TempHome home;
    // Off-screen host of the given size that turns points into real mouse clicks and wheel moves
    // on the overlays.
    OverlayHost host { 1200, 1600 };
    EditorArt art;
    // Layout stores named by their JSON file, each with its own pair of default sizes.
    LayoutStore popupLayout { "save-popup-layout.json", 300.0f, 162.0f };
    LayoutStore windowLayout { "preset-window-layout.json", 1800.0f, 1355.0f };
    // Desktop bridge whose launch and launchChooser hooks tests replace to record or drive what
    // would reach the desktop.
    DesktopBridge desktop;
    std::unique_ptr<LanternmothAudioProcessor> processor;
    std::unique_ptr<PresetOverlays> overlays;
    // Filled by addOverlaysTo in start(); kept alive for the fixture's lifetime.
    std::vector<juce::Component*> overlayList;
    // One entry per desktop launch, filled by the hook set in start().
    juce::StringArray launched;

private:
    // Forwarded only while the overlays exist, since the overlays are created after the listener
    // is added and some tests destroy them early.
    void presetListChanged() override
    {
        if (overlays != nullptr)
            overlays->presetListChanged();
    }
    void currentPresetChanged() override
    {
        if (overlays != nullptr)
            overlays->currentPresetChanged();
    }
};

juce::String readText (const juce::File& file) { return file.loadFileAsString(); }

// Entry names of a zip, sorted case-sensitively so comparisons do not depend on entry order. For
// example, "Kick 2.preset" sorts before "Kick.preset" because a space sorts before a dot.
juce::StringArray archiveNames (const juce::File& zipFile)
{
    juce::ZipFile zip (zipFile);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}
} // namespace

// Zed.preset is written so the list holds a user preset as well as the built-in ones; the table
// needs at least five entries for index 4.
TEST_F (PresetFlows, PreviousAndNextWrapAroundTheList)
{
    writePreset ("Zed.preset");
    start();
    // Index of the final list entry, the expected result of stepping back from the first entry or
    // from no current preset.
    const int last = (int) manager().getPresetList().size() - 1;

    // Current preset before, the button, the current preset after.
    const struct
    {
        // -1 stands for no current preset; stepping back from it lands on the last entry and
        // stepping forward on the first, just like wrapping at the ends.
        int from;
        bool next;
        int to;
    } cases[] { { -1, false, last }, { -1, true, 0 }, { 0, false, last },
                { last, true, 0 },   { 3, true, 4 },  { 3, false, 2 } };

    for (const auto& c : cases)
    {
        // An empty name leaves no preset current, which the ASSERT below checks as index -1 before
        // the step.
        manager().selectPresetByName (c.from < 0 ? juce::String() : manager().getPresetList()[(size_t) c.from].name,
                                      false);
        ASSERT_EQ (manager().getCurrentIndex(), c.from);
        if (c.next)
            overlays->nextPreset();
        else
            overlays->previousPreset();
        EXPECT_EQ (manager().getCurrentIndex(), c.to) << "from " << c.from << (c.next ? " next" : " previous");
    }
    // 50 is a short wait: stepping through presets must not raise any alert.
    EXPECT_FALSE (waitForAlert (50)) << "stepping reports nothing";
}

TEST_F (PresetFlows, SavingANewPresetGoesThroughThePopup)
{
    start();
    // A changed parameter value that the new preset must keep, checked below by loading the preset
    // back.
    setPlain ("inputGain", -7.0f);
    overlays->saveCurrentPreset();

    ASSERT_TRUE (popup().isVisible());
    EXPECT_FALSE (popup().isRenameMode());
    // The popup starts with the current preset's name, Init, which already counts as taken, so
    // Save begins disabled.
    EXPECT_EQ (popup().getNameEditor().getText(), "Init");
    EXPECT_FALSE (popup().getSaveButton().isEnabled()) << "Init counts as taken";

    typeName ("Boom-Bap Bus");
    EXPECT_TRUE (popup().isNameExisting()) << "a built-in preset's name";
    // Surrounding spaces are dropped: "  My Kick " is saved as "My Kick.preset" and becomes the
    // current name "My Kick".
    typeName ("  My Kick ");
    EXPECT_TRUE (popup().getSaveButton().isEnabled());
    pressReturn();

    EXPECT_FALSE (popup().isVisible());
    EXPECT_TRUE (root().getChildFile ("My Kick.preset").existsAsFile());
    EXPECT_EQ (currentName(), "My Kick");
    // Moves the value away before reloading, so the check below proves the file holds -7 rather
    // than the live value.
    setPlain ("inputGain", 3.0f);
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("My Kick")));
    EXPECT_NEAR (plain ("inputGain"), -7.0f, 1.0e-4f);
    EXPECT_FALSE (waitForAlert (50));
}

// A current user preset is overwritten in place without a popup; a current built-in preset cannot
// be overwritten, so the popup opens on its name, already marked as taken.
TEST_F (PresetFlows, SaveOverwritesACurrentUserPresetAtOnceAndABuiltInOneOpensThePopup)
{
    writePreset ("Warm.preset", presetText (-3.0f));
    start();
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Warm")));
    setPlain ("inputGain", 5.0f);

    // Warm is a user preset and current, so saving writes its file at once with inputGain 5.
    overlays->saveCurrentPreset();
    EXPECT_FALSE (popup().isVisible());
    EXPECT_FALSE (waitForAlert (50));
    setPlain ("inputGain", 0.0f);
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Warm")));
    EXPECT_NEAR (plain ("inputGain"), 5.0f, 1.0e-4f);

    // Hard Hitter is a built-in preset, shown in the Drum Bus group in later tests.
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Hard Hitter")));
    overlays->saveCurrentPreset();
    ASSERT_TRUE (popup().isVisible());
    EXPECT_EQ (popup().getNameEditor().getText(), "Hard Hitter");
    EXPECT_TRUE (popup().isNameExisting());
}

// Saving a current preset that lives in a pack folder writes that pack file, keeps the preset in
// its group and leaves it clean.
TEST_F (PresetFlows, SavingOverAPackPresetWritesThePacksOwnFile)
{
    writePreset ("Packs/Drums/Snare.preset", presetText (-3.0f));
    start();
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Snare")));
    setPlain ("inputGain", 4.0f);

    overlays->saveCurrentPreset();
    EXPECT_FALSE (popup().isVisible());
    EXPECT_FALSE (waitForAlert (50));
    // The save must not write a root-level copy; the pack file under Packs/Drums is the one
    // updated.
    EXPECT_FALSE (root().getChildFile ("Snare.preset").exists()) << "no second copy in the root";
    EXPECT_EQ (currentName(), "Snare");
    EXPECT_FALSE (manager().isDirty());

    setPlain ("inputGain", 0.0f);
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Snare")));
    EXPECT_NEAR (plain ("inputGain"), 4.0f, 1.0e-4f);
    EXPECT_EQ (manager().getPresets()[(size_t) manager().getCurrentIndex()].group, "Drums");
}

// The current preset's file was removed outside the plug-in (its pack's
// folder too): save writes it again under its name, where it was, and the
// preset stays current and clean. When that write fails, the alert says that
// nothing was saved.
TEST_F (PresetFlows, SavingAPresetWhoseFileWasRemovedWritesItAgainUnderItsName)
{
    // Each case names the preset's path, what is deleted before saving (the file, or in the last
    // case the whole pack folder) and the group the preset must still report afterwards.
    const struct
    {
        const char* path;
        const char* removed; // what the user removed, relative to the root
        const char* group;
    } cases[] { { "Warm.preset", "Warm.preset", "User Presets" },
                { "Packs/Drums/Snare.preset", "Packs/Drums/Snare.preset", "Drums" },
                { "Packs/Hats/Open.preset", "Packs/Hats", "Hats" } };

    for (const auto& c : cases)
        writePreset (c.path, presetText (-3.0f));
    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto name = root().getChildFile (c.path).getFileNameWithoutExtension();
        ASSERT_TRUE (manager().loadPresetAt (indexOf (name)));
        // deleteRecursively covers both a single file and the Packs/Hats folder of the third case.
        ASSERT_TRUE (root().getChildFile (c.removed).deleteRecursively());
        setPlain ("inputGain", 6.0f);

        overlays->saveCurrentPreset();
        // On failure the streamed alertText() shows which alert appeared.
        EXPECT_FALSE (waitForAlert (50)) << alertText();
        EXPECT_FALSE (popup().isVisible());
        // The save recreates any missing folders, so Packs/Hats/Open.preset exists again.
        EXPECT_TRUE (root().getChildFile (c.path).existsAsFile());
        EXPECT_EQ (currentName(), name);
        EXPECT_FALSE (manager().isDirty());
        EXPECT_EQ (manager().getPresets()[(size_t) manager().getCurrentIndex()].group, c.group);

        setPlain ("inputGain", 0.0f);
        ASSERT_TRUE (manager().loadPresetAt (indexOf (name)));
        EXPECT_NEAR (plain ("inputGain"), 6.0f, 1.0e-4f);
    }

    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Warm")));
    ASSERT_TRUE (root().getChildFile ("Warm.preset").deleteFile());
    {
        // A file-size limit of 16 for this scope only, so writing the recreated preset fails; the
        // limit is lifted before the alert is read.
        ScopedFileSizeLimit full (16);
        overlays->saveCurrentPreset();
    }
    EXPECT_EQ (alertText(), "Preset could not be saved: The preset's file was removed and couldn't be written "
                            "again. Nothing was saved.");
    answerAlert ("OK");
    // The failed rewrite must leave no partial file at the old path.
    EXPECT_FALSE (root().getChildFile ("Warm.preset").exists());
}

TEST_F (PresetFlows, AFailedWriteIsShownAndLeavesEverythingAsItWas)
{
    writePreset ("Warm.preset", presetText (-3.0f));
    // A favourites list holding Warm, so the favourite toggle attempted under the limit has an
    // existing file to keep unchanged.
    writePreset ("favorites.txt", "Warm");
    start();
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Warm")));
    setPlain ("inputGain", 5.0f);
    // Snapshot of the whole preset tree, compared at the end to show that no failed write changed
    // a file or left a temporary one.
    const auto before = listTree (root());

    {
        // Under the limit every write fails. Each action below gets its own alert text, and the
        // popup and favourites keep their state.
        ScopedFileSizeLimit full (16);
        overlays->saveCurrentPreset();
        EXPECT_EQ (alertText(),
                   "Preset could not be saved: The preset couldn't be written. The saved preset is unchanged.");
        answerAlert ("OK");

        // Saving under a new name fails too; the popup stays open with the typed name so the user
        // can try another.
        overlays->showSavePresetPopup();
        typeName ("Brand New");
        pressReturn();
        EXPECT_EQ (alertText(), "Preset could not be saved: The preset couldn't be written. Try a different name.");
        answerAlert ("OK");
        EXPECT_TRUE (popup().isVisible()) << "the popup stays open";
        EXPECT_EQ (popup().getNameEditor().getText(), "Brand New");

        // A duplicate that cannot be written leaves no "Warm Copy" in the list, as the check after
        // the block shows.
        overlays->duplicatePresetAsCopy (indexOf ("Warm"));
        EXPECT_EQ (alertText(), "Preset could not be duplicated: The copy couldn't be written. Nothing was changed.");
        answerAlert ("OK");

        // Escape on the name editor closes the popup; the test pumps until it is hidden before
        // using the browser underneath.
        pressKeyOn (popup().getNameEditor(), juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (OverlayHost::pumpUntil ([this] { return ! popup().isVisible(); })) << "Escape closes the popup";
        showGroup ("Drum Bus");
        // Box 0 on Boom-Bap Bus toggles its favourite mark, which needs a write of the favourites
        // list.
        host.click (presetPoint ("Boom-Bap Bus", 0));
        EXPECT_EQ (alertText(),
                   "Favourite could not be saved: The favourites list couldn't be written. Nothing was changed.");
        answerAlert ("OK");
        // The in-memory favourite set still matches the file after the failed write: Boom-Bap Bus
        // not added, Warm still present.
        EXPECT_FALSE (manager().isFavourite ("Boom-Bap Bus")) << "the set follows the file";
        EXPECT_TRUE (manager().isFavourite ("Warm"));
    }

    EXPECT_EQ (listTree (root()), before) << "no file changed, no temporary file left";
    EXPECT_EQ (currentName(), "Warm");
    EXPECT_EQ (indexOf ("Warm Copy"), -1);
}

TEST_F (PresetFlows, RenamingMovesTheFileAndTheNextPopupSavesAgain)
{
    writePreset ("Warm.preset", presetText (-3.0f));
    // Warm is also the startup preset, so the rename must move the startup mark to the new name.
    writePreset ("startup.txt", "Warm");
    start();
    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Warm")));

    showGroup ("User Presets");
    clickButton (PresetWindow::renameAction);
    ASSERT_TRUE (popup().isVisible());
    EXPECT_TRUE (popup().isRenameMode());
    EXPECT_EQ (popup().getNameEditor().getText(), "Warm");
    // In rename mode the preset's own name counts as taken, so Save starts disabled until the name
    // changes.
    EXPECT_FALSE (popup().getSaveButton().isEnabled()) << "its own name counts as taken";

    typeName ("Cold");
    host.click (popup().getSaveButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE (popup().isVisible());
    EXPECT_FALSE (root().getChildFile ("Warm.preset").exists());
    // The renamed file keeps the old contents exactly; only the name moves.
    EXPECT_EQ (readText (root().getChildFile ("Cold.preset")), presetText (-3.0f));
    EXPECT_EQ (currentName(), "Cold");
    EXPECT_EQ (manager().getStartupPreset(), "Cold") << "the startup mark follows";

    // Opening the popup for saving after a rename runs in save mode again, so "Fresh" becomes a
    // new file and Cold stays.
    overlays->showSavePresetPopup();
    EXPECT_FALSE (popup().isRenameMode());
    typeName ("Fresh");
    pressReturn();
    EXPECT_TRUE (root().getChildFile ("Cold.preset").existsAsFile()) << "saved, not renamed";
    EXPECT_TRUE (root().getChildFile ("Fresh.preset").existsAsFile());
}

TEST_F (PresetFlows, AFailedRenameStaysOpenAndCancelLeavesThePreset)
{
    writePreset ("Warm.preset", presetText (-3.0f));
    start();
    overlays->showRenamePresetPopup (indexOf ("Warm"));

    {
        // Makes the root read-only for this scope, so the rename's file move fails while the popup
        // is still open.
        ScopedReadOnlyFolders locked ({ root() }, home.getHome());
        typeName ("Cold");
        pressReturn();
        EXPECT_EQ (alertText(), "Preset could not be renamed: That name can't be used. Try a different one.");
        answerAlert ("OK");
    }
    EXPECT_TRUE (popup().isVisible());
    EXPECT_TRUE (popup().isRenameMode());

    // Cancel closes the popup and leaves Warm where it was, despite the failed attempt.
    host.click (popup().getCancelButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE (popup().isVisible());
    EXPECT_TRUE (root().getChildFile ("Warm.preset").existsAsFile());

    // The next popup opened for saving is in save mode again, not rename.
    overlays->showSavePresetPopup();
    typeName ("Cold");
    pressReturn();
    EXPECT_TRUE (root().getChildFile ("Warm.preset").existsAsFile()) << "the next opening saves";
    EXPECT_TRUE (root().getChildFile ("Cold.preset").existsAsFile());
}

TEST_F (PresetFlows, TheRenameActsOnThePresetItWasOpenedForWhenTheListChanges)
{
    writePreset ("Kick.preset", presetText (-1.0f));
    writePreset ("Snare.preset", presetText (-2.0f));
    start();
    // Index of Kick when the popup opens; after the rescan below that index holds Aardvark, which
    // sorts in ahead of Kick.
    const int kick = indexOf ("Kick");
    overlays->showRenamePresetPopup (kick);

    // An import lands meanwhile and the list moves down by one.
    writePreset ("Aardvark.preset", presetText (-9.0f));
    // Simulates an import arriving while the name is typed: rescan and rebuild shift every later
    // index down by one.
    manager().rescanUserPresets();
    manager().rebuildPresetList();
    ASSERT_EQ (manager().getPresetList()[(size_t) kick].name, "Aardvark");

    typeName ("Tom");
    pressReturn();
    EXPECT_FALSE (waitForAlert (50));
    // Tom has Kick's contents (-1) and Aardvark is untouched, so the rename followed the preset it
    // was opened for, not the stale index.
    EXPECT_EQ (readText (root().getChildFile ("Tom.preset")), presetText (-1.0f));
    EXPECT_EQ (readText (root().getChildFile ("Aardvark.preset")), presetText (-9.0f));
    EXPECT_FALSE (root().getChildFile ("Kick.preset").exists());

    // When the preset is gone by then, nothing is renamed and the user hears of it.
    overlays->showRenamePresetPopup (indexOf ("Snare"));
    // The target disappears between opening the popup and confirming; the rename must fail with an
    // alert and create nothing.
    root().getChildFile ("Snare.preset").deleteFile();
    manager().rescanUserPresets();
    manager().rebuildPresetList();
    typeName ("Clap");
    pressReturn();
    EXPECT_EQ (alertText(),
               "Preset could not be renamed: The preset changed while its name was being typed. Nothing was renamed.");
    answerAlert ("OK");
    EXPECT_FALSE (root().getChildFile ("Clap.preset").exists());
    EXPECT_FALSE (popup().isVisible());
}

TEST_F (PresetFlows, DuplicatingPicksTheNextFreeCopyName)
{
    writePreset ("Warm.preset", presetText (-3.0f));
    writePreset ("Warm Copy.preset", presetText (-4.0f));
    // A case-differing "warm copy 2" in another pack still blocks that name, so the next free name
    // for Warm is "Warm Copy 3".
    writePreset ("Packs/Old/warm copy 2.preset", presetText (-5.0f));
    start();

    EXPECT_EQ (overlays->makeCopyName (indexOf ("Warm")), "Warm Copy 3");
    // The copy of a copy gets another " Copy" suffix rather than a number: "Warm Copy Copy".
    EXPECT_EQ (overlays->makeCopyName (indexOf ("Warm Copy")), "Warm Copy Copy");

    showGroup ("User Presets");
    // Pressing the row text makes Warm current, so the Duplicate button acts on it; the copy then
    // becomes current.
    host.click (presetPoint ("Warm"));
    clickButton (PresetWindow::duplicateAction);
    EXPECT_EQ (readText (root().getChildFile ("Warm Copy 3.preset")), presetText (-3.0f));
    EXPECT_EQ (currentName(), "Warm Copy 3");

    ASSERT_TRUE (manager().loadPresetAt (indexOf ("Hard Hitter")));
    clickButton (PresetWindow::duplicateAction);
    const auto copy = root().getChildFile ("Hard Hitter Copy.preset");
    EXPECT_TRUE (copy.existsAsFile()) << "a built-in preset becomes a user preset";
    // The copy of a built-in preset is listed as a user preset (isUser is 1).
    EXPECT_EQ (manager().getPresetList()[(size_t) indexOf ("Hard Hitter Copy")].isUser, 1);
    // Duplicating again acts on the now-current copy, giving "Hard Hitter Copy Copy".
    clickButton (PresetWindow::duplicateAction);
    EXPECT_TRUE (root().getChildFile ("Hard Hitter Copy Copy.preset").existsAsFile()) << "the copy is now current";
    EXPECT_FALSE (waitForAlert (50));
}

TEST_F (PresetFlows, FavouriteAndStartupMarksToggle)
{
    writePreset ("Warm.preset");
    start();
    showGroup ("User Presets");

    host.click (presetPoint ("Warm", 0));
    EXPECT_TRUE (manager().isFavourite ("Warm"));
    // The favourites list is written as the preset names in favorites.txt; one favourite gives
    // exactly "Warm".
    EXPECT_EQ (readText (root().getChildFile ("favorites.txt")), "Warm");
    host.click (presetPoint ("Warm", 0));
    EXPECT_FALSE (manager().isFavourite ("Warm"));

    showGroup ("Drum Bus");
    host.click (presetPoint ("Hard Hitter", 0));
    EXPECT_TRUE (manager().isFavourite ("Hard Hitter")) << "built-in presets too";

    host.click (presetPoint ("Hard Hitter"));
    EXPECT_EQ (currentName(), "Hard Hitter");
    // The Startup button marks the current preset; startup.txt holds its name (trimmed before
    // comparing).
    clickButton (PresetWindow::startupAction);
    EXPECT_EQ (readText (root().getChildFile ("startup.txt")).trim(), "Hard Hitter");
    showGroup ("User Presets");
    host.click (presetPoint ("Warm"));
    clickButton (PresetWindow::startupAction);
    EXPECT_EQ (manager().getStartupPreset(), "Warm") << "the mark moves";
    // Pressing Startup on the preset that already holds the mark clears it and removes
    // startup.txt.
    clickButton (PresetWindow::startupAction);
    EXPECT_EQ (manager().getStartupPreset(), "") << "and goes";
    EXPECT_FALSE (root().getChildFile ("startup.txt").exists());
}

TEST_F (PresetFlows, EveryDeleteOfAUserPresetAsksFirst)
{
    writePreset ("Kick.preset");
    writePreset ("Snare.preset");
    start();
    showGroup ("User Presets");

    // Box 1 on the row asks before deleting; the question names the preset and offers OK and
    // Cancel.
    host.click (presetPoint ("Kick", 1));
    auto alert = waitForAlert();
    ASSERT_TRUE (alert);
    EXPECT_EQ (alert->title, "Remove preset");
    EXPECT_EQ (alert->message, "Remove \"Kick\" from disk? This can't be undone.");
    EXPECT_EQ (alert->buttons, juce::StringArray ({ "OK", "Cancel" }));
    answerAlert ("Cancel");
    EXPECT_TRUE (root().getChildFile ("Kick.preset").existsAsFile());

    // Answering OK removes the file and the list entry, and raises no further alert.
    host.click (presetPoint ("Kick", 1));
    answerAlert ("OK");
    EXPECT_FALSE (root().getChildFile ("Kick.preset").exists());
    EXPECT_EQ (indexOf ("Kick"), -1);
    EXPECT_FALSE (waitForAlert (50));

    // The Delete button asks as well.
    host.click (presetPoint ("Snare"));
    clickButton (PresetWindow::deleteAction);
    EXPECT_EQ (alertText(), "Remove preset: Remove \"Snare\" from disk? This can't be undone.");
    answerAlert ("Cancel");
    EXPECT_TRUE (root().getChildFile ("Snare.preset").existsAsFile());
    clickButton (PresetWindow::deleteAction);
    answerAlert ("OK");
    EXPECT_FALSE (root().getChildFile ("Snare.preset").exists());
    // Deleting the current preset leaves Init as the current name.
    EXPECT_EQ (currentName(), "Init");
}

TEST_F (PresetFlows, TheDeleteActsOnThePresetNamedInTheQuestion)
{
    writePreset ("Kick.preset", presetText (-1.0f));
    start();
    // The question is asked for Kick; the list then changes under it before the answer.
    overlays->confirmDeletePreset (indexOf ("Kick"));
    ASSERT_TRUE (waitForAlert());

    writePreset ("Aardvark.preset", presetText (-9.0f));
    manager().rescanUserPresets();
    manager().rebuildPresetList();
    // OK removes Kick, found by the preset the question named and not by the index it was asked
    // with, since Aardvark now sits at that index.
    answerAlert ("OK");

    EXPECT_FALSE (root().getChildFile ("Kick.preset").exists());
    EXPECT_TRUE (root().getChildFile ("Aardvark.preset").existsAsFile());

    // Gone or changed by then: nothing is removed, and the user is told.
    overlays->confirmDeletePreset (indexOf ("Aardvark"));
    ASSERT_TRUE (waitForAlert());
    // The preset asked about is renamed on disk before the answer, so the delete finds it changed
    // and removes nothing.
    root().getChildFile ("Aardvark.preset").moveFileTo (root().getChildFile ("Beaver.preset"));
    manager().rescanUserPresets();
    manager().rebuildPresetList();
    answerAlert ("OK");
    // The first OK answered the question; this alert reports the refusal.
    EXPECT_EQ (alertText(),
               "Preset could not be removed: The preset changed while you were asked. Nothing was removed.");
    answerAlert ("OK");
    EXPECT_TRUE (root().getChildFile ("Beaver.preset").existsAsFile());
}

TEST_F (PresetFlows, AFailedDeleteIsShownAndKeepsTheFile)
{
    writePreset ("Packs/Drums/Kick.preset");
    start();
    overlays->confirmDeletePreset (indexOf ("Kick"));
    ASSERT_TRUE (waitForAlert());
    {
        // A read-only pack folder during the answer makes the removal fail; the file stays and an
        // alert says so.
        ScopedReadOnlyFolders locked ({ root().getChildFile ("Packs/Drums") }, home.getHome());
        answerAlert ("OK");
    }
    EXPECT_EQ (alertText(), "Preset could not be removed: The preset file couldn't be removed from disk.");
    EXPECT_TRUE (root().getChildFile ("Packs/Drums/Kick.preset").existsAsFile());
}

TEST_F (PresetFlows, TickedPresetsAreRemovedTogetherAfterOneQuestion)
{
    writePreset ("Kick.preset");
    writePreset ("Snare.preset");
    writePreset ("Packs/Drums/Hat.preset");
    writePreset ("Packs/Locked/Ride.preset");
    start();
    showGroup ("User Presets");

    // Entering selection mode and pressing Delete again with nothing ticked only explains what to
    // do.
    clickStrip (1);
    clickStrip (1);
    EXPECT_EQ (alertText(), "Nothing selected: Tick a group or some presets first, then tap Delete.");
    answerAlert ("OK");

    // In selection mode, pressing a row's text ticks that preset instead of loading it.
    clickStrip (1);
    host.click (presetPoint ("Kick"));
    clickStrip (1);
    EXPECT_EQ (alertText(), "Remove presets: Remove 1 preset from disk? This can't be undone.");
    answerAlert ("Cancel");
    EXPECT_TRUE (root().getChildFile ("Kick.preset").existsAsFile());

    clickStrip (1);
    host.click (presetPoint ("Kick"));
    host.click (presetPoint ("Snare"));
    // Ticks survive switching groups, so one question covers presets from two groups: "3 presets".
    showGroup ("Drums");
    host.click (presetPoint ("Hat"));
    clickStrip (1);
    EXPECT_EQ (alertText(), "Remove presets: Remove 3 presets from disk? This can't be undone.");
    EXPECT_FALSE (window().isInSelectionMode()) << "selection ends before the answer";
    answerAlert ("OK");
    // Packs/Drums held only Hat, so its now empty folder is expected gone as well.
    for (auto* gone : { "Kick.preset", "Snare.preset", "Packs/Drums" })
        EXPECT_FALSE (root().getChildFile (gone).exists()) << gone;
    EXPECT_FALSE (waitForAlert (50));

    // One of two cannot be removed (a folder has taken its place since it
    // was ticked): the other goes, and the user is told.
    writePreset ("Clap.preset");
    manager().rescanUserPresets();
    manager().rebuildPresetList();
    const auto ride = root().getChildFile ("Packs/Locked/Ride.preset");
    // Deletes a given list of files behind one question, outside the browser.
    overlays->confirmDeletePresetFiles ({ root().getChildFile ("Clap.preset"), ride });
    ASSERT_TRUE (waitForAlert());
    // Ride is swapped for a folder of the same name after the question, so its removal fails while
    // Clap's succeeds.
    ride.deleteFile();
    ride.createDirectory();
    answerAlert ("OK");
    EXPECT_EQ (
        alertText(),
        "Presets could not be removed: 1 of the 2 presets couldn't be removed from disk. The others were removed.");
    answerAlert ("OK");
    EXPECT_FALSE (root().getChildFile ("Clap.preset").exists());
    EXPECT_TRUE (ride.isDirectory());

    // Both paths are folders now, so neither can be removed and the alert uses the "None of" form.
    overlays->confirmDeletePresetFiles ({ ride, root().getChildFile ("Packs/Locked") });
    answerAlert ("OK");
    EXPECT_EQ (alertText(), "Presets could not be removed: None of the 2 presets could be removed from disk.");
}

TEST_F (PresetFlows, AnAnswerAfterTheEditorHasGoneDoesNothing)
{
    writePreset ("Kick.preset");
    start();
    overlays->confirmDeletePreset (indexOf ("Kick"));
    ASSERT_TRUE (waitForAlert());
    // The editor side goes away while the question is open; the answer must then leave the file
    // alone.
    overlays.reset();
    answerAlert ("OK");
    EXPECT_TRUE (root().getChildFile ("Kick.preset").existsAsFile());
}

TEST_F (PresetFlows, AFailedLoadIsShownAndTheListStillRebuilt)
{
    writePreset ("Broken.preset");
    start();
    showGroup ("User Presets");
    // The file turns invalid after the list was built, so the list still shows Broken but loading
    // it fails.
    root().getChildFile ("Broken.preset").replaceWithText ("not a preset");

    host.click (presetPoint ("Broken"));
    EXPECT_EQ (alertText(), "Preset could not be loaded: The preset is invalid, too large, or unavailable. Your "
                            "current sound is unchanged.");
    EXPECT_EQ (currentName(), "Init");
}

TEST_F (PresetFlows, RevealOpensThePresetFolderWithoutAShell)
{
    start();
    overlays->openPresetWindow();
    clickButton (PresetWindow::revealAction);
    // The folder is opened by passing the program and the path as separate arguments, which the
    // launch hook joins with " | ".
    EXPECT_EQ (launched, juce::StringArray ("xdg-open | " + root().getFullPathName()));
}

namespace
{
// Drives the framework's own file browser on screen: picks a file or folder
// by name in its folder and presses the button with that text.
bool chooseInFileBrowser (const juce::File& choice, const juce::String& buttonText)
{
    // Waits until the framework's file chooser dialog is the modal component; false if it never
    // appears.
    if (! OverlayHost::pumpUntil ([] { return findModal<juce::FileChooserDialogBox>() != nullptr; }))
        return false;
    auto* dialog = findModal<juce::FileChooserDialogBox>();
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    if (browser == nullptr)
        return false;

    // Navigates to the choice's folder and types its name, as a user would before pressing the
    // button.
    browser->setRoot (choice.getParentDirectory());
    browser->setFileName (choice.getFileName());

    juce::TextButton* button = nullptr;
    // Depth-first search of the whole dialog for a text button with the given label; if several
    // match, the last one visited is kept.
    std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == buttonText)
                button = b;
            find (*child);
        }
    };
    find (*dialog);
    // The button may be disabled until the browser has taken the typed name, so the test waits for
    // it to be enabled before clicking.
    if (button == nullptr || ! OverlayHost::pumpUntil ([button] { return button->isEnabled(); }))
        return false;

    button->triggerClick();
    // True once the dialog is no longer the modal component, meaning the chooser has handed back
    // its answer.
    return OverlayHost::pumpUntil ([dialog] { return findModal<juce::FileChooserDialogBox>() != dialog; });
}

juce::File makeZip (const juce::File& target, const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // Builds the zip in memory: each entry's text is copied into its own stream (the true
    // argument) at compression level 9.
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9, name,
                          juce::Time::getCurrentTime());
    // The target is deleted first because a file output stream on an existing file writes after
    // its old contents.
    target.deleteFile();
    juce::FileOutputStream out (target);
    builder.writeToStream (out, nullptr);
    return target;
}
} // namespace

TEST_F (PresetFlows, ImportingAPackThroughTheFileBrowserShowsItsGroup)
{
    start();
    const auto sources = home.getHome().getChildFile ("sources");
    sources.createDirectory();
    // Two presets under Packs/Drums and a text file; the import is expected to create the Drums
    // pack with just the two presets.
    const auto zip = makeZip (sources.getChildFile ("Bundle.zip"), { { "Packs/Drums/Kick.preset", presetText (-1.0f) },
                                                                     { "Packs/Drums/Snare.preset", presetText (-2.0f) },
                                                                     { "readme.txt", "hello" } });

    overlays->openPresetWindow();
    clickStrip (0);
    // Strip box 0 outside selection mode opens the import chooser; the real file browser picks the
    // zip.
    ASSERT_TRUE (chooseInFileBrowser (zip, "Open"));
    ASSERT_TRUE (runImportToEnd());
    EXPECT_EQ (readText (root().getChildFile ("Packs/Drums/Snare.preset")), presetText (-2.0f));
    EXPECT_EQ (shownGroup(), "Drums") << "the browser shows the new pack";
    // The shown group holds exactly the two imported presets; readme.txt did not become a preset.
    EXPECT_EQ (window().getVisibleIndices().size(), 2u);

    // A folder of presets becomes a pack named after the folder.
    const auto folder = sources.getChildFile ("Hats");
    folder.createDirectory();
    folder.getChildFile ("Open.preset").replaceWithText (presetText (-3.0f));
    folder.getChildFile ("Closed.preset").replaceWithText (presetText (-4.0f));
    clickStrip (0);
    ASSERT_TRUE (chooseInFileBrowser (folder, "Open"));
    ASSERT_TRUE (runImportToEnd());
    EXPECT_EQ (shownGroup(), "Hats");
    EXPECT_TRUE (root().getChildFile ("Packs/Hats/Closed.preset").existsAsFile());

    // Cancelling the chooser does nothing.
    clickStrip (0);
    ASSERT_TRUE (OverlayHost::pumpUntil ([] { return findModal<juce::FileChooserDialogBox>() != nullptr; }));
    // Closing the dialog with result 0 is the user's cancel.
    findModal<juce::FileChooserDialogBox>()->exitModalState (0);
    deliverPostedMessages(); // the chooser's answer
    juce::String group;
    bool success = false;
    // Polling reports nothing because no import was started by the cancelled chooser.
    EXPECT_FALSE (manager().pollImport (group, success)) << "no import started";
}

TEST_F (PresetFlows, ExportWritesWhatItCanAndCountsWhatThePackHolds)
{
    writePreset ("Kick.preset", presetText (-1.0f));
    writePreset ("Packs/Drums/Kick.preset", presetText (-2.0f));
    writePreset ("Packs/Drums/Hat.preset", presetText (-3.0f));
    start();

    // The desktop's own dialog stands in as the framework's browser, so the
    // test can drive it; the flags are the ones asked for.
    std::unique_ptr<juce::FileChooser> shown;
    int flagsAsked = 0;
    // The hook ignores the chooser it is given and opens a framework chooser with the same title,
    // default target and filter. That makes the browser one chooseInFileBrowser can drive, while
    // still passing the requested flags and the result callback through.
    desktop.launchChooser = [&] (juce::FileChooser&, int flags, std::function<void (const juce::FileChooser&)> done)
    {
        flagsAsked = flags;
        shown = std::make_unique<juce::FileChooser> ("Export preset pack", PresetOverlays::getDefaultExportTarget(),
                                                     "*.zip", false);
        shown->launchAsync (flags, [done] (const juce::FileChooser& chooser) { done (chooser); });
    };

    showGroup ("All Presets");
    // Selection mode, then Export with nothing ticked, gives the explanation for Export.
    clickStrip (1);
    clickStrip (0);
    EXPECT_EQ (alertText(), "Nothing selected: Tick a group or some presets first, then tap Export.");
    answerAlert ("OK");

    // The Drums pack and the root's Kick, one of them gone before the export.
    showGroup ("User Presets");
    clickStrip (1);
    host.click (presetPoint ("Kick"));
    // Box 0 on the Drums group ticks its two presets, so with the root Kick three files are
    // ticked.
    host.click (groupPoint ("Drums", 0));
    EXPECT_EQ (window().getTickedFiles().size(), 3u);
    // Hat becomes invalid after ticking; the export skips it and counts only what it wrote, hence
    // "2 presets".
    root().getChildFile ("Packs/Drums/Hat.preset").replaceWithText ("not a preset any more");
    clickStrip (0);
    // The chooser flags are checked as a sum of the flag values asked for.
    EXPECT_EQ (flagsAsked, 2 + 4 + 128);

    const auto music = PresetOverlays::getDefaultExportTarget().getParentDirectory();
    ASSERT_TRUE (chooseInFileBrowser (music.getChildFile ("Drums"), "Save"));
    EXPECT_EQ (alertText(), "Export complete: Saved Drums.zip (2 presets)");
    answerAlert ("OK");
    // The two Kick presets get distinct entry names in the archive: "Kick 2.preset" and
    // "Kick.preset".
    EXPECT_EQ (archiveNames (music.getChildFile ("Drums.zip")), juce::StringArray ({ "Kick 2.preset", "Kick.preset" }));
    // The typed name "Drums" is saved with a .zip extension; no file named plain "Drums" is
    // created.
    EXPECT_FALSE (music.getChildFile ("Drums").exists());

    // Typing the same name again: the chooser saw no "Drums", so we ask.
    clickStrip (1);
    host.click (presetPoint ("Kick"));
    clickStrip (0);
    ASSERT_TRUE (chooseInFileBrowser (music.getChildFile ("Drums"), "Save"));
    // The chooser did not see "Drums.zip" when "Drums" was typed, so the overlays ask before
    // replacing it; Cancel keeps the old archive.
    EXPECT_EQ (alertText(), "Replace pack: \"Drums.zip\" already exists. Replace it?");
    answerAlert ("Cancel");
    EXPECT_EQ (archiveNames (music.getChildFile ("Drums.zip")).size(), 2) << "kept";

    clickStrip (1);
    host.click (presetPoint ("Kick"));
    clickStrip (0);
    // The extension after the last dot is replaced: "Drums.ZIP.bak" becomes "Drums.ZIP.zip".
    ASSERT_TRUE (chooseInFileBrowser (music.getChildFile ("Drums.ZIP.bak"), "Save"));
    EXPECT_EQ (alertText(), "Export complete: Saved Drums.ZIP.zip (1 presets)") << "another extension is replaced";
    answerAlert ("OK");

    clickStrip (1);
    host.click (presetPoint ("Kick"));
    clickStrip (0);
    ASSERT_TRUE (chooseInFileBrowser (music.getChildFile ("Drums"), "Save"));
    // This time the replace question is answered with OK, so the archive is rewritten with just
    // the one Kick.
    ASSERT_TRUE (waitForAlert());
    answerAlert ("OK");
    EXPECT_EQ (alertText(), "Export complete: Saved Drums.zip (1 presets)");
    answerAlert ("OK");
    EXPECT_EQ (archiveNames (music.getChildFile ("Drums.zip")), juce::StringArray ({ "Kick.preset" }));
}

// An Import or Export click while a chooser is open (a desktop dialog does
// not keep the editor from being clicked) leaves that chooser open and its
// answer still acted on, and opens no second one.
TEST_F (PresetFlows, AnImportOrExportWhileAChooserIsOpenKeepsThatChooser)
{
    writePreset ("Kick.preset", presetText (-1.0f));
    start();
    int launches = 0;
    // Wraps the current launcher, copied into the lambda, to count every chooser launch while
    // still opening it.
    desktop.launchChooser =
        [&launches, launch = desktop.launchChooser] (juce::FileChooser& chooser, int flags,
                                                     std::function<void (const juce::FileChooser&)> done)
    {
        ++launches;
        launch (chooser, flags, std::move (done));
    };

    showGroup ("User Presets");
    clickStrip (1);
    host.click (presetPoint ("Kick"));
    clickStrip (0);
    ASSERT_TRUE (OverlayHost::pumpUntil ([] { return findModal<juce::FileChooserDialogBox>() != nullptr; }));
    auto* first = findModal<juce::FileChooserDialogBox>();

    // While the export chooser is open, further exports (with or without ticks) and an import are
    // ignored: no second chooser, no alert.
    overlays->exportPresetFiles (window().getTickedFiles());
    overlays->exportPresetFiles ({});
    overlays->chooseImportSource();
    runMessageLoopFor (50); // time for a second chooser to show, were one opened
    EXPECT_EQ (findModal<juce::FileChooserDialogBox>(), first) << "the open chooser stays";
    EXPECT_EQ (launches, 1);
    EXPECT_FALSE (waitForAlert (50)) << "the clicks are ignored";

    const auto music = PresetOverlays::getDefaultExportTarget().getParentDirectory();
    // The first chooser's answer still runs the export it was opened for.
    ASSERT_TRUE (chooseInFileBrowser (music.getChildFile ("Kicks"), "Save"));
    EXPECT_EQ (alertText(), "Export complete: Saved Kicks.zip (1 presets)");
    answerAlert ("OK");

    // Answered or cancelled, the next click opens a chooser again.
    overlays->chooseImportSource();
    ASSERT_TRUE (OverlayHost::pumpUntil ([] { return findModal<juce::FileChooserDialogBox>() != nullptr; }));
    // Cancelling ends that chooser too, so the next import opens a new one: three launches in all.
    findModal<juce::FileChooserDialogBox>()->exitModalState (0);
    deliverPostedMessages(); // the chooser's answer
    overlays->chooseImportSource();
    ASSERT_TRUE (OverlayHost::pumpUntil ([] { return findModal<juce::FileChooserDialogBox>() != nullptr; }));
    findModal<juce::FileChooserDialogBox>()->exitModalState (0);
    EXPECT_EQ (launches, 3);
}

// The export chooser as the user meets it: its title, the pack's default
// name in the Music folder, and zip archives alone offered.
TEST_F (PresetFlows, TheExportChooserOffersAZipNamedLanternmothPresetsInTheMusicFolder)
{
    // With a desktop dialog the title, the default file and the filter can't be read from the
    // test, so the test is skipped there.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog is used here, and it cannot be read from the test";

    writePreset ("Kick.preset", presetText (-1.0f));
    start();
    showGroup ("User Presets");
    clickStrip (1);
    host.click (presetPoint ("Kick"));
    clickStrip (0);
    ASSERT_TRUE (OverlayHost::pumpUntil ([] { return findModal<juce::FileChooserDialogBox>() != nullptr; }));
    auto* dialog = findModal<juce::FileChooserDialogBox>();
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);

    EXPECT_EQ (dialog->getName(), "Export preset pack");
    EXPECT_TRUE (browser->isSaveMode());
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // The default file is "Lanternmoth Presets.zip" in the Music folder, or in HOME when no Music
    // folder exists.
    EXPECT_EQ (browser->getSelectedFile (0),
               (music.isDirectory() ? music : home.getHome()).getChildFile ("Lanternmoth Presets.zip"));
    // Only names ending in .zip are offered by the chooser's filter.
    for (const auto* name : { "Pack.zip", "Pack.preset", "Pack.txt", "Pack" })
        EXPECT_EQ (browser->isFileSuitable (home.getHome().getChildFile (name)), juce::String (name).endsWith (".zip"))
            << name;

    dialog->exitModalState (0);
}

TEST_F (PresetFlows, AnExportedPackImportsAgainAsTheSamePresets)
{
    writePreset ("Packs/Drums/Kick.preset", presetText (-1.0f));
    writePreset ("Packs/Drums/Snare.preset", presetText (-2.0f));
    start();
    const auto target = home.getHome().getChildFile ("Out.zip");

    // Writes an archive directly, without a chooser, so the export and import round trip can be
    // compared byte for byte.
    overlays->writeExportedPresets (
        target, { root().getChildFile ("Packs/Drums/Kick.preset"), root().getChildFile ("Packs/Drums/Snare.preset") });
    EXPECT_EQ (alertText(), "Export complete: Saved Out.zip (2 presets)");
    answerAlert ("OK");

    // Importing the archive makes a pack named after the zip file, Out, with identical preset
    // texts.
    manager().startImport (target);
    ASSERT_TRUE (runImportToEnd());
    EXPECT_EQ (shownGroup(), "Out");
    for (auto* name : { "Kick.preset", "Snare.preset" })
        EXPECT_EQ (readText (root().getChildFile ("Packs/Out").getChildFile (name)),
                   readText (root().getChildFile ("Packs/Drums").getChildFile (name)))
            << name;

    // A name in capitals keeps them; one that cannot be written says so.
    overlays->writeExportedPresets (home.getHome().getChildFile ("Loud.ZIP"),
                                    { root().getChildFile ("Packs/Drums/Kick.preset") });
    // An upper-case .ZIP extension is kept as it is, not changed to lower case.
    EXPECT_EQ (alertText(), "Export complete: Saved Loud.ZIP (1 presets)");
    answerAlert ("OK");
    EXPECT_EQ (archiveNames (home.getHome().getChildFile ("Loud.ZIP")), juce::StringArray ("Kick.preset"));

    // A target inside missing folders cannot be written; the export reports failure.
    overlays->writeExportedPresets (home.getHome().getChildFile ("missing/folder/Out"),
                                    { root().getChildFile ("Packs/Drums/Kick.preset") });
    EXPECT_EQ (alertText(), "Export failed: Couldn't write the pack.");
}

TEST_F (PresetFlows, ThePresetWindowArtLoadsOnceAndGoesAfterItStaysHidden)
{
    start();
    overlays->openPresetWindow();
    // Opening the window loads its art; the background sprite and each strip image are present.
    ASSERT_TRUE (overlays->isPresetWindowArtLoaded());
    EXPECT_TRUE (window().backgroundSprite.isLoaded());
    for (const auto& image : window().stripImages)
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 364, 72)) << "the strip's crop at 35 %";
    const auto background = window().backgroundSprite.image;
    overlays->loadPresetWindowArt();
    // A second load keeps the same image, so the art is not loaded again.
    EXPECT_EQ (window().backgroundSprite.image, background) << "loaded once";

    for (int i = 0; i < 5; ++i)
        overlays->timerStep();
    // While visible, the hidden-tick counter stays at zero however many timer steps run.
    EXPECT_EQ (overlays->getPresetWindowHiddenTicks(), 0) << "visible";

    const auto panel = window().getPanelBounds();
    // Alpha of a pixel from a 4 by 4 snapshot at the panel's centre: 255 with the panel art, lower
    // with only the backdrop drawn.
    auto panelCentre = [this, panel]
    { return window().createComponentSnapshot (panel.withSizeKeepingCentre (4, 4)).getPixelAt (1, 1).getAlpha(); };
    EXPECT_EQ (panelCentre(), 255) << "the panel art";

    window().setVisible (false);
    // The art survives releaseTicks - 1 hidden steps and is released on the next one, which also
    // invalidates the strip images.
    for (int i = 0; i < PresetOverlays::releaseTicks - 1; ++i)
        overlays->timerStep();
    EXPECT_TRUE (overlays->isPresetWindowArtLoaded());
    overlays->timerStep();
    EXPECT_FALSE (overlays->isPresetWindowArtLoaded());
    EXPECT_FALSE (window().backgroundSprite.isLoaded());
    EXPECT_FALSE (window().stripImages[0].isValid());

    // Art loaded and dropped while the window shows is drawn as it is now.
    window().setVisible (true);
    overlays->loadPresetWindowArt();
    EXPECT_EQ (panelCentre(), 255);
    overlays->releasePresetWindowArt();
    // Released while shown, the window redraws without the art, so the centre pixel is no longer
    // fully opaque.
    EXPECT_LT (panelCentre(), 255) << "the backdrop alone";

    // Without art the strip still reacts.
    clickStrip (1);
    EXPECT_TRUE (window().isInSelectionMode());
}

TEST_F (PresetFlows, TheForcePresetsSwitchOpensTheBrowserAtFirstShow)
{
    start();
    // Without the switch, first show leaves the browser closed and its art unloaded.
    overlays->firstShow();
    EXPECT_FALSE (window().isVisible());
    EXPECT_FALSE (overlays->isPresetWindowArtLoaded());

    // The switch is read from the environment only when EditorSwitches::reread() runs, so it is
    // set, reread, and after firstShow unset and reread again. This keeps it from affecting later
    // tests.
    setenv ("LANTERNMOTH_FORCE_PRESETS", "1", 1);
    EditorSwitches::reread();
    overlays->firstShow();
    unsetenv ("LANTERNMOTH_FORCE_PRESETS");
    EditorSwitches::reread();
    EXPECT_TRUE (window().isVisible());
    EXPECT_TRUE (overlays->isPresetWindowArtLoaded());
}
