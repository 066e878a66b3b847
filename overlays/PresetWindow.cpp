/*
 * Runs the preset browser overlay. It scales design-canvas rectangles from a layout store onto a
 * centred panel and lays out a group list, a list of the selected group's presets, a header and a
 * strip of boxes, then sends mouse, wheel, key and button presses to the hooks. open() fills
 * groupNames and visibleIndices from getGroupNames and getPresets. paint reads those together with
 * the hover and tick state. In selection mode the strip has three boxes, and clicks tick user
 * presets, stored by full path in tickedFiles. registerPresetWindowLayout must run first; until it
 * does, most geometry is empty and drawing and hit tests do nothing. While the window is visible a
 * 33 ms timer enables buttons and tracks button hover.
 */
#include "overlays/PresetWindow.h"

#include "editor/Palette.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
// Shown as a group name and also used as the marker for "every preset". It is always at index 0 of
// groupNames, and rebuildList and isGroupTickable compare against it.
const char* const allPresets = "All Presets";

// Keys under which the layout store keeps each rectangle, and the keys getNamedRect looks up.
const char* const groupListKey = "pw_groupList";
const char* const presetListKey = "pw_presetList";
const char* const headerKey = "pw_header";
const char* const buttonStripKey = "pw_btnOverlay";
// Index i here must match buttonDefaults[i], actionButtons[i] and the ActionButton enum, because
// registerPresetWindowLayout and resized pair them by index.
const char* const buttonKeys[PresetWindow::numActionButtons] { "pw_saveasBtn", "pw_renameBtn",  "pw_duplicateBtn",
                                                               "pw_deleteBtn", "pw_startupBtn", "pw_revealBtn" };

// Default rectangles on the 1800 x 1355 panel canvas.
const juce::Rectangle<float> groupListDefault { 60.9f, 279.1f, 502.1f, 718.0f };
const juce::Rectangle<float> presetListDefault { 577.4f, 279.1f, 507.3f, 830.0f };
const juce::Rectangle<float> headerDefault { 1133.9f, 392.3f, 569.1f, 197.4f };
// In buttonKeys order, in design-canvas units.
const juce::Rectangle<float> buttonDefaults[PresetWindow::numActionButtons] {
    { 1154.4f, 640.0f, 264.3f, 129.6f }, { 1428.4f, 640.0f, 259.1f, 119.3f }, { 1154.4f, 774.0f, 269.4f, 129.6f },
    { 1423.3f, 768.9f, 269.4f, 139.9f }, { 1149.3f, 908.0f, 269.4f, 128.9f }, { 1428.4f, 908.0f, 259.1f, 123.7f }
};
const juce::Rectangle<float> buttonStripDefault { 60.9f, 1010.0f, 502.0f, 100.0f };
// mouseDown closes the window on any press outside this rectangle.
const juce::Rectangle<float> innerPanel { 23.0f, 143.0f, 1756.0f, 1018.0f };

// Boxes of the strip art (1041 x 207 pixels), per mode.
const juce::Rectangle<int> normalBoxes[] { { 0, 5, 518, 202 }, { 520, 5, 521, 202 } };
// Indexed by strip box number, so each table must have getNumStripBoxes() entries for its mode.
// Neighbouring selection boxes overlap by two art pixels. Hit tests take the first box that
// contains the point, so the lower-numbered box wins in the overlap.
const juce::Rectangle<int> selectionBoxes[] { { 0, 0, 349, 205 }, { 347, 0, 347, 205 }, { 692, 0, 349, 204 } };

// Caps the panel width in getPanelBounds on wide windows.
constexpr int maxPanelWidth = 1530;
constexpr float panelAspect = 1.3284132f;
// Row height in design units. getRowHeight scales it by panel height / designHeight.
constexpr float designRowHeight = 90.0f;
// Floor for getRowHeight, so rows stay clickable on a tiny panel.
constexpr int minRowHeight = 18;

// Alpha bytes used with withAlpha for the separators, delete cross, tick outline, partial-tick bar
// and strip hover tint.
constexpr juce::uint8 separatorAlpha = 0x2e;
constexpr juce::uint8 deleteMarkAlpha = 0xeb;
constexpr juce::uint8 tickOutlineAlpha = 0xd9;
constexpr juce::uint8 partTickAlpha = 0x8c;
constexpr juce::uint8 stripHoverAlpha = 0x38;

juce::Colour textColour() { return juce::Colour (Palette::ink); }
juce::Colour lineColour() { return juce::Colour (Palette::umber); }

// The size follows the row height with a floor of 11. A 40 px row gives 16.8; a 20 px row would
// give 8.4, so it gets 11.
juce::Font listFont (int rowHeight)
{
    return juce::Font (juce::jmax (11.0f, 0.42f * (float) rowHeight), juce::Font::bold);
}

// The symbols are paths: the framework has no font fallback here, and the
// default typeface has no stars, crosses or ticks.
juce::Path makeStar (juce::Point<float> centre, float outerRadius)
{
    juce::Path star;
    // Five points, with the inner radius at 0.42 of the outer.
    star.addStar (centre, 5, outerRadius * 0.42f, outerRadius);
    return star;
}

// Filled for a favourite, outlined otherwise (shown on hover). The outline width is 0.045 of the
// row height, at least 1 px.
void drawStar (juce::Graphics& g, juce::Rectangle<int> box, bool filled, int rowHeight)
{
    // A star glyph at 0.55 of the row height fills about 0.4 of it.
    const float radius = 0.2f * (float) rowHeight;
    const auto star = makeStar (box.toFloat().getCentre(), radius);
    g.setColour (textColour());
    if (filled)
        g.fillPath (star);
    else
        g.strokePath (
            star, juce::PathStrokeType (juce::jmax (1.0f, 0.045f * (float) rowHeight), juce::PathStrokeType::curved));
}

// Two diagonals spanning ±0.13 of the row height about the box centre. A 50 px row gives a 13 px
// square with a stroke of 3 px (0.06 × 50, at least 1.5).
void drawCross (juce::Graphics& g, juce::Rectangle<int> box, int rowHeight)
{
    const float half = 0.13f * (float) rowHeight;
    const auto c = box.toFloat().getCentre();
    juce::Path cross;
    cross.startNewSubPath (c.x - half, c.y - half);
    cross.lineTo (c.x + half, c.y + half);
    cross.startNewSubPath (c.x + half, c.y - half);
    cross.lineTo (c.x - half, c.y + half);
    g.setColour (juce::Colour (Palette::red).withAlpha (deleteMarkAlpha));
    g.strokePath (cross, juce::PathStrokeType (juce::jmax (1.5f, 0.06f * (float) rowHeight),
                                               juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

// A three-point check mark sized from 0.6 of the tick box face height that drawTickBox passes in,
// centred on the whole box.
void drawTick (juce::Graphics& g, juce::Rectangle<int> box, float innerHeight)
{
    // The size of a tick glyph at 0.85 of the inner height.
    const float size = 0.6f * innerHeight;
    const auto c = box.toFloat().getCentre();
    juce::Path tick;
    tick.startNewSubPath (c.x - 0.45f * size, c.y + 0.02f * size);
    tick.lineTo (c.x - 0.12f * size, c.y + 0.36f * size);
    tick.lineTo (c.x + 0.48f * size, c.y - 0.4f * size);
    g.setColour (textColour());
    g.strokePath (tick, juce::PathStrokeType (juce::jmax (1.5f, 0.16f * size), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

// A red disc with a bold "S", both as outlines.
void drawStartupMark (juce::Graphics& g, juce::Rectangle<float> disc)
{
    g.setColour (juce::Colour (Palette::red));
    g.fillEllipse (disc);

    // The "S" becomes a path so it can be centred on the disc by its actual glyph bounds rather
    // than by font metrics.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (0.7f * disc.getHeight(), juce::Font::bold), "S", 0.0f, 0.0f);
    juce::Path letter;
    glyphs.createPath (letter);
    const auto shape = letter.getBounds();
    letter.applyTransform (juce::AffineTransform::translation (disc.getCentreX() - shape.getCentreX(),
                                                               disc.getCentreY() - shape.getCentreY()));
    g.setColour (juce::Colour (Palette::cream));
    g.fillPath (letter);
}

// Only isUser == 1 counts as a user preset, and any other value reads as factory. Only user
// entries can be ticked, crossed out or counted by getGroupTickState, and only they enable rename
// and delete.
bool isUserEntry (const PresetManager::PresetEntry& entry) { return entry.isUser == 1; }
} // namespace

// Makes every action button transparent so the panel art and hover sprites show through. The
// buttons only supply hit areas, hover state and clicks.
PresetWindow::PresetWindow()
{
    for (auto* button : actionButtons)
    {
        for (const int id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::buttonOnColourId,
                              (int) juce::TextButton::textColourOffId, (int) juce::TextButton::textColourOnId,
                              (int) juce::ComboBox::outlineColourId })
            button->setColour (id, juce::Colours::transparentBlack);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }
    // i is captured by value, so each button reports its own ActionButton index to clickAction.
    for (int i = 0; i < numActionButtons; ++i)
        actionButtons[(size_t) i]->onClick = [this, i] { clickAction (i); };

    // Gives selectedGroup 0 a valid entry before open() or rebuildGroups runs.
    groupNames.add (allPresets);
    setWantsKeyboardFocus (true);
}

// Stops the timer before the members it reads are destroyed.
PresetWindow::~PresetWindow() { stopTimer(); }

// Stores the layout pointer and registers all ten keys. The six buttons are registered themselves;
// the four hidden anchors stand in for the lists, header and strip. Until this runs, getNamedRect
// returns empty rectangles, and the lists, header, strip and hover do nothing.
void PresetWindow::registerPresetWindowLayout (PresetWindow& window, LayoutStore& store)
{
    window.layoutStore = &store;
    store.add (groupListKey, &window.groupListAnchor, groupListDefault);
    store.add (presetListKey, &window.presetListAnchor, presetListDefault);
    store.add (headerKey, &window.headerAnchor, headerDefault);
    for (int i = 0; i < numActionButtons; ++i)
        store.add (buttonKeys[i], window.actionButtons[(size_t) i], buttonDefaults[i]);
    store.add (buttonStripKey, &window.buttonStripAnchor, buttonStripDefault);
    // The buttons could not be placed before the store existed, so they are placed now.
    window.resized();
}

//==============================================================================
// Hooks

int PresetWindow::currentIndex() const { return getCurrentIndex ? getCurrentIndex() : -1; }

// Returns a pointer so that callers can test for an unset getPresets. It points at the vector
// getPresets returns by reference.
const std::vector<PresetWindow::PresetEntry>* PresetWindow::presetList() const
{
    return getPresets ? &getPresets() : nullptr;
}

// Save As and Reveal need no preset. The other four act on the current index and are dropped when
// there is none.
void PresetWindow::clickAction (int button)
{
    switch (button)
    {
        case saveAsAction:
            if (onSaveAs)
                onSaveAs();
            return;
        case revealAction:
            if (onRevealFolder)
                onRevealFolder();
            return;
        default: break;
    }

    // Indexed by ActionButton. Slot 0 is never read, because Save As (0) and Reveal (5) return
    // above, leaving indices 1 to 4.
    std::function<void (int)>* hooks[] { nullptr, &onRename, &onDuplicate, &onDeletePreset, &onToggleStartup };
    auto& hook = *hooks[button];
    // An unset hook, an unset getCurrentIndex or a current index of -1 ignores the click.
    if (! hook || ! getCurrentIndex || getCurrentIndex() < 0)
        return;
    hook (getCurrentIndex());
}

// When onClose is set, the owner decides whether the window hides.
void PresetWindow::close()
{
    if (onClose)
        onClose();
    else
        setVisible (false);
}

//==============================================================================
// Lists

void PresetWindow::open()
{
    // A reopened window always starts in normal mode with nothing ticked and no strip hover.
    selectionMode = false;
    tickedFiles.clear();
    hoveredStripBox = -1;

    // Groups are rebuilt first so that indexOf below finds the current preset's group.
    rebuildGroups();

    if (getPresets && getCurrentIndex)
    {
        const auto& presets = getPresets();
        const int index = getCurrentIndex();
        if (index >= 0 && index < (int) presets.size())
        {
            // If the current preset's group is not listed, the previous selection, kept by name in
            // rebuildGroups, stays.
            const int group = groupNames.indexOf (presets[(size_t) index].group);
            if (group >= 0)
                selectedGroup = group;
        }
    }

    // Must follow the group choice, since visibleIndices depends on selectedGroup.
    rebuildList();
    groupRows.scrollToTop();
    presetRows.scrollToTop();

    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    keyboard.take();
    repaint();
}

// Keeps the selected group by name across the rebuild. Names already present, including duplicates
// and "All Presets", are skipped. If the kept name disappears, indexOf gives -1 and jmax selects
// 0. For example, with "Bass" selected and "Bass" gone, "All Presets" becomes selected.
void PresetWindow::rebuildGroups()
{
    // Read before clearQuick, because the old list is lost after it.
    const juce::String keep = juce::isPositiveAndBelow (selectedGroup, groupNames.size()) ? groupNames[selectedGroup]
                                                                                          : juce::String (allPresets);
    groupNames.clearQuick();
    groupNames.add (allPresets);
    if (getGroupNames)
        for (const auto& name : getGroupNames())
            if (! groupNames.contains (name))
                groupNames.add (name);

    selectedGroup = juce::jmax (0, groupNames.indexOf (keep));
}

// visibleIndices maps each preset row to an index into getPresets(), in vector order. It must be
// rebuilt whenever the presets or the group change; drawing and presses bounds-check the stale
// indices and skip them.
void PresetWindow::rebuildList()
{
    visibleIndices.clear();
    if (! getPresets || groupNames.isEmpty())
        return;

    // Guards against groupNames having shrunk since selectedGroup was set.
    selectedGroup = juce::jlimit (0, groupNames.size() - 1, selectedGroup);
    const auto& group = groupNames[selectedGroup];
    // "All Presets" matches every entry. Any other group matches by exact string.
    const bool all = group == allPresets;

    const auto& presets = getPresets();
    visibleIndices.reserve (presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
        if (all || presets[i].group == group)
            visibleIndices.push_back ((int) i);

    // Refits the preset rows to the new frame and row count, but only while the window is showing.
    if (isShowing())
        presetRows.clamp (getPresetFrame());
}

// An unknown name selects 0. visibleIndices is not rebuilt here; call rebuildList afterward for
// the list to follow.
void PresetWindow::selectGroupByName (const juce::String& name)
{
    selectedGroup = juce::jmax (0, groupNames.indexOf (name));
    presetRows.scrollToTop();
}

//==============================================================================
// Selection mode

void PresetWindow::enterSelectionMode()
{
    // The strip changes from two boxes to three, so an old hovered box index would name a
    // different box. It is reset along with the ticks.
    selectionMode = true;
    tickedFiles.clear();
    hoveredStripBox = -1;
    repaint();
}

void PresetWindow::leaveSelectionMode()
{
    selectionMode = false;
    tickedFiles.clear();
    hoveredStripBox = -1;
    repaint();
}

// The set keeps paths unique and sorted, so the list has no duplicates and comes in path order.
std::vector<juce::File> PresetWindow::getTickedFiles() const
{
    std::vector<juce::File> files;
    files.reserve (tickedFiles.size());
    for (const auto& path : tickedFiles)
        files.emplace_back (path);
    return files;
}

// Counts only user entries of the group. The result is 2 only when there is at least one and all
// are ticked. With 3 user presets: 3 ticked gives 2, 1 ticked gives 1, none gives 0. A group with
// no user presets always gives 0.
int PresetWindow::getGroupTickState (const juce::String& groupName) const
{
    const auto* presets = presetList();
    if (presets == nullptr)
        return 0;

    int users = 0, ticked = 0;
    for (const auto& entry : *presets)
    {
        if (! isUserEntry (entry) || entry.group != groupName)
            continue;
        ++users;
        if (tickedFiles.count (entry.file.getFullPathName()) > 0)
            ++ticked;
    }

    if (users > 0 && ticked == users)
        return 2;
    return ticked > 0 ? 1 : 0;
}

// "All Presets" is never tickable. Other groups need at least one user entry.
bool PresetWindow::isGroupTickable (const juce::String& groupName) const
{
    const auto* presets = presetList();
    if (presets == nullptr || groupName == allPresets)
        return false;

    return std::any_of (presets->begin(), presets->end(),
                        [&groupName] (const PresetEntry& entry)
                        { return isUserEntry (entry) && entry.group == groupName; });
}

// A fully ticked group is unticked entirely. A partly ticked or empty group is ticked entirely.
// getPresets is called unchecked, so callers must make sure it is set, as pressGroupRow does.
void PresetWindow::toggleGroupTicks (const juce::String& groupName)
{
    const bool untick = getGroupTickState (groupName) == 2;
    for (const auto& entry : getPresets())
    {
        if (! isUserEntry (entry) || entry.group != groupName)
            continue;
        const auto path = entry.file.getFullPathName();
        if (untick)
            tickedFiles.erase (path);
        else
            tickedFiles.insert (path);
    }
}

//==============================================================================
// Geometry

juce::Rectangle<int> PresetWindow::getPanelBounds() const
{
    // The width is 94% of the window, capped at maxPanelWidth, and the height follows the aspect.
    // The panel is centred horizontally and raised h/24 above vertical centre. For a 1000 x 800
    // window: pw 940, ph 708, x 30, y max(0, 46 - 33) = 13.
    const int w = getWidth(), h = getHeight();
    const int pw = juce::jmin ((int) ((float) w * 0.94f), maxPanelWidth);
    const int ph = juce::roundToInt ((float) pw / panelAspect);
    return { (w - pw) / 2, juce::jmax (0, (h - ph) / 2 - h / 24), pw, ph };
}

// Scales and rounds each coordinate separately. With a 940 px panel, kx = 940 / 1800 ≈ 0.522, so
// the group list's design x of 60.9 maps to 32 px past the panel's left edge.
juce::Rectangle<int> PresetWindow::mapDesignRect (juce::Rectangle<float> r) const
{
    const auto panel = getPanelBounds();
    const float kx = (float) panel.getWidth() / designWidth;
    const float ky = (float) panel.getHeight() / designHeight;
    return { panel.getX() + juce::roundToInt (kx * r.getX()), panel.getY() + juce::roundToInt (ky * r.getY()),
             juce::roundToInt (kx * r.getWidth()), juce::roundToInt (ky * r.getHeight()) };
}

// Without a store this is empty, which the drawing and hit-test code treats as "nothing there".
juce::Rectangle<int> PresetWindow::getNamedRect (const juce::String& key) const
{
    if (layoutStore == nullptr)
        return {};
    return mapDesignRect (layoutStore->getRect (key));
}

juce::Rectangle<int> PresetWindow::getInnerPanelBounds() const { return mapDesignRect (innerPanel); }

// A 708 px panel gives round(708 / 1355 × 90) = 47 px rows. Very small panels fall back to
// minRowHeight.
int PresetWindow::getRowHeight() const
{
    return juce::jmax (minRowHeight,
                       juce::roundToInt ((float) getPanelBounds().getHeight() / designHeight * designRowHeight));
}

// Frames are rebuilt on each call from the current size and row counts, so they never lag behind a
// resize or a rebuild.
PresetRowList::Frame PresetWindow::getGroupFrame() const
{
    return { getNamedRect (groupListKey), getRowHeight(), groupNames.size() };
}

PresetRowList::Frame PresetWindow::getPresetFrame() const
{
    return { getNamedRect (presetListKey), getRowHeight(), (int) visibleIndices.size() };
}

// Scales a box from strip-art pixels onto the named strip rectangle. For a 260 px wide strip, kx ≈
// 0.25, so normal box 1 starts 130 px in. These rectangles are used only for hit tests and hover;
// drawButtonStrip stretches each image over the whole strip.
juce::Rectangle<int> PresetWindow::getStripBoxBounds (int box) const
{
    if (layoutStore == nullptr || box < 0 || box >= getNumStripBoxes())
        return {};

    const auto strip = getNamedRect (buttonStripKey);
    const auto& b = selectionMode ? selectionBoxes[box] : normalBoxes[box];
    const float kx = (float) strip.getWidth() / (float) stripArtWidth;
    const float ky = (float) strip.getHeight() / (float) stripArtHeight;
    return { strip.getX() + juce::roundToInt (kx * (float) b.getX()),
             strip.getY() + juce::roundToInt (ky * (float) b.getY()), juce::roundToInt (kx * (float) b.getWidth()),
             juce::roundToInt (ky * (float) b.getHeight()) };
}

// Boxes are min(w/6, h) wide and full row height, placed right to left with a right margin of
// max(4, h/6) and gaps of max(4, h/8). For a 300 x 50 row: s = 50, margin 8, gap 6, so box 0 is at
// x + 242 and box 1 at x + 186.
juce::Rectangle<int> PresetWindow::getRowBoxBounds (juce::Rectangle<int> row, int k)
{
    const int w = row.getWidth(), h = row.getHeight();
    const int s = juce::jmin (w / 6, h);
    const int p6 = juce::jmax (4, h / 6);
    const int p8 = juce::jmax (4, h / 8);
    return { row.getX() + w - p6 - s - k * (s + p8), row.getY(), s, h };
}

// The cached panel picture depends on size, so it is dropped here. Without a store the buttons
// keep their current bounds.
void PresetWindow::resized()
{
    panelLayer.reset();
    if (layoutStore == nullptr)
        return;

    for (int i = 0; i < numActionButtons; ++i)
        actionButtons[(size_t) i]->setBounds (getNamedRect (buttonKeys[i]));
}

//==============================================================================
// Mouse, wheel and keys

void PresetWindow::mouseDown (const juce::MouseEvent& event)
{
    // Priority order: a press outside the inner panel closes, then strip boxes, then group rows,
    // then preset rows.
    const auto p = event.position.toInt();

    if (! getInnerPanelBounds().contains (p))
    {
        close();
        return;
    }

    for (int box = 0; box < getNumStripBoxes(); ++box)
    {
        if (getStripBoxBounds (box).contains (p))
        {
            pressStripBox (box);
            return;
        }
    }

    if (layoutStore == nullptr)
        return;

    if (const int row = groupRows.findRow (getGroupFrame(), p); row >= 0)
        pressGroupRow (row, p);
    else if (const int presetRow = presetRows.findRow (getPresetFrame(), p); presetRow >= 0)
        pressPresetRow (presetRow, p);
}

// In normal mode, box 0 imports and box 1 enters selection mode. In selection mode, box 0 exports,
// box 1 deletes and box 2 cancels; all three then leave selection mode.
void PresetWindow::pressStripBox (int box)
{
    if (! selectionMode)
    {
        if (box == 0)
        {
            if (onImport)
                onImport();
        }
        else
        {
            enterSelectionMode();
        }
    }
    else if (box == 0)
    {
        if (onExportFiles)
            onExportFiles (getTickedFiles());
        leaveSelectionMode();
    }
    else if (box == 1)
    {
        if (onDeleteFiles)
            onDeleteFiles (getTickedFiles());
        leaveSelectionMode();
    }
    else
    {
        leaveSelectionMode();
    }
}

// In selection mode, a press on the tick box of a tickable group toggles its ticks. Any other
// press on a different group selects it and rebuilds the list. A press on the already selected
// group does nothing.
void PresetWindow::pressGroupRow (int row, juce::Point<int> p)
{
    const auto& name = groupNames[row];
    if (selectionMode && isGroupTickable (name)
        && getRowBoxBounds (groupRows.getRowRect (getGroupFrame(), row), 0).contains (p))
    {
        if (getPresets)
            toggleGroupTicks (name);
        repaint();
    }
    else if (row != selectedGroup)
    {
        selectedGroup = row;
        presetRows.scrollToTop();
        rebuildList();
        repaint();
    }
}

// row comes from findRow on the preset frame, whose row count is visibleIndices.size(). The index
// is still checked against the presets, since they may have changed since the last rebuild.
void PresetWindow::pressPresetRow (int row, juce::Point<int> p)
{
    const int index = visibleIndices[(size_t) row];
    if (index < 0 || ! getPresets || index >= (int) getPresets().size())
        return;

    const auto entry = getPresets()[(size_t) index];
    const auto rect = presetRows.getRowRect (getPresetFrame(), row);
    // In selection mode the whole row toggles a user preset's tick and factory rows ignore
    // presses. In normal mode the cross box (user rows only) beats the star box, and anywhere else
    // loads the preset.
    if (selectionMode)
    {
        if (isUserEntry (entry))
        {
            const auto path = entry.file.getFullPathName();
            // erase returns 0 when the path was not ticked, so the tick is added instead. This
            // toggles it.
            if (tickedFiles.erase (path) == 0)
                tickedFiles.insert (path);
            repaint();
        }
    }
    else if (isUserEntry (entry) && getRowBoxBounds (rect, 1).contains (p))
    {
        if (onConfirmDelete)
            onConfirmDelete (index);
    }
    else if (getRowBoxBounds (rect, 0).contains (p))
    {
        if (onToggleFavourite)
            onToggleFavourite (entry.name);
        repaint();
    }
    else
    {
        if (onLoadPreset)
            onLoadPreset (index);
        repaint();
    }
}

// Hover is tracked only for the preset list; findRow gives -1 off its rows. A repaint happens only
// when the hovered row changes.
void PresetWindow::updateHoveredRow (juce::Point<int> p)
{
    if (layoutStore == nullptr)
    {
        hoveredRow = -1;
        return;
    }

    const int row = presetRows.findRow (getPresetFrame(), p);
    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
}

// Takes the first box that contains the point, the same as mouseDown, so the overlap between boxes
// picks the same box for hover and press.
void PresetWindow::updateHoveredStripBox (juce::Point<int> p)
{
    int box = -1;
    for (int i = 0; i < getNumStripBoxes(); ++i)
        if (getStripBoxBounds (i).contains (p))
        {
            box = i;
            break;
        }

    if (box != hoveredStripBox)
    {
        hoveredStripBox = box;
        repaint();
    }
}

void PresetWindow::mouseMove (const juce::MouseEvent& event)
{
    updateHoveredRow (event.position.toInt());
    updateHoveredStripBox (event.position.toInt());
}

// Hover follows the pointer while a button is held down too.
void PresetWindow::mouseDrag (const juce::MouseEvent& event)
{
    updateHoveredRow (event.position.toInt());
    updateHoveredStripBox (event.position.toInt());
}

void PresetWindow::mouseExit (const juce::MouseEvent&)
{
    // Nothing was hovered, so no repaint is needed.
    if (hoveredRow == -1 && hoveredStripBox == -1)
        return;
    hoveredRow = -1;
    hoveredStripBox = -1;
    repaint();
}

void PresetWindow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (layoutStore == nullptr)
        return;

    const auto p = event.position.toInt();
    // Scrolls in pixels, one row per unit of wheel delta. Wheel-up (positive deltaY) gives a
    // negative delta. For example, a 47 px row and deltaY 0.5 scroll by -23.5.
    const float delta = (float) getRowHeight() * -wheel.deltaY;

    const auto groups = getGroupFrame();
    const auto presets = getPresetFrame();
    // If the two list areas overlap, the group list wins. Outside both, nothing scrolls and
    // nothing repaints.
    if (groups.area.contains (p))
        groupRows.scrollBy (delta, groups);
    else if (presets.area.contains (p))
        presetRows.scrollBy (delta, presets);
    else
        return;

    repaint();
}

bool PresetWindow::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Only a bare Escape is handled. Any other key, or Escape with Shift, Ctrl or Alt, returns
    // false and passes on.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || modifiers.isShiftDown() || modifiers.isCtrlDown()
        || modifiers.isAltDown())
        return false;

    // The first Escape leaves selection mode; a second one closes the window.
    if (selectionMode)
        leaveSelectionMode();
    else
        close();
    return true;
}

//==============================================================================
// Timer

void PresetWindow::visibilityChanged()
{
    // The timer runs only while the window is visible. Hiding also drops the cached panel picture,
    // which the next paint remakes.
    if (isVisible())
    {
        startTimer (timerIntervalMs);
    }
    else
    {
        stopTimer();
        panelLayer.reset();
    }
}

void PresetWindow::timerCallback()
{
    // Rename and Delete are enabled only while the current preset is a user preset. The check is
    // polled each tick, so it follows changes made elsewhere.
    bool userCurrent = false;
    if (getPresets && getCurrentIndex)
    {
        const auto& presets = getPresets();
        const int index = getCurrentIndex();
        userCurrent = index >= 0 && index < (int) presets.size() && isUserEntry (presets[(size_t) index]);
    }
    renameButton.setEnabled (userCurrent);
    deleteButton.setEnabled (userCurrent);

    bool changed = false;
    for (size_t i = 0; i < actionButtons.size(); ++i)
    {
        const auto* button = actionButtons[i];
        const auto state = button->getState();
        // Only an enabled button counts as hovered, so disabled Rename and Delete show no hover
        // sprite. A repaint happens only when some button's hover state flips.
        const bool hovered = button->isEnabled()
                             && (state == juce::Button::buttonOver || state == juce::Button::buttonDown);
        if (hovered != buttonHovered[i])
        {
            buttonHovered[i] = hovered;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

//==============================================================================
// Painting

void PresetWindow::paint (juce::Graphics& g)
{
    // Painted back to front: backdrop, panel art, hover sprites, lists, header, then the strip on
    // top. Hover sprites are drawn over the whole panel rectangle, not over the button's bounds.
    g.fillAll (juce::Colour (Palette::browserBackdrop));

    drawPanel (g);
    const auto panel = getPanelBounds().toFloat();
    for (size_t i = 0; i < buttonHoverSprites.size(); ++i)
        if (buttonHovered[i] && buttonHoverSprites[i].isLoaded())
            Art::drawSprite (g, buttonHoverSprites[i], panel);

    drawGroupList (g);
    drawPresetList (g);
    drawHeader (g);
    drawButtonStrip (g);
}

void PresetWindow::artChanged()
{
    // Forces the next paint to remake the panel picture from the new art.
    panelLayer.reset();
    repaint();
}

void PresetWindow::drawPanel (juce::Graphics& g)
{
    if (! backgroundSprite.isLoaded())
        return;

    const auto panel = getPanelBounds();
    if (panel.isEmpty())
        return;

    // The lambda paints the background sprite at panel size into the layer's target. The layer is
    // given the image's pixel data along with it.
    panelLayer.draw (g, panel.toFloat(), backgroundSprite.image.getPixelData(),
                     [this, panel] (juce::Graphics& target)
                     { Art::drawSprite (target, backgroundSprite, panel.toFloat()); });
}

void PresetWindow::drawGroupList (juce::Graphics& g)
{
    if (layoutStore == nullptr)
        return;
    const auto frame = getGroupFrame();
    const auto& list = frame.area;
    if (list.isEmpty())
        return;

    const int rowHeight = frame.rowHeight;
    const auto rows = groupRows.getRowRects (frame);

    juce::Graphics::ScopedSaveState state (g);
    // Clipping to the list cuts off partly scrolled rows at the edges. Rows wholly outside are
    // skipped above.
    g.reduceClipRegion (list);
    g.setFont (listFont (rowHeight));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        if (row.isEmpty() || ! row.intersects (list))
            continue;

        const int x = row.getX(), y = row.getY(), w = row.getWidth(), h = row.getHeight();
        const auto& name = groupNames[(int) i];
        const bool selected = (int) i == selectedGroup;

        if (selected)
        {
            g.setColour (juce::Colour (Palette::amber));
            g.fillRect (row);
        }

        const bool tickable = selectionMode && isGroupTickable (name);
        const auto box = getRowBoxBounds (row, 0);
        // Text stops at the tick box when one is shown. It is inset 12 px on each side, and its
        // width never goes below 0.
        const int textRight = tickable ? box.getX() : row.getRight();

        g.setColour (textColour());
        g.drawText (name, juce::jmin (x, textRight) + 12, y, juce::jmax (0, textRight - x - 24), juce::jmax (0, h),
                    juce::Justification::centredLeft, false);

        if (tickable)
        {
            drawTickBox (g, box, getGroupTickState (name));
        }
        else if (selected)
        {
            g.setColour (textColour());
            // The ">" marks the selected group, but only when no tick box takes its place.
            g.drawText (">", x + 12, y, w >= 25 ? w - 24 : 0, juce::jmax (0, h), juce::Justification::centredRight,
                        false);
        }

        // A separator goes under every row except the last in rows.
        if (i + 1 < rows.size())
        {
            g.setColour (lineColour().withAlpha (separatorAlpha));
            g.fillRect (x + 10, y + h - 1, w - 20, 1);
        }
    }
}

void PresetWindow::drawPresetList (juce::Graphics& g)
{
    if (layoutStore == nullptr || ! getPresets)
        return;
    const auto frame = getPresetFrame();
    const auto& list = frame.area;
    if (list.isEmpty())
        return;

    const auto& presets = getPresets();
    const int current = currentIndex();
    const int rowHeight = frame.rowHeight;
    const auto rows = presetRows.getRowRects (frame);
    const auto font = listFont (rowHeight);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (list);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        if (row.isEmpty() || ! row.intersects (list))
            continue;

        // Row i of rows pairs with visibleIndices[i], and both have the frame's row count.
        // Out-of-range indices from a stale list are skipped.
        const int index = visibleIndices[i];
        if (index < 0 || index >= (int) presets.size())
            continue;

        const auto& entry = presets[(size_t) index];
        const int x = row.getX(), y = row.getY(), w = row.getWidth(), h = row.getHeight();
        const bool user = isUserEntry (entry);
        const bool hovered = (int) i == hoveredRow;

        const bool favourite = isFavourite && isFavourite (entry.name);
        // The startup preset is matched by name. An empty name never counts.
        const bool startup = getStartupPresetName && entry.name.isNotEmpty() && getStartupPresetName() == entry.name;

        if (index == current)
        {
            g.setColour (juce::Colour (Palette::amber));
            g.fillRect (row);
        }

        // Selection mode shows only tick boxes, and only on user rows. Normal mode shows the star
        // on favourites or the hovered row, and the cross only on a hovered user row.
        const bool showStar = ! selectionMode && (favourite || hovered);
        const bool showDelete = ! selectionMode && hovered && user;
        const bool showTickBox = selectionMode && user;

        const auto box0 = getRowBoxBounds (row, 0);
        const auto box1 = getRowBoxBounds (row, 1);
        int textRight = row.getRight();
        // textRight moves to the leftmost box shown; the cross box lies left of the star box.
        if (showTickBox || showStar)
            textRight = box0.getX();
        if (showDelete)
            textRight = box1.getX();

        if (startup)
        {
            // The disc side is 0.7 of the row height, clamped to 14..22 px, and it sits a gap to
            // the left of the text's right edge. A 47 px row gives b = 22 and gap = 4, so the text
            // loses 26 px.
            const int b = juce::jlimit (14, 22, (int) (0.7f * (float) h));
            const int gap = juce::jmax (4, h / 10);
            textRight -= gap + b;
            drawStartupMark (g, { (float) textRight, (float) (y + h / 2 - b / 2), (float) b, (float) b });
        }

        g.setColour (textColour());
        g.setFont (font);
        g.drawText (entry.name, juce::jmin (x, textRight) + 12, y, juce::jmax (0, juce::jmax (0, textRight - x) - 24),
                    juce::jmax (0, h), juce::Justification::centredLeft, false);

        if (showTickBox)
            drawTickBox (g, box0, tickedFiles.count (entry.file.getFullPathName()) > 0 ? 2 : 0);
        if (showDelete)
            drawCross (g, box1, h);
        if (showStar)
            drawStar (g, box0, favourite, h);

        if (i + 1 < rows.size())
        {
            g.setColour (lineColour().withAlpha (separatorAlpha));
            g.fillRect (x + 10, y + h - 1, w - 20, 1);
        }
    }
}

// The face is inset by max(2, width/6). State 2 fills it amber and adds a tick, state 1 draws a
// central bar, and state 0 leaves the face empty. For a 50 x 50 box: inset 8, a 34 px face, and a
// 17 x 17 partial bar.
void PresetWindow::drawTickBox (juce::Graphics& g, juce::Rectangle<int> box, int state) const
{
    const int gap = juce::jmax (2, box.getWidth() / 6);
    const juce::Rectangle<int> inner (box.getX() + gap, box.getY() + gap, juce::jmax (0, box.getWidth() - 2 * gap),
                                      juce::jmax (0, box.getHeight() - 2 * gap));
    const auto face = inner.toFloat();

    g.setColour (juce::Colour (Palette::cream));
    g.fillRoundedRectangle (face, 3.0f);
    g.setColour (textColour().withAlpha (tickOutlineAlpha));
    g.drawRoundedRectangle (face, 3.0f, juce::jmax (1.2f, 0.08f * face.getHeight()));

    if (state == 2)
    {
        g.setColour (juce::Colour (Palette::amber));
        g.fillRoundedRectangle (juce::Rectangle<int> (inner.getX() + 2, inner.getY() + 2,
                                                      juce::jmax (0, inner.getWidth() - 4),
                                                      juce::jmax (0, inner.getHeight() - 4))
                                    .toFloat(),
                                2.0f);
        drawTick (g, box, face.getHeight());
    }
    else if (state == 1)
    {
        g.setColour (textColour().withAlpha (partTickAlpha));
        g.fillRoundedRectangle (juce::Rectangle<int> (inner.getX() + inner.getWidth() / 4,
                                                      inner.getY() + inner.getWidth() / 4, inner.getWidth() / 2,
                                                      juce::jmax (0, inner.getHeight() - inner.getWidth() / 2))
                                    .toFloat(),
                                1.5f);
    }
}

void PresetWindow::drawHeader (juce::Graphics& g)
{
    if (layoutStore == nullptr || ! getPresets)
        return;
    const auto r = getNamedRect (headerKey);
    if (r.isEmpty())
        return;

    const auto& presets = getPresets();
    const int index = currentIndex();
    // Shown when no valid current preset exists, including when getCurrentIndex is unset.
    juce::String name ("Init"), subtitle ("INIT STATE");
    if (index >= 0 && index < (int) presets.size())
    {
        const auto& entry = presets[(size_t) index];
        name = entry.name;
        subtitle = isUserEntry (entry) ? "USER PRESET" : "FACTORY PRESET";
    }

    const float h = (float) r.getHeight();
    // The name takes the top 60% of the header and the subtitle the rest. The fonts scale with the
    // header height within fixed limits; for example, a 103 px header gives a 37 px name.
    const int t = (int) (0.6f * h);

    g.setColour (textColour());
    g.setFont (juce::Font (juce::jlimit (18.0f, 56.0f, 0.36f * h), juce::Font::bold));
    g.drawText (name, r.getX(), r.getY(), r.getWidth(), t, juce::Justification::centred, true);

    g.setColour (lineColour());
    g.setFont (juce::Font (juce::jlimit (10.0f, 20.0f, 0.13f * h)));
    g.drawText (subtitle, r.getX(), r.getY() + t, r.getWidth(), juce::jmax (0, r.getHeight() - t),
                juce::Justification::centredTop, false);
}

void PresetWindow::drawButtonStrip (juce::Graphics& g)
{
    if (layoutStore == nullptr)
        return;
    const auto strip = getNamedRect (buttonStripKey);
    if (strip.isEmpty())
        return;

    // Indexed by strip box, in the same order as pressStripBox: Import and Select, then Export,
    // Delete and Cancel.
    static constexpr StripImage normalImages[] { importStrip, selectStrip };
    static constexpr StripImage selectionImages[] { exportStrip, deleteStrip, cancelStrip };
    const auto* images = selectionMode ? selectionImages : normalImages;
    const int count = getNumStripBoxes();
    const auto area = strip.toFloat();

    g.setOpacity (1.0f);
    for (int box = 0; box < count; ++box)
    {
        // Each image covers the whole strip area and supplies its own box's art, so all of a
        // mode's images are stacked to form the strip.
        const auto& image = stripImages[(size_t) images[box]];
        if (image.isValid())
            g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
    }

    if (hoveredStripBox >= 0 && hoveredStripBox < count)
    {
        const auto& image = stripImages[(size_t) images[hoveredStripBox]];
        if (image.isValid())
        {
            g.setColour (juce::Colours::white.withAlpha (stripHoverAlpha));
            // The final argument fills the image's alpha with the current colour, giving a
            // translucent white overlay on the hovered box.
            g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}
} // namespace Lanternmoth
