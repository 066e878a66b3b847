#pragma once

// The editor's preset side: the save and rename popup, the preset browser,
// what the preset bar's buttons do, and every action of the browser, each
// acting on the preset manager and reporting through the desktop bridge's
// alerts. The editor holds one of these, adds its two overlays as hidden
// children and calls in from its preset bar, its timer and the preset
// manager's notifications. Message thread only.

#include "editor/DesktopBridge.h"
#include "editor/EditorArt.h"
#include "editor/LayoutStore.h"
#include "overlays/PresetSavePopup.h"
#include "overlays/PresetWindow.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Lanternmoth
{
class PresetOverlays
{
public:
    using PresetEntry = PresetManager::PresetEntry;

    // `owner` is the editor: the overlays' parent and the component every
    // alert is attached to. `artTier` gives the editor's current art tier.
    // Registers the browser's layout keys in `presetWindowLayout` (the editor
    // loads its overrides afterwards).
    PresetOverlays (PresetManager& manager, DesktopBridge& desktop, juce::Component& owner, const EditorArt& art,
                    std::function<float()> artTier, const LayoutStore& popupLayout, LayoutStore& presetWindowLayout);
    ~PresetOverlays();

    // Adds the popup and the browser to the owner as hidden children and to
    // the list of overlays the owner keeps on its picture.
    void addOverlaysTo (std::vector<juce::Component*>& overlays);

    PresetSavePopup& getSavePopup() noexcept { return savePopup; }
    PresetWindow& getPresetWindow() noexcept { return presetWindow; }

    // ---- The preset bar ------------------------------------------------------
    void previousPreset();
    void nextPreset();
    void openPresetWindow();  // its art first, then the browser
    void saveCurrentPreset(); // overwrites a current user preset, else the popup

    // ---- Save, rename, duplicate, startup -------------------------------------
    void showSavePresetPopup();
    void savePresetNamed (const juce::String& name);
    void showRenamePresetPopup (int index);
    void duplicatePresetAsCopy (int index);
    void toggleStartupPreset (int index);

    // The free " Copy" name for the entry's copy: "X Copy", "X Copy 2", ...
    juce::String makeCopyName (int index) const;

    // ---- The browser's actions -----------------------------------------------
    void loadPresetAt (int index);
    void confirmDeletePreset (int index);
    void confirmDeletePresetFiles (const std::vector<juce::File>& files);
    void exportPresetFiles (const std::vector<juce::File>& files);
    void writeExportedPresets (const juce::File& chosen, const std::vector<juce::File>& files);
    void chooseImportSource();
    void revealPresetFolder();

    // ---- The editor's notifications -------------------------------------------
    void importFinished (const juce::String& groupName); // a successful import
    void presetListChanged();
    void currentPresetChanged();

    // ---- Art and the timer ----------------------------------------------------
    // Loads the browser's art unless it holds all of it: a piece that failed
    // to load (no memory) is left out until the next call.
    void loadPresetWindowArt();
    void releasePresetWindowArt();
    bool isPresetWindowArtLoaded() const noexcept { return presetWindowArtLoaded && ! presetWindowArtIncomplete; }
    int getPresetWindowHiddenTicks() const noexcept { return presetWindowHiddenTicks; }

    // Each editor timer tick: releases the browser's art once it has been
    // hidden for releaseTicks ticks in a row.
    void timerStep();

    // The editor's first show: with LANTERNMOTH_FORCE_PRESETS set, loads the
    // art and opens the browser.
    void firstShow();

    static constexpr int releaseTicks = 1200;

    // Where the export chooser starts: the Music folder's "Lanternmoth Presets.zip".
    static juce::File getDefaultExportTarget();

private:
    void renamePresetNamed (int index, const PresetEntry& captured, const juce::String& name);
    void deleteCapturedPreset (int index, const PresetEntry& captured);
    void deleteCapturedFiles (const std::vector<juce::File>& files);
    void writeExport (const juce::File& target, const std::vector<juce::File>& files);
    void toggleFavourite (const juce::String& name);
    void startImport (const juce::File& source);

    // While a chooser is open, an Import or Export click is ignored and the
    // open chooser brought forward where it can be: true then.
    bool keepOpenChooser();

    // The panel and its six glows at the tier, through the image cache; true
    // when every one was loaded (a missing one is null).
    using PanelAndGlowImages = std::array<juce::Image, 1 + PresetWindow::numActionButtons>;
    bool loadPanelAndGlows (float tier, PanelAndGlowImages& images) const noexcept;

    // The index the captured entry now has in the list, or -1 when it is gone.
    int findCapturedEntry (int index, const PresetEntry& captured) const;

    bool isUserIndex (int index) const;
    void hideSavePopup();
    void showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    void ask (const juce::String& title, const juce::String& message, std::function<void (PresetOverlays&)> onOk);

    PresetManager& manager;
    DesktopBridge& desktop;
    juce::Component& owner;
    const EditorArt& art;
    std::function<float()> artTier;

    PresetSavePopup savePopup;
    PresetWindow presetWindow;
    std::unique_ptr<juce::FileChooser> chooser; // the one running chooser, import or export
    bool chooserOpen = false;                   // launched, and its answer not yet in

    bool presetWindowArtLoaded = false;     // the browser holds the art of a load
    bool presetWindowArtIncomplete = false; // ... with a piece left out, to be tried again
    int presetWindowHiddenTicks = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetOverlays)
    JUCE_DECLARE_NON_COPYABLE (PresetOverlays)
};
} // namespace Lanternmoth
