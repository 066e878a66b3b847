// The preset side inside the real editor: the preset bar's buttons, the
// overlays at the editor's size, the timer's import, release and first-show
// steps.
#include "editor/EditorSwitches.h"
#include "editor/tests/EditorHarness.h"
#include "overlays/PresetSavePopup.h"
#include "overlays/PresetWindow.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "presets/tests/PresetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lanternmoth;
using Testing::EditorHarness;

using Testing::findDirectChild;

// The preset folder under the temporary home's config folder, where an import copies a pack into
// Packs/<folder name>.
juce::File presetRoot (const Testing::TempHome& home)
{
    return home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth");
}
} // namespace

TEST (PresetEditorWiring, ThePresetBarOpensTheBrowserAndThePopupOverTheWholeEditor)
{
    EditorHarness harness (600);
    auto* window = findDirectChild<PresetWindow> (*harness.editor);
    auto* popup = findDirectChild<PresetSavePopup> (*harness.editor);
    ASSERT_NE (window, nullptr);
    ASSERT_NE (popup, nullptr);
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (popup->isVisible());

    // The preset name button shows the browser with its art already loaded, covering the whole
    // editor.
    harness.click (harness.centreOf ("presetNameButton"));
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->backgroundSprite.isLoaded()) << "its art first";
    EXPECT_EQ (window->getBounds(), harness.editor->getLocalBounds());

    window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (window->isVisible());

    harness.click (harness.centreOf ("savePresetButton"));
    EXPECT_TRUE (popup->isVisible()) << "no current preset: the popup";
    // With no current preset, the popup proposes the name "Init".
    EXPECT_EQ (popup->getNameEditor().getText(), "Init");

    // Widening the editor must lay both overlays out over its new bounds, whether they are shown
    // or hidden.
    harness.setWidth (1200);
    EXPECT_EQ (popup->getBounds(), harness.editor->getLocalBounds());
    EXPECT_EQ (window->getBounds(), harness.editor->getLocalBounds());
}

TEST (PresetEditorWiring, PreviousAndNextStepThroughTheList)
{
    EditorHarness harness (600);
    auto& manager = harness.processor.presetManager;
    // From the starting state, next lands on index 0, and previous from index 0 wraps to the last
    // preset in the list.
    harness.click (harness.centreOf ("nextPresetButton"));
    EXPECT_EQ (manager.getCurrentIndex(), 0);
    harness.click (harness.centreOf ("prevPresetButton"));
    EXPECT_EQ (manager.getCurrentIndex(), (int) manager.getPresetList().size() - 1);
}

TEST (PresetEditorWiring, TheTimerShowsAFinishedImportAndReleasesArtLeftHidden)
{
    EditorHarness harness (600);
    auto* window = findDirectChild<PresetWindow> (*harness.editor);
    ASSERT_NE (window, nullptr);

    harness.click (harness.centreOf ("presetNameButton"));
    const auto source = harness.home.getHome().getChildFile ("Snares");
    source.createDirectory();
    source.getChildFile ("Crack.preset").replaceWithText (Testing::validPresetText);
    harness.processor.presetManager.startImport (source);
    // The import finishes off the message thread. Only the editor's timer step brings it into the
    // window, so each poll runs one step and waits for the new "Snares" group to be selected.
    ASSERT_TRUE (Testing::OverlayHost::pumpUntil (
        [&]
        {
            harness.editor->runTimerStep();
            return window->getGroupNamesShown()[window->getSelectedGroup()] == "Snares";
        }));
    // The selected group shows only the one imported preset, and its file now sits under Packs in
    // the preset folder.
    EXPECT_EQ (window->getVisibleIndices().size(), 1u);
    EXPECT_TRUE (presetRoot (harness.home).getChildFile ("Packs/Snares/Crack.preset").existsAsFile());

    window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // After the browser hides, 1199 timer steps keep the art loaded and the 1200th releases it.
    for (int i = 0; i < 1199; ++i)
        harness.editor->runTimerStep();
    EXPECT_TRUE (window->backgroundSprite.isLoaded());
    harness.editor->runTimerStep();
    EXPECT_FALSE (window->backgroundSprite.isLoaded()) << "released after 1200 hidden ticks";
}

TEST (PresetEditorWiring, TheForcePresetsSwitchOpensTheBrowserAtTheFirstTick)
{
    setenv ("LANTERNMOTH_FORCE_PRESETS", "1", 1);
    // Switches are read once and cached, so a changed variable only counts after reread.
    EditorSwitches::reread();
    {
        EditorHarness harness (600);
        auto* window = findDirectChild<PresetWindow> (*harness.editor);
        ASSERT_NE (window, nullptr);
        harness.editor->runTimerStep();
        EXPECT_TRUE (window->isVisible());
        EXPECT_TRUE (window->backgroundSprite.isLoaded());
        window->setVisible (false);
        // A second step after hiding must not reopen the browser; the forced opening happens once
        // per editor.
        harness.editor->runTimerStep();
        EXPECT_FALSE (window->isVisible()) << "once per editor";
    }
    // The variable is cleared and reread so that later tests see the default switches.
    unsetenv ("LANTERNMOTH_FORCE_PRESETS");
    EditorSwitches::reread();
}
