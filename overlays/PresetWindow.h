#pragma once

// The preset browser: an overlay over the editor's picture with the groups on
// the left, the presets of the selected group beside them, a header naming
// the current preset, six action buttons over the panel art and a strip of
// boxes under the groups (Import and Select; in selection mode Export, Delete
// and Cancel). It knows nothing of the preset manager: it reads through its
// hooks and reports every action through them.

#include "editor/LayoutStore.h"
#include "editor/PrescaledLayer.h"
#include "editor/Sprite.h"
#include "overlays/OverlayKeyboard.h"
#include "overlays/PresetRowList.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

namespace Lanternmoth
{
class PresetWindow : public juce::Component, private juce::Timer
{
public:
    using PresetEntry = PresetManager::PresetEntry;

    PresetWindow();
    ~PresetWindow() override;

    // ---- Art (filled and emptied by the editor; the window copes with none) --
    Art::Sprite backgroundSprite;
    std::array<Art::Sprite, 6> buttonHoverSprites;

    enum StripImage
    {
        importStrip,
        selectStrip,
        exportStrip,
        deleteStrip,
        cancelStrip,
        numStripImages
    };
    std::array<juce::Image, numStripImages> stripImages;

    // To be called after the art above was filled or emptied: the panel's
    // picture is kept drawn at the panel's size until then.
    void artChanged();

    // ---- Hooks (unset: the action does nothing; an unset getCurrentIndex
    // counts as -1, an unset test as false, an unset onClose hides) ----------
    std::function<void (int entryIndex)> onLoadPreset;
    std::function<void()> onSaveAs;
    std::function<void (int entryIndex)> onRename;
    std::function<void (int entryIndex)> onDuplicate;
    std::function<void (int entryIndex)> onDeletePreset;
    std::function<void (int entryIndex)> onToggleStartup;
    std::function<void()> onRevealFolder;
    std::function<void()> onClose;
    std::function<void()> onImport;
    std::function<void (std::vector<juce::File>)> onExportFiles;
    std::function<void (std::vector<juce::File>)> onDeleteFiles;
    std::function<void (int entryIndex)> onConfirmDelete;
    std::function<const std::vector<PresetEntry>&()> getPresets;
    std::function<int()> getCurrentIndex;
    std::function<juce::String()> getStartupPresetName;
    std::function<bool (juce::String name)> isFavourite;
    std::function<void (juce::String name)> onToggleFavourite;
    std::function<std::vector<juce::String>()> getGroupNames;

    // Sets the store and registers the ten layout keys with their defaults.
    static void registerPresetWindowLayout (PresetWindow& window, LayoutStore& store);

    // Shows the window in normal mode, the current preset's group selected,
    // both lists at the top, with the keyboard focus.
    void open();

    void rebuildGroups();
    void rebuildList();
    void selectGroupByName (const juce::String& name);

    void leaveSelectionMode();
    std::vector<juce::File> getTickedFiles() const;

    // 0: none of the group's user presets ticked, 1: some, 2: all.
    int getGroupTickState (const juce::String& groupName) const;
    bool isGroupTickable (const juce::String& groupName) const;

    // ---- Geometry, all of the current size --------------------------------
    juce::Rectangle<int> getPanelBounds() const;
    juce::Rectangle<int> mapDesignRect (juce::Rectangle<float> designRect) const;
    juce::Rectangle<int> getNamedRect (const juce::String& key) const;
    juce::Rectangle<int> getInnerPanelBounds() const;
    int getRowHeight() const;

    // The two lists: their frames at the current size and contents, and
    // their rows and scroll.
    PresetRowList::Frame getGroupFrame() const;
    PresetRowList::Frame getPresetFrame() const;
    const PresetRowList& getGroupRows() const noexcept { return groupRows; }
    const PresetRowList& getPresetRows() const noexcept { return presetRows; }

    // Box 0..2 of the current mode's strip; empty for none.
    juce::Rectangle<int> getStripBoxBounds (int box) const;
    int getNumStripBoxes() const noexcept { return selectionMode ? 3 : 2; }

    // Box 0 is the rightmost (star or tick box), box 1 the delete mark.
    static juce::Rectangle<int> getRowBoxBounds (juce::Rectangle<int> row, int k);

    // ---- State that tests look at ------------------------------------------
    bool isInSelectionMode() const noexcept { return selectionMode; }
    const juce::StringArray& getGroupNamesShown() const noexcept { return groupNames; }
    int getSelectedGroup() const noexcept { return selectedGroup; }
    const std::vector<int>& getVisibleIndices() const noexcept { return visibleIndices; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    int getHoveredStripBox() const noexcept { return hoveredStripBox; }
    const LayoutStore* getLayoutStore() const noexcept { return layoutStore; }
    bool isButtonHovered (int button) const noexcept { return buttonHovered[(size_t) button]; }

    enum ActionButton
    {
        saveAsAction,
        renameAction,
        duplicateAction,
        deleteAction,
        startupAction,
        revealAction,
        numActionButtons
    };
    juce::TextButton& getActionButton (int button) noexcept { return *actionButtons[(size_t) button]; }

    // The timer's step, as it runs every 33 ms while the window shows.
    void runTimerStep() { timerCallback(); }

    static constexpr int timerIntervalMs = 33;
    static constexpr float designWidth = 1800.0f, designHeight = 1355.0f;
    static constexpr int stripArtWidth = 1041, stripArtHeight = 207;

    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void timerCallback() override;

    void enterSelectionMode();
    void toggleGroupTicks (const juce::String& groupName);
    void pressStripBox (int box);
    void pressGroupRow (int row, juce::Point<int> position);
    void pressPresetRow (int row, juce::Point<int> position);
    void updateHoveredRow (juce::Point<int> position);
    void updateHoveredStripBox (juce::Point<int> position);
    void close();
    void clickAction (int button);

    void drawGroupList (juce::Graphics& g);
    void drawPresetList (juce::Graphics& g);
    void drawHeader (juce::Graphics& g);
    void drawButtonStrip (juce::Graphics& g);
    void drawTickBox (juce::Graphics& g, juce::Rectangle<int> box, int state) const;
    void drawPanel (juce::Graphics& g);

    int currentIndex() const;
    const std::vector<PresetEntry>* presetList() const;

    juce::StringArray groupNames;
    juce::TextButton saveAsButton, renameButton, duplicateButton, deleteButton, startupButton, revealButton;
    std::array<juce::TextButton*, numActionButtons> actionButtons { &saveAsButton, &renameButton,  &duplicateButton,
                                                                    &deleteButton, &startupButton, &revealButton };
    std::array<bool, numActionButtons> buttonHovered {};
    bool selectionMode = false;
    int hoveredStripBox = -1;
    int selectedGroup = 0;
    std::vector<int> visibleIndices;
    int hoveredRow = -1;
    std::set<juce::String> tickedFiles;
    PresetRowList groupRows, presetRows;
    const LayoutStore* layoutStore = nullptr;

    // The background sprite drawn at the panel's size in device pixels (the
    // art is decoded for them), so that a paint only copies it; made by the
    // first paint after the art, the size or the display scale changed,
    // dropped while the window is hidden.
    PrescaledLayer panelLayer;

    // Never shown: the layout store keeps the list, header and strip
    // rectangles under these.
    juce::Component groupListAnchor, presetListAnchor, headerAnchor, buttonStripAnchor;

    OverlayKeyboard keyboard { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetWindow)
};
} // namespace Lanternmoth
