/*
 * Connects the preset browser window and the save popup to the preset manager: their callbacks
 * become manager calls, and each failure becomes an alert box. Destructive steps (deleting,
 * replacing a pack) go through ask(), whose answer runs only while this object still exists, and
 * they act on an entry copied when the question was asked and found again by findCapturedEntry.
 * The save popup serves both save and rename by swapping its onSave handler, and rename paths put
 * the save handler back. Import and export share one chooser, and chooserOpen keeps a second
 * launch from replacing an open one. The browser's art is decoded in parallel when the window
 * opens and released by timerStep once the window has stayed hidden for releaseTicks ticks.
 */
#include "overlays/PresetOverlays.h"

#include "editor/ArtCatalogue.h"
#include "editor/EditorSwitches.h"
#include "editor/ScopedThreadJoiner.h"
#include "overlays/PresetFileChoosers.h"
#include "platform/SpecialFolders.h"

#include <array>
#include <atomic>

namespace Lanternmoth
{
namespace
{
// Name of the default export file, placed in the music folder by getDefaultExportTarget.
const char* const exportFileName = "Lanternmoth Presets.zip";

// One hover sprite per action button, in the order of buttonHoverSprites; entry i is also source i
// + 1 in loadPanelAndGlows, after the background.
const char* const hoverSpriteNames[PresetWindow::numActionButtons] { "pwsaveashover_png",    "pwrenamehover_png",
                                                                     "pwduplicatehover_png", "pwdeletehover_png",
                                                                     "pwstartuphover_png",   "pwrevealhover_png" };
// Strip i is decoded into strips[i] and then moved to stripImages[i], so this order is the
// window's strip order.
const char* const stripImageNames[PresetWindow::numStripImages] { "import_png", "select_png", "export_png",
                                                                  "delete_png", "cancel_png" };

const char* const backgroundName = "presetwindowblank_png";

// Threads that decode the browser's art when it opens: the panel and its six
// glows on three (this one among them), the five strips on two more.
constexpr int spriteThreads = 3;
constexpr size_t stripThreads = 2;

// Returns an empty sprite when the name has no spec or the image failed to load, so a missing
// piece is simply left out instead of stopping the rest.
Art::Sprite placed (juce::Image image, const char* name)
{
    const auto* spec = Art::findSpriteSpec (name);
    if (spec == nullptr || ! image.isValid())
        return {};
    return Art::makeSpriteWithImage (std::move (image), *spec);
}

juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

// The leading space lets the word follow the number directly: 1 gives " preset", while 0 or 2 give
// " presets".
juce::String presetsWord (size_t count) { return count == 1 ? " preset" : " presets"; }

// A symbolic link counts as still there even when exists() reports false for it, so a link left
// behind is not counted as removed.
bool stillThere (const juce::File& file) { return file.exists() || file.isSymbolicLink(); }

// The presets an archive holds: its ".preset" entries.
int countArchivedPresets (const juce::File& archive)
{
    // Counts entries whose names end in ".preset" in any case; other files in the archive are
    // ignored.
    juce::ZipFile zip (archive);
    int count = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry (i); entry != nullptr && entry->filename.endsWithIgnoreCase (".preset"))
            ++count;
    return count;
}
} // namespace

// Every callback captures this, and the window and popup it wires are members of this object, so
// they are destroyed with the object that serves their callbacks.
PresetOverlays::PresetOverlays (PresetManager& presetManager, DesktopBridge& desktopBridge,
                                juce::Component& ownerComponent, const EditorArt& editorArt,
                                std::function<float()> currentArtTier, const LayoutStore& popupLayout,
                                LayoutStore& presetWindowLayout)
    : manager (presetManager)
    , desktop (desktopBridge)
    , owner (ownerComponent)
    , art (editorArt)
    , artTier (std::move (currentArtTier))
{
    savePopup.setTypeface (Art::makeDisplayTypeface());
    savePopup.setLayoutStore (&popupLayout);
    // The default handler is a plain save; showRenamePresetPopup replaces it, and the rename paths
    // restore it.
    savePopup.onSave = [this] (juce::String name) { savePresetNamed (name); };
    savePopup.onCancel = [this] { hideSavePopup(); };
    savePopup.isNameTaken = [this] (const juce::String& name) { return ! manager.isPresetNameAvailable (name); };

    auto& w = presetWindow;
    // The list is the manager's own: only this thread changes it.
    w.getPresets = [this]() -> const std::vector<PresetEntry>& { return manager.getPresetList(); };
    w.getCurrentIndex = [this] { return manager.getCurrentIndex(); };
    w.getStartupPresetName = [this] { return manager.getStartupPreset(); };
    w.isFavourite = [this] (juce::String name) { return manager.isFavourite (name); };
    w.onToggleFavourite = [this] (juce::String name) { toggleFavourite (name); };
    w.getGroupNames = [this] { return manager.getGroupNames(); };
    w.onLoadPreset = [this] (int index) { loadPresetAt (index); };
    // Closing only hides the window; its art stays loaded until timerStep has counted enough
    // hidden ticks.
    w.onClose = [this] { presetWindow.setVisible (false); };
    w.onSaveAs = [this] { showSavePresetPopup(); };
    w.onRename = [this] (int index) { showRenamePresetPopup (index); };
    w.onDuplicate = [this] (int index) { duplicatePresetAsCopy (index); };
    w.onToggleStartup = [this] (int index) { toggleStartupPreset (index); };
    // The Delete button asks as the row's delete mark does: a user's file is
    // never deleted unasked.
    w.onDeletePreset = [this] (int index) { confirmDeletePreset (index); };
    w.onConfirmDelete = [this] (int index) { confirmDeletePreset (index); };
    w.onDeleteFiles = [this] (std::vector<juce::File> files) { confirmDeletePresetFiles (files); };
    w.onExportFiles = [this] (std::vector<juce::File> files) { exportPresetFiles (files); };
    w.onImport = [this] { chooseImportSource(); };
    w.onRevealFolder = [this] { revealPresetFolder(); };
    PresetWindow::registerPresetWindowLayout (w, presetWindowLayout);
}

// Destroys any chooser in the destructor's body, before any member of this object is destroyed.
PresetOverlays::~PresetOverlays() { chooser.reset(); }

void PresetOverlays::addOverlaysTo (std::vector<juce::Component*>& overlays)
{
    // Each overlay starts hidden, as a child of the owner that covers its whole bounds, and is
    // appended to the caller's list.
    for (auto* overlay : { static_cast<juce::Component*> (&presetWindow), static_cast<juce::Component*> (&savePopup) })
    {
        overlay->setVisible (false);
        owner.addChildComponent (overlay);
        overlay->setBounds (owner.getLocalBounds());
        overlays.push_back (overlay);
    }
}

//==============================================================================
// Alerts

void PresetOverlays::showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // Without a message-box function, alerts are dropped without a trace.
    if (! desktop.showMessageBox)
        return;
    desktop.showMessageBox (juce::MessageBoxOptions()
                                .withIconType (icon)
                                .withTitle (title)
                                .withMessage (message)
                                .withButton ("OK")
                                .withAssociatedComponent (&owner),
                            {});
}

void PresetOverlays::ask (const juce::String& title, const juce::String& message,
                          std::function<void (PresetOverlays&)> onOk)
{
    // The answer may come after the editor has gone.
    juce::WeakReference<PresetOverlays> weak (this);
    // The wrapper runs onOk only if the weak reference still finds this object.
    desktop.askOkCancel (&owner, title, message,
                         [weak, onOk = std::move (onOk)]
                         {
                             if (auto* self = weak.get())
                                 onOk (*self);
                         });
}

//==============================================================================
// The preset bar

void PresetOverlays::previousPreset() { manager.loadPreviousPreset(); }

void PresetOverlays::nextPreset() { manager.loadNextPreset(); }

void PresetOverlays::openPresetWindow()
{
    loadPresetWindowArt();
    presetWindow.open();
}

void PresetOverlays::saveCurrentPreset()
{
    const int index = manager.getCurrentIndex();
    // A factory preset, or no current preset at all, cannot be overwritten, so the save-as popup
    // opens instead.
    if (! isUserIndex (index))
    {
        showSavePresetPopup();
        return;
    }

    // A file removed outside the plug-in is written again under its name.
    const bool fileWasRemoved = ! manager.getPresetList()[(size_t) index].file.existsAsFile();
    // The check before the write picks the message: a file already gone gets its own text.
    if (! manager.overwritePresetAt (index))
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be saved",
                   fileWasRemoved ? "The preset's file was removed and couldn't be written again. Nothing was saved."
                                  : "The preset couldn't be written. The saved preset is unchanged.");
}

//==============================================================================
// Save, rename, duplicate, startup

bool PresetOverlays::isUserIndex (int index) const
{
    const auto& list = manager.getPresetList();
    // The range check turns away -1 and stale indices before the list is read; only isUser == 1
    // counts as a user preset.
    return index >= 0 && index < (int) list.size() && list[(size_t) index].isUser == 1;
}

void PresetOverlays::hideSavePopup() { savePopup.setVisible (false); }

void PresetOverlays::showSavePresetPopup()
{
    // Resets the handler, because a rename left open earlier may still have its own handler
    // installed; without an art tier, tier 1.0 is used.
    savePopup.onSave = [this] (juce::String name) { savePresetNamed (name); };
    savePopup.setArt (art.makePopupArt (artTier ? artTier() : 1.0f));
    savePopup.openWithName (manager.getCurrentPresetName(), false);
}

void PresetOverlays::savePresetNamed (const juce::String& name)
{
    // Only a successful save hides the popup; on failure it stays open so another name can be
    // typed.
    if (manager.savePreset (name))
    {
        hideSavePopup();
        return;
    }
    showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be saved",
               "The preset couldn't be written. Try a different name.");
}

void PresetOverlays::showRenamePresetPopup (int index)
{
    // Factory presets cannot be renamed, so nothing opens for them.
    if (! isUserIndex (index))
        return;

    // The entry as it is now: the list may change before the user confirms.
    const auto captured = manager.getPresetList()[(size_t) index];
    // The copy travels in the handler, so the rename can still check it against the list once the
    // user confirms.
    savePopup.onSave = [this, index, captured] (juce::String name) { renamePresetNamed (index, captured, name); };
    savePopup.setArt (art.makePopupArt (artTier ? artTier() : 1.0f));
    savePopup.openWithName (captured.name, true);
}

// Tries the old index first, then scans the whole list, and returns -1 when no entry matches. If
// the entry moved from 3 to 4 meanwhile, index 3 fails the check and the scan returns 4.
int PresetOverlays::findCapturedEntry (int index, const PresetEntry& captured) const
{
    if (manager.isSameEntry (index, captured))
        return index;
    for (int i = 0; i < (int) manager.getPresetList().size(); ++i)
        if (manager.isSameEntry (i, captured))
            return i;
    return -1;
}

void PresetOverlays::renamePresetNamed (int index, const PresetEntry& captured, const juce::String& name)
{
    const int now = findCapturedEntry (index, captured);
    // The entry is gone: the popup closes and goes back to plain saving before the alert shows.
    if (now < 0)
    {
        hideSavePopup();
        savePopup.onSave = [this] (juce::String newName) { savePresetNamed (newName); };
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be renamed",
                   "The preset changed while its name was being typed. Nothing was renamed.");
        return;
    }

    // The manager also receives the captured entry. On failure the popup stays open with the
    // rename handler, so another name can be tried.
    if (manager.renamePreset (now, name, captured))
    {
        hideSavePopup();
        savePopup.onSave = [this] (juce::String newName) { savePresetNamed (newName); };
        return;
    }
    showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be renamed",
               "That name can't be used. Try a different one.");
}

// Builds a name no preset uses, compared without regard to case, and returns an empty string for
// an index outside the list. For "Pad" with "Pad Copy" and "pad copy 2" already taken, it returns
// "Pad Copy 3".
juce::String PresetOverlays::makeCopyName (int index) const
{
    const auto& list = manager.getPresetList();
    if (index < 0 || index >= (int) list.size())
        return {};

    const auto base = list[(size_t) index].name + " Copy";
    const auto taken = [&list] (const juce::String& name)
    {
        for (const auto& entry : list)
            if (entry.name.equalsIgnoreCase (name))
                return true;
        return false;
    };

    auto candidate = base;
    // Numbering starts at 2, so the first clash yields "... Copy 2".
    for (int n = 2; taken (candidate); ++n)
        candidate = base + " " + juce::String (n);
    return candidate;
}

void PresetOverlays::duplicatePresetAsCopy (int index)
{
    if (index < 0 || index >= manager.getNumPresets())
        return;

    if (! manager.duplicatePreset (index, makeCopyName (index)))
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be duplicated",
                   "The copy couldn't be written. Nothing was changed.");
}

void PresetOverlays::toggleStartupPreset (int index)
{
    const auto& list = manager.getPresetList();
    if (index < 0 || index >= (int) list.size())
        return;

    const auto name = list[(size_t) index].name;
    // Selecting the preset that is already the startup preset clears it to an empty name; any
    // other preset replaces it. The repaint shows the new mark.
    manager.setStartupPreset (manager.getStartupPreset() == name ? juce::String() : name);
    presetWindow.repaint();
}

//==============================================================================
// The browser's actions

void PresetOverlays::loadPresetAt (int index)
{
    if (! manager.loadPresetAt (index))
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be loaded",
                   "The preset is invalid, too large, or unavailable. Your current sound is unchanged.");
    // The list is rebuilt whether or not the load succeeded.
    presetWindow.rebuildList();
}

void PresetOverlays::toggleFavourite (const juce::String& name)
{
    if (! manager.toggleFavourite (name))
        showAlert (juce::MessageBoxIconType::WarningIcon, "Favourite could not be saved",
                   "The favourites list couldn't be written. Nothing was changed.");
}

void PresetOverlays::confirmDeletePreset (int index)
{
    // Only user presets can be deleted, so no question is asked for a factory preset.
    if (! isUserIndex (index))
        return;

    // Copied now so the delete, which may come much later, can check that the row still holds the
    // same preset.
    const auto captured = manager.getPresetList()[(size_t) index];
    ask ("Remove preset", "Remove " + quoted (captured.name) + " from disk? This can't be undone.",
         [index, captured] (PresetOverlays& self) { self.deleteCapturedPreset (index, captured); });
}

void PresetOverlays::deleteCapturedPreset (int index, const PresetEntry& captured)
{
    // The list may have changed while the question was open; deletion only goes ahead if the entry
    // is found again.
    const int now = findCapturedEntry (index, captured);
    if (now < 0)
    {
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be removed",
                   "The preset changed while you were asked. Nothing was removed.");
        return;
    }

    if (! manager.deletePresetAt (now, captured))
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be removed",
                   "The preset file couldn't be removed from disk.");
}

void PresetOverlays::confirmDeletePresetFiles (const std::vector<juce::File>& files)
{
    // An empty selection gets a hint instead of a question.
    if (files.empty())
    {
        showAlert (juce::MessageBoxIconType::InfoIcon, "Nothing selected",
                   "Tick a group or some presets first, then tap Delete.");
        return;
    }

    // The file list is copied into the answer; 3 files ask "Remove 3 presets from disk?", while 1
    // gives "1 preset".
    ask ("Remove presets",
         "Remove " + juce::String ((juce::int64) files.size()) + presetsWord (files.size())
             + " from disk? This can't be undone.",
         [files] (PresetOverlays& self) { self.deleteCapturedFiles (files); });
}

void PresetOverlays::deleteCapturedFiles (const std::vector<juce::File>& files)
{
    // The manager's result is not used; the disk is checked afterwards instead.
    manager.deletePresetFiles (files);

    // What is still on disk was not removed, whatever the reason.
    const auto left = (size_t) std::count_if (files.begin(), files.end(), stillThere);
    if (left == 0)
        return;

    const auto total = files.size();
    // Picks one of three messages: a single file that failed, all files failed, or a count such as
    // "2 of the 5".
    if (total == 1)
        showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be removed",
                   "The preset file couldn't be removed from disk.");
    else if (left == total)
        showAlert (juce::MessageBoxIconType::WarningIcon, "Presets could not be removed",
                   "None of the " + juce::String ((juce::int64) total) + " presets could be removed from disk.");
    else
        showAlert (juce::MessageBoxIconType::WarningIcon, "Presets could not be removed",
                   juce::String ((juce::int64) left) + " of the " + juce::String ((juce::int64) total)
                       + " presets couldn't be removed from disk. The others were removed.");
}

juce::File PresetOverlays::getDefaultExportTarget() { return Platform::getMusicFolder().getChildFile (exportFileName); }

void PresetOverlays::exportPresetFiles (const std::vector<juce::File>& files)
{
    // While a chooser is open, Export does nothing but bring it forward.
    if (keepOpenChooser())
        return;

    if (files.empty())
    {
        showAlert (juce::MessageBoxIconType::InfoIcon, "Nothing selected",
                   "Tick a group or some presets first, then tap Export.");
        return;
    }

    // With no launcher, Export ends quietly, without an alert.
    if (! desktop.launchChooser)
        return;

    // The chooser belongs to this object and lives until it is replaced or this object goes; the
    // weak reference lets a late answer find this object gone.
    chooser = makeExportChooser (getDefaultExportTarget());
    chooserOpen = true;
    juce::WeakReference<PresetOverlays> weak (this);
    desktop.launchChooser (*chooser, exportChooserFlags,
                           [weak, files] (const juce::FileChooser& done)
                           {
                               if (auto* self = weak.get())
                               {
                                   // The flag is cleared only when the answer arrives, so until
                                   // then keepOpenChooser turns new launches away.
                                   self->chooserOpen = false;
                                   self->writeExportedPresets (done.getResult(), files);
                               }
                           });
}

bool PresetOverlays::keepOpenChooser()
{
    if (! chooserOpen)
        return false;

    // Replacing the chooser would close it unasked. The framework's own
    // dialog is modal and comes forward; a desktop dialog is not ours to
    // raise.
    juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
    return true;
}

void PresetOverlays::writeExportedPresets (const juce::File& chosen, const std::vector<juce::File>& files)
{
    // An empty path means the chooser was cancelled.
    if (chosen.getFullPathName().isEmpty())
        return;

    auto target = chosen;
    // withFileExtension replaces any other extension: "Pack" becomes "Pack.zip" and "my.pack"
    // becomes "my.zip".
    if (! chosen.getFileExtension().equalsIgnoreCase (".zip"))
        target = chosen.withFileExtension ("zip");

    // The chooser warned about the name typed, not about the one with ".zip"
    // added: ask before replacing that.
    if (target != chosen && stillThere (target))
    {
        ask ("Replace pack", quoted (target.getFileName()) + " already exists. Replace it?",
             [target, files] (PresetOverlays& self) { self.writeExport (target, files); });
        return;
    }

    // Reached when the typed name already ended in ".zip", or when the adjusted name is not on
    // disk yet.
    writeExport (target, files);
}

void PresetOverlays::writeExport (const juce::File& target, const std::vector<juce::File>& files)
{
    if (! PresetManager::exportPresetsToZip (files, target))
    {
        showAlert (juce::MessageBoxIconType::WarningIcon, "Export failed", "Couldn't write the pack.");
        return;
    }

    // Unreadable presets are left out: the message tells what the pack holds.
    showAlert (juce::MessageBoxIconType::InfoIcon, "Export complete",
               "Saved " + target.getFileName() + " (" + juce::String (countArchivedPresets (target)) + " presets)");
}

void PresetOverlays::chooseImportSource()
{
    // An open chooser or a missing launcher ends the import quietly.
    if (keepOpenChooser() || ! desktop.launchChooser)
        return;

    chooser = makeImportChooser (Platform::getMusicFolder());
    chooserOpen = true;
    juce::WeakReference<PresetOverlays> weak (this);
    desktop.launchChooser (*chooser, importChooserFlags,
                           [weak] (const juce::FileChooser& done)
                           {
                               const auto source = done.getResult();
                               if (auto* self = weak.get())
                               {
                                   self->chooserOpen = false;
                                   // A cancelled chooser returns an empty path, and then nothing
                                   // is imported.
                                   if (source.getFullPathName().isNotEmpty())
                                       self->startImport (source);
                               }
                           });
}

void PresetOverlays::startImport (const juce::File& source) { manager.startImport (source); }

void PresetOverlays::revealPresetFolder() { desktop.revealFolder (manager.getRootFolder()); }

//==============================================================================
// Notifications

void PresetOverlays::importFinished (const juce::String& groupName)
{
    // Selects the group the import reported, then rebuilds and repaints the list that shows it.
    presetWindow.selectGroupByName (groupName);
    presetWindow.rebuildList();
    presetWindow.repaint();
}

void PresetOverlays::presetListChanged()
{
    // Groups are rebuilt before the list, then the whole window repaints.
    presetWindow.rebuildGroups();
    presetWindow.rebuildList();
    presetWindow.repaint();
}

// Only a repaint: the list itself is unchanged.
void PresetOverlays::currentPresetChanged() { presetWindow.repaint(); }

//==============================================================================
// Art and the timer

void PresetOverlays::loadPresetWindowArt()
{
    // A load that left a piece out is tried again at the next opening.
    if (presetWindowArtLoaded && ! presetWindowArtIncomplete)
        return;

    // Without a tier function, tier 1.0 is used.
    const float tier = artTier ? artTier() : 1.0f;
    auto& w = presetWindow;

    // The strips are cropped from decodes of their own on two helper threads
    // while this thread loads the panel and the glows through the cache, side
    // by side; whatever strip is left when it is done, it crops itself. Opened
    // from a click: a failed decode (no memory) leaves its piece out.
    std::array<juce::Image, PresetWindow::numStripImages> strips;
    // A shared counter hands out strip indices: each post-increment claims a new index, so no
    // strip is decoded twice and every loop stops at the first index past the end.
    std::atomic<size_t> nextStrip { 0 };
    std::atomic<bool> stripFailed { false };
    const juce::Rectangle<int> crop (Art::stripCropX, Art::stripCropY, Art::stripCropW, Art::stripCropH);
    const auto cropStrips = [&]
    {
        // With two helpers and this thread, indices 0, 1 and 2 go out first, and whichever worker
        // finishes first claims 3 and then 4; any later claim, 5 or above, ends that loop.
        for (auto i = nextStrip++; i < strips.size(); i = nextStrip++)
        {
            try
            {
                strips[i] = art.decodeCroppedArtImage (stripImageNames[i], crop, tier);
            }
            catch (...)
            {
                // The failed strip stays an empty image and the load is marked incomplete, so the
                // next opening tries it again.
                stripFailed = true;
            }
        }
    };

    PanelAndGlowImages images;
    bool complete = false;
    {
        Art::ScopedThreadJoiner helpers;
        // Starts up to two helpers; if one fails to start, the loop stops and this thread's own
        // cropStrips call picks up the remaining strips.
        for (size_t started = 0; started < stripThreads && helpers.start (cropStrips); ++started)
        {
        }
        // Panel and glows load here while the helpers crop strips.
        complete = loadPanelAndGlows (tier, images);
        cropStrips();
        // The strips, the counter and the flags are locals captured by reference, so the helpers
        // must be joined before they are read or the scope ends.
        helpers.joinAll();
        complete = complete && ! stripFailed && ! helpers.anyWorkThrew();
    }
    // Marked as loaded even when incomplete; the incomplete flag makes the next opening load
    // again.
    presetWindowArtLoaded = true;
    presetWindowArtIncomplete = ! complete;

    // Index 0 is the background and 1 to 6 are the glows, matching the source order in
    // loadPanelAndGlows.
    w.backgroundSprite = placed (images[0], backgroundName);
    for (size_t i = 0; i < w.buttonHoverSprites.size(); ++i)
        w.buttonHoverSprites[i] = placed (images[i + 1], hoverSpriteNames[i]);
    for (size_t i = 0; i < strips.size(); ++i)
        w.stripImages[i] = std::move (strips[i]);
    w.artChanged();
}

// Every call that can throw is wrapped, which keeps the noexcept promise.
bool PresetOverlays::loadPanelAndGlows (float tier, PanelAndGlowImages& images) const noexcept
{
    // A source that cannot be looked up stays empty: its piece is left out.
    bool complete = true;
    std::array<Art::ArtSource, std::tuple_size_v<PanelAndGlowImages>> sources;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        try
        {
            // Source 0 is the background; every later source takes the hover name one index back.
            sources[i] = art.findSource (i == 0 ? backgroundName : hoverSpriteNames[i - 1]);
        }
        catch (...)
        {
            complete = false;
        }
    }

    try
    {
        const int count = (int) sources.size();
        // Complete only when the returned count equals the number of sources and every lookup
        // succeeded.
        return Art::loadArtImagesScaled (sources.data(), images.data(), count, tier, spriteThreads) == count
               && complete;
    }
    catch (...)
    {
        // After a throw, every image is cleared, so no partly loaded set is used.
        images.fill ({});
        return false;
    }
}

void PresetOverlays::releasePresetWindowArt()
{
    // Nothing to release while no art is loaded.
    if (! presetWindowArtLoaded)
        return;
    presetWindowArtLoaded = false;
    presetWindowArtIncomplete = false;
    presetWindowHiddenTicks = 0;

    auto& w = presetWindow;
    w.backgroundSprite = {};
    for (auto& sprite : w.buttonHoverSprites)
        sprite = {};
    for (auto& image : w.stripImages)
        image = {};
    w.artChanged();
    // Runs after the window has dropped its sprites and strips, so the cache sees those images as
    // unused.
    juce::ImageCache::releaseUnusedImages();
}

// Counts consecutive ticks with loaded art and the window hidden; a visible window resets the
// count, and reaching releaseTicks frees the art.
void PresetOverlays::timerStep()
{
    if (! presetWindowArtLoaded)
        return;

    if (presetWindow.isVisible())
        presetWindowHiddenTicks = 0;
    else if (++presetWindowHiddenTicks >= releaseTicks)
        releasePresetWindowArt();
}

// Opens the browser at the first show only when the forcePresets switch is non-zero, loading its
// art first as openPresetWindow does.
void PresetOverlays::firstShow()
{
    if (EditorSwitches::forcePresets() == 0)
        return;
    loadPresetWindowArt();
    presetWindow.open();
}
} // namespace Lanternmoth
