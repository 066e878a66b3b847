// The preset browser on its own, fed by a plain list through its hooks: its
// geometry, its lists, what every press, wheel turn and key does, and what
// its painting shows.
#include "overlays/PresetWindow.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "overlays/tests/PresetWindowModel.h"
#include "tests/support/KeyPresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace
{
using Lanternmoth::LayoutStore;
using Lanternmoth::PresetRowList;
using Lanternmoth::PresetWindow;
using Lanternmoth::Testing::OverlayHost;
using Lanternmoth::Testing::PresetWindowModel;
using Lanternmoth::Testing::pressKeyOn;
using Entry = PresetWindow::PresetEntry;

// Only the file names reach the log (through names()), so the root folder just has to be absolute.
juce::File rootFile (const juce::String& relative) { return juce::File ("/presets").getChildFile (relative); }

// Seven entries, indices 0 to 6. The first three are the ones the tests treat as built-in (0, no
// file). The last four are user presets (1, with a file). The last field is each entry's group.
std::vector<Entry> makeList()
{
    return {
        { "Glue Bus", 0, {}, "<x/>", "Bus" },
        { "Warm Kit", 0, {}, "<x/>", "Drums" },
        { "Snap", 0, {}, "<x/>", "Drums" },
        { "Kick A", 1, rootFile ("Kick A.preset"), {}, "User Presets" },
        { "Kick B", 1, rootFile ("Kick B.preset"), {}, "User Presets" },
        { "Hat", 1, rootFile ("Packs/Pack1/Hat.preset"), {}, "Pack1" },
        { "Ride", 1, rootFile ("Packs/Pack1/Ride.preset"), {}, "Pack1" },
    };
}

// Every hook of the window reads or writes fixture state. A test can change presets, current,
// startup, favourites or groups directly and the window sees the change on its next call. Each
// action hook appends one line to log, which takeLog() hands back for comparison.
struct PresetWindowInteraction : public ::testing::Test
{
    // The default size matches the model, so model rectangles and the window's layout agree. The
    // window is added hidden and only open() shows it.
    explicit PresetWindowInteraction (int width = 600, int height = 800) : host (width, height), model { width, height }
    {
        auto& w = window;
        // A reference to the fixture's vector, so presets pushed later (as in the wheel test) are
        // seen without re-wiring.
        w.getPresets = [this]() -> const std::vector<Entry>& { return presets; };
        w.getCurrentIndex = [this] { return current; };
        w.getStartupPresetName = [this] { return startup; };
        w.isFavourite = [this] (juce::String name) { return favourites.count (name) > 0; };
        w.getGroupNames = [this] { return groups; };
        w.onToggleFavourite = [this] (juce::String name) { log.add ("favourite " + name); };
        w.onLoadPreset = [this] (int i) { log.add ("load " + juce::String (i)); };
        w.onConfirmDelete = [this] (int i) { log.add ("confirm delete " + juce::String (i)); };
        w.onDeletePreset = [this] (int i) { log.add ("delete " + juce::String (i)); };
        w.onRename = [this] (int i) { log.add ("rename " + juce::String (i)); };
        w.onDuplicate = [this] (int i) { log.add ("duplicate " + juce::String (i)); };
        w.onToggleStartup = [this] (int i) { log.add ("startup " + juce::String (i)); };
        w.onSaveAs = [this] { log.add ("save as"); };
        w.onRevealFolder = [this] { log.add ("reveal"); };
        w.onClose = [this] { log.add ("close"); };
        w.onImport = [this] { log.add ("import"); };
        w.onExportFiles = [this] (std::vector<juce::File> files) { log.add ("export" + names (files)); };
        w.onDeleteFiles = [this] (std::vector<juce::File> files) { log.add ("delete files" + names (files)); };
        // Without this registration the window places nothing, as
        // WithoutALayoutStoreNothingIsPlacedOrAimedAt shows, so it must come before any test aims
        // a press.
        PresetWindow::registerPresetWindowLayout (window, store);
        host.addChildComponent (window);
        host.resized();
    }

    // Each file gives a space and its name without extension: two files give " Kick A Hat", and an
    // empty vector gives "", so the log reads just "export".
    static juce::String names (const std::vector<juce::File>& files)
    {
        juce::String text;
        for (const auto& f : files)
            text << " " << f.getFileNameWithoutExtension();
        return text;
    }

    // Joins with ", " and clears, so each check sees only what happened since the last take. Two
    // hooks fired by one press would show as "a, b".
    juce::String takeLog()
    {
        const auto text = log.joinIntoString (", ");
        log.clear();
        return text;
    }

    // Uses the window's live scroll, so a press aimed after a wheel turn lands on the row actually
    // shown there.
    juce::Rectangle<int> presetRow (int i) const
    {
        return model.row (model.presetList(), i, window.getPresetRows().getScroll());
    }
    juce::Rectangle<int> groupRow (int i) const
    {
        return model.row (model.groupList(), i, window.getGroupRows().getScroll());
    }
    // Centre of a rectangle, as the float point the host's press and move calls take.
    static juce::Point<float> centre (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }
    // Inside the row but in none of its boxes.
    static juce::Point<float> textPart (juce::Rectangle<int> r)
    {
        // 20 pixels in from the left. The boxes are measured from the right end (the first starts
        // 129 pixels in on a 159-wide row), so this point misses them.
        return { (float) r.getX() + 20.0f, (float) r.getCentreY() };
    }

    // The shown names start with "All Presets", so with the default groups Bus is 1, Drums 2, User
    // Presets 3, Pack1 4 and Empty 5.
    int groupIndex (const juce::String& name) const { return window.getGroupNamesShown().indexOf (name); }

    OverlayHost host;
    PresetWindowModel model;
    // Same 1800 × 1355 design size as the model's design().
    LayoutStore store { "preset-window-layout.json", 1800.0f, 1355.0f };
    PresetWindow window;
    std::vector<Entry> presets = makeList();
    std::vector<juce::String> groups { "Bus", "Drums", "User Presets", "Pack1", "Empty" };
    // -1 means there is no current preset: the header reads Init and the preset buttons stay idle.
    int current = -1;
    // Empty: no preset is the startup preset.
    juce::String startup;
    std::set<juce::String> favourites;
    juce::StringArray log;
};
} // namespace

TEST (PresetWindowGeometry, PanelListsRowsAndBoxesFollowTheWindowSize)
{
    // Window sizes: the three editor sizes, a wide one past the panel cap and
    // one so low that the panel would rise above the top.
    const juce::Point<int> sizes[] { { 360, 480 }, { 600, 800 }, { 1200, 1600 }, { 1700, 1200 }, { 2000, 900 } };

    // A bare window and store, with no host, since only geometry is checked.
    LayoutStore store ("preset-window-layout.json", 1800.0f, 1355.0f);
    PresetWindow window;
    PresetWindow::registerPresetWindowLayout (window, store);

    for (const auto size : sizes)
    {
        // The window lays itself out on setSize alone; each size is compared field by field
        // against a model built for the same size.
        window.setSize (size.x, size.y);
        const PresetWindowModel m { size.x, size.y };
        const auto where = juce::String (size.x) + " x " + juce::String (size.y);

        EXPECT_EQ (window.getPanelBounds(), m.panel()) << where;
        EXPECT_EQ (window.getInnerPanelBounds(), m.inner()) << where;
        EXPECT_EQ (window.getRowHeight(), m.rowHeight()) << where;
        EXPECT_EQ (window.getNamedRect ("pw_header"), m.header()) << where;
        EXPECT_EQ (window.getActionButton (PresetWindow::deleteAction).getBounds(),
                   m.design (1423.3f, 768.9f, 269.4f, 139.9f))
            << where;

        auto frame = window.getPresetFrame();
        EXPECT_EQ (frame.area, m.presetList()) << where;
        EXPECT_EQ (frame.rowHeight, m.rowHeight()) << where;
        // Forty rows whatever the preset count, with a scroll of 130. At 600 × 800 rows are 28
        // high, so row 0 starts 130 above the list and row 39 starts 962 below its top.
        frame.count = 40;
        const auto rows = PresetRowList::getRowRects (frame, 130.0f);
        ASSERT_EQ (rows.size(), 40u) << "rows for the whole list, visible or not";
        for (const int i : { 0, 1, 39 })
            EXPECT_EQ (rows[(size_t) i], m.row (m.presetList(), i, 130.0f)) << where << " row " << i;
        EXPECT_EQ (PresetWindow::getRowBoxBounds (rows[0], 0), PresetWindowModel::box (rows[0], 0)) << where;
        EXPECT_EQ (PresetWindow::getRowBoxBounds (rows[0], 1), PresetWindowModel::box (rows[0], 1)) << where;

        for (int k = 0; k < 2; ++k)
            EXPECT_EQ (window.getStripBoxBounds (k), m.stripBox (false, k)) << where << " box " << k;
        EXPECT_TRUE (window.getStripBoxBounds (2).isEmpty()) << "normal mode has two boxes";
    }

    // 1700 × 0.94 = 1598 exceeds 1530.
    window.setSize (1700, 1200);
    EXPECT_EQ (window.getPanelBounds().getWidth(), 1530) << "the panel's cap";
    // At 2000 × 900 the panel is 1530 × 1152. Its y is (900 - 1152) / 2 - 37 = -163, which is
    // clamped to 0.
    window.setSize (2000, 900);
    EXPECT_EQ (window.getPanelBounds().getY(), 0) << "never above the top";
    // At 100 × 80 the panel is 94 × 71, and 71 / 1355 × 90 rounds to 5, so the floor gives 18.
    window.setSize (100, 80);
    EXPECT_EQ (window.getRowHeight(), 18) << "rows are never lower than 18 pixels";
}

TEST (PresetWindowGeometry, WithoutALayoutStoreNothingIsPlacedOrAimedAt)
{
    // No store is registered, so rows, strip boxes and buttons all come back empty even though the
    // window has a size.
    PresetWindow window;
    window.setSize (600, 800);
    auto frame = window.getPresetFrame();
    frame.count = 10;
    EXPECT_TRUE (PresetRowList::getRowRects (frame, 0.0f).empty());
    EXPECT_TRUE (window.getStripBoxBounds (0).isEmpty());
    EXPECT_TRUE (window.getActionButton (PresetWindow::saveAsAction).getBounds().isEmpty());
}

// At display scale 2 the panel art, decoded for the physical size, is drawn
// at the physical size: a sharp edge in it stays as sharp as the framework
// draws the same art straight onto the physical pixels.
TEST (PresetWindowPainting, ThePanelIsDrawnAtThePhysicalPixelSize)
{
    PresetWindow window;
    window.setSize (600, 800);
    const auto panel = window.getPanelBounds();
    // At 600 × 800 the panel is 564 × 425, so the art is 1128 × 850.
    constexpr float scale = 2.0f;

    // Art as a scale-2 window decodes it: black with a white right part and
    // a white line one pixel wide, on odd columns (which a picture of half
    // the resolution cannot hold).
    juce::Image art (juce::Image::ARGB, juce::roundToInt (scale * (float) panel.getWidth()),
                     juce::roundToInt (scale * (float) panel.getHeight()), true);
    {
        juce::Graphics g (art);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        // (1128 / 2) | 1 = 565: white starts on an odd column. At half resolution that column
        // would fall at 282.5.
        g.fillRect (art.getBounds().withTrimmedLeft ((art.getWidth() / 2) | 1));
        // (1128 / 4) | 1 = 283: a single white column that a half-resolution picture would smear
        // over two pixels.
        g.fillRect ((art.getWidth() / 4) | 1, 0, 1, art.getHeight());
    }
    const juce::Rectangle<float> canvas (0.0f, 0.0f, PresetWindow::designWidth, PresetWindow::designHeight);
    // The whole art spread over the whole design canvas.
    window.backgroundSprite = { art, canvas, canvas, canvas.toNearestInt() };
    window.artChanged();

    // The reference: the same art drawn through a scale-2 transform into the panel's logical
    // bounds. That is the framework placing it straight onto 1200 × 1600 physical pixels.
    juce::Image expected (juce::Image::ARGB, juce::roundToInt (scale * (float) window.getWidth()),
                          juce::roundToInt (scale * (float) window.getHeight()), true);
    {
        juce::Graphics g (expected);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.drawImage (art, panel.toFloat());
    }

    // Twice: the panel is drawn once, then copied.
    for (int paint = 0; paint < 2; ++paint)
    {
        // A snapshot at scale 2 renders at physical size, which is why its bounds must match the
        // reference's.
        const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
        ASSERT_EQ (shot.getBounds(), expected.getBounds());

        // One row across the edge, inside the panel.
        const int y = juce::roundToInt (scale * (float) panel.getCentreY());
        int worst = 0, soft = 0;
        // Four pixels are kept off each panel side so the panel's own border blending does not
        // count.
        for (int x = juce::roundToInt (scale * (float) panel.getX()) + 4;
             x < juce::roundToInt (scale * (float) panel.getRight()) - 4; ++x)
        {
            // The art is grey, so the red channel alone tells black from white.
            const auto got = shot.getPixelAt (x, y), want = expected.getPixelAt (x, y);
            worst = std::max (worst, std::abs ((int) got.getRed() - (int) want.getRed()));
            // Counts pixels that are neither near black nor near white. A sharp render has only a
            // few, at the panel's two ends and around the line, so four are allowed.
            soft += got.getRed() > 8 && got.getRed() < 247 ? 1 : 0;
        }
        EXPECT_LE (worst, 2) << "paint " << paint;
        EXPECT_LE (soft, 4) << "pixels between black and white, paint " << paint;
    }
}

TEST_F (PresetWindowInteraction, GroupsComeOnceAfterAllPresetsAndASelectedGroupThatGoesFallsBack)
{
    // Duplicates are dropped, first occurrences keep their order, and "All Presets" always comes
    // first.
    groups = { "Bus", "Drums", "Bus", "Pack1", "Drums" };
    window.rebuildGroups();
    EXPECT_EQ (window.getGroupNamesShown(), juce::StringArray ({ "All Presets", "Bus", "Drums", "Pack1" }));

    window.selectGroupByName ("Pack1");
    window.rebuildList();
    // Only Hat and Ride belong to Pack1.
    EXPECT_EQ (window.getVisibleIndices(), (std::vector<int> { 5, 6 }));

    groups = { "Pack1" };
    window.rebuildGroups();
    // Pack1 moved from index 3 to 1; the selection is kept by name, not by index.
    EXPECT_EQ (window.getSelectedGroup(), 1) << "the selection follows the name";
    groups = { "Bus" };
    window.rebuildGroups();
    window.rebuildList();
    EXPECT_EQ (window.getSelectedGroup(), 0) << "a group that is gone falls back to All Presets";
    // All Presets shows every entry, in list order.
    EXPECT_EQ (window.getVisibleIndices(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }));

    groups = { "Empty" };
    window.rebuildGroups();
    window.selectGroupByName ("Empty");
    window.rebuildList();
    // A group with no presets gives an empty list, not a fallback.
    EXPECT_TRUE (window.getVisibleIndices().empty());
    window.selectGroupByName ("Not there");
    // An unknown name selects All Presets.
    EXPECT_EQ (window.getSelectedGroup(), 0);
}

TEST_F (PresetWindowInteraction, OpeningSelectsTheCurrentPresetsGroupInNormalModeAtTheTop)
{
    // Ride, in Pack1.
    current = 6;
    window.open();
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getGroupNamesShown()[window.getSelectedGroup()], "Pack1");
    EXPECT_EQ (window.getVisibleIndices(), (std::vector<int> { 5, 6 }));
    // open() takes keyboard focus, which the Escape test relies on.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &window);

    window.selectGroupByName ("All Presets");
    window.rebuildList();
    // Leave the window scrolled and in selection mode, then check that reopening resets both.
    host.wheel (centre (presetRow (0)), -0.5f);
    host.click (centre (model.stripBox (false, 1)));
    ASSERT_TRUE (window.isInSelectionMode());

    current = -1;
    window.open();
    EXPECT_FALSE (window.isInSelectionMode());
    EXPECT_EQ (window.getPresetRows().getScroll(), 0.0f);
    // With no current preset open() leaves the group as it was.
    EXPECT_EQ (window.getGroupNamesShown()[window.getSelectedGroup()], "All Presets") << "no current preset: kept";
}

TEST_F (PresetWindowInteraction, EachPressActsThroughItsHook)
{
    // Snap is a favourite, so its star press toggles a name already in the set.
    favourites = { "Snap" };
    window.open();
    const auto panel = model.panel();
    const auto inner = model.inner();

    // A point, the mode it is pressed in, and what it leads to.
    const struct
    {
        const char* what;
        juce::Point<float> point;
        bool selection;
        const char* expected;
    } cases[] {
        { "outside the panel", { 2.0f, 2.0f }, false, "close" },
        { "the panel's margin", { (float) panel.getX() + 3.0f, (float) inner.getCentreY() }, false, "close" },
        { "the margin in selection mode",
          { (float) inner.getCentreX(), (float) inner.getBottom() + 1.0f },
          true,
          "close" },
        { "the import box", centre (model.stripBox (false, 0)), false, "import" },
        { "a user row", textPart (presetRow (3)), false, "load 3" },
        { "a user row's delete mark, not painted", centre (model.box (presetRow (4), 1)), false, "confirm delete 4" },
        { "a user row's star", centre (model.box (presetRow (4), 0)), false, "favourite Kick B" },
        { "a built-in row where a user row's mark would be", centre (model.box (presetRow (1), 1)), false, "load 1" },
        { "a built-in row's star", centre (model.box (presetRow (2), 0)), false, "favourite Snap" },
        { "the header", centre (model.header()), false, "" },
        { "a built-in row in selection mode", textPart (presetRow (0)), true, "" },
        { "below the last row", centre (presetRow (8)), false, "" },
    };

    for (const auto& c : cases)
    {
        // Each case reopens, which leaves selection mode and scroll from the case before.
        window.open();
        if (c.selection)
            host.click (centre (model.stripBox (false, 1)));
        ASSERT_EQ (window.isInSelectionMode(), c.selection) << c.what;
        // Drops whatever the mode press logged, so only the press under test is compared.
        log.clear();

        host.click (c.point);
        EXPECT_EQ (takeLog(), c.expected) << c.what;
    }
}

TEST_F (PresetWindowInteraction, TheStripEntersAndLeavesSelectionModeAndHandsOverTheTicks)
{
    window.open();
    host.click (centre (model.stripBox (false, 1)));
    ASSERT_TRUE (window.isInSelectionMode());

    // Ticks 5, then 3, then 4, then unticks 4. The files come back in list order, not press order.
    host.click (textPart (presetRow (5)));
    host.click (textPart (presetRow (3)));
    host.click (textPart (presetRow (4)));
    host.click (textPart (presetRow (4))); // ticked again: off
    EXPECT_EQ (window.getTickedFiles(),
               (std::vector<juce::File> { rootFile ("Kick A.preset"), rootFile ("Packs/Pack1/Hat.preset") }));

    // Where export and delete overlap, export wins.
    const auto exportBox = model.stripBox (true, 0), deleteBox = model.stripBox (true, 1);
    // The selection-mode export box (art x 0, width 349) and delete box (x 347) overlap. At this
    // size that is one pixel column.
    ASSERT_LT (deleteBox.getX(), exportBox.getRight());
    host.click ({ (float) deleteBox.getX(), (float) deleteBox.getCentreY() });
    // Export hands over the ticked files, then leaves selection mode and drops the ticks.
    EXPECT_EQ (takeLog(), "export Kick A Hat");
    EXPECT_FALSE (window.isInSelectionMode());
    EXPECT_TRUE (window.getTickedFiles().empty());

    host.click (centre (model.stripBox (false, 1)));
    host.click (textPart (presetRow (6)));
    // Box 1 in selection mode deletes the ticked files.
    host.click (centre (model.stripBox (true, 1)));
    EXPECT_EQ (takeLog(), "delete files Ride");
    EXPECT_FALSE (window.isInSelectionMode());

    host.click (centre (model.stripBox (false, 1)));
    // Box 0 with nothing ticked.
    host.click (centre (model.stripBox (true, 0)));
    EXPECT_EQ (takeLog(), "export") << "nothing ticked: still handed over, empty";

    host.click (centre (model.stripBox (false, 1)));
    host.click (textPart (presetRow (6)));
    // Box 2 cancels: it leaves the mode and clears the ticks without calling a hook.
    host.click (centre (model.stripBox (true, 2)));
    EXPECT_EQ (takeLog(), "") << "cancel hands nothing over";
    EXPECT_FALSE (window.isInSelectionMode());
    EXPECT_TRUE (window.getTickedFiles().empty());
}

TEST_F (PresetWindowInteraction, GroupTickBoxesTickAllOrNothingAndSelectGroupsOutsideThem)
{
    window.open();
    host.click (centre (model.stripBox (false, 1)));

    const int userGroup = groupIndex ("User Presets"), pack = groupIndex ("Pack1");
    // Only groups holding user presets can be ticked; All Presets and the empty group cannot.
    EXPECT_FALSE (window.isGroupTickable ("All Presets"));
    EXPECT_FALSE (window.isGroupTickable ("Drums")) << "built-in presets only";
    EXPECT_FALSE (window.isGroupTickable ("Empty"));
    EXPECT_TRUE (window.isGroupTickable ("Pack1"));

    // Ticks, by preset row, then the states they give.
    EXPECT_EQ (window.getGroupTickState ("User Presets"), 0);
    host.click (textPart (presetRow (3)));
    EXPECT_EQ (window.getGroupTickState ("User Presets"), 1);
    EXPECT_EQ (window.getGroupTickState ("Pack1"), 0);
    host.click (textPart (presetRow (4)));
    EXPECT_EQ (window.getGroupTickState ("User Presets"), 2);

    // A fully ticked group unticks; a partly ticked or unticked one ticks all.
    host.click (centre (model.box (groupRow (userGroup), 0)));
    EXPECT_EQ (window.getGroupTickState ("User Presets"), 0);
    // Ride alone makes Pack1 partly ticked; its box then ticks the rest.
    host.click (textPart (presetRow (6)));
    host.click (centre (model.box (groupRow (pack), 0)));
    EXPECT_EQ (window.getGroupTickState ("Pack1"), 2);
    host.click (centre (model.box (groupRow (pack), 0)));
    EXPECT_EQ (window.getGroupTickState ("Pack1"), 0);
    EXPECT_EQ (window.getSelectedGroup(), 0) << "a tick box press selects nothing";

    // Row 0 is All Presets; a press at its box position acts as a group press, which selects group
    // 0 again.
    host.click (centre (model.box (groupRow (0), 0)));
    EXPECT_EQ (window.getSelectedGroup(), 0) << "All Presets has no tick box";
    host.click (textPart (groupRow (pack)));
    EXPECT_EQ (window.getSelectedGroup(), pack) << "outside the tick box the group is selected";
    EXPECT_TRUE (window.isInSelectionMode());

    // Drums cannot be ticked, so a press at its box position selects the group.
    host.click (centre (model.box (groupRow (groupIndex ("Drums")), 0)));
    EXPECT_EQ (window.getSelectedGroup(), groupIndex ("Drums")) << "an untickable group has no tick box";

    // Pack1's two files, then User Presets selected and its two files ticked. Changing the
    // selected group keeps earlier ticks, giving four.
    host.click (centre (model.box (groupRow (pack), 0)));
    host.click (textPart (groupRow (userGroup)));
    host.click (centre (model.box (groupRow (userGroup), 0)));
    EXPECT_EQ (window.getTickedFiles().size(), 4u) << "ticks of several groups go together";
    // Ticking and group presses call no hook.
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (PresetWindowInteraction, AGroupPressShowsItsPresetsFromTheTop)
{
    window.open();
    // Scroll first, so the reset to the top can be seen.
    host.wheel (centre (presetRow (0)), -1.0f);
    host.click (textPart (groupRow (groupIndex ("Drums"))));
    EXPECT_EQ (window.getVisibleIndices(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (window.getPresetRows().getScroll(), 0.0f);
    // Pressing the group already selected shows the same presets.
    host.click (textPart (groupRow (groupIndex ("Drums"))));
    EXPECT_EQ (window.getVisibleIndices(), (std::vector<int> { 1, 2 }));
}

TEST_F (PresetWindowInteraction, EscapeLeavesSelectionModeThenClosesAndIgnoresModifiers)
{
    window.open();
    host.click (centre (model.stripBox (false, 1)));
    ASSERT_TRUE (window.isInSelectionMode());
    log.clear();

    const struct
    {
        int modifiers;
        bool used;
    } ignored[] { { juce::ModifierKeys::shiftModifier, false },
                  { juce::ModifierKeys::ctrlModifier, false },
                  { juce::ModifierKeys::altModifier, false } };
    for (const auto& c : ignored)
    {
        EXPECT_EQ (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, c.modifiers, 0)), c.used);
        EXPECT_TRUE (window.isInSelectionMode());
    }

    // The first plain Escape only leaves selection mode, without calling onClose.
    EXPECT_TRUE (pressKeyOn (window, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window.isInSelectionMode());
    EXPECT_EQ (takeLog(), "");
    EXPECT_TRUE (pressKeyOn (window, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (takeLog(), "close");
    // Other keys are not taken.
    EXPECT_FALSE (window.keyPressed (juce::KeyPress ('a')));

    window.onClose = nullptr;
    // With onClose cleared, Escape falls back to hiding the window.
    window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (window.isVisible()) << "with no hook the window hides itself";
}

TEST_F (PresetWindowInteraction, TheWheelScrollsTheListUnderThePointerByRows)
{
    // Thirty more user presets make 37 in All Presets, more than the list can show.
    for (int i = 0; i < 30; ++i)
        presets.push_back (
            { "Extra " + juce::String (i), 1, rootFile ("Extra " + juce::String (i) + ".preset"), {}, "User Presets" });
    window.open();
    const int rowHeight = model.rowHeight();
    const int listHeight = model.presetList().getHeight();

    // A wheel delta of -1 scrolls one row down and +1 one row up.
    host.wheel (centre (model.presetList()), -2.0f);
    EXPECT_FLOAT_EQ (window.getPresetRows().getScroll(), 2.0f * (float) rowHeight);
    host.wheel (centre (model.presetList()), 0.5f);
    EXPECT_FLOAT_EQ (window.getPresetRows().getScroll(), 1.5f * (float) rowHeight);
    host.wheel (centre (model.presetList()), -1000.0f);
    // Clamped at the last row's bottom. At 600 × 800: 37 × 28 - 260 = 776.
    EXPECT_FLOAT_EQ (window.getPresetRows().getScroll(), (float) (37 * rowHeight - listHeight));
    host.wheel (centre (model.presetList()), 1000.0f);
    EXPECT_FLOAT_EQ (window.getPresetRows().getScroll(), 0.0f);

    // Only the list under the pointer scrolls; the header and strip take no wheel.
    host.wheel (centre (model.header()), -1.0f);
    host.wheel (centre (model.strip()), -1.0f);
    EXPECT_FLOAT_EQ (window.getPresetRows().getScroll(), 0.0f);
    // Six group rows of 28 (168 pixels) fit a group list about 225 high.
    EXPECT_FLOAT_EQ (window.getGroupRows().getScroll(), 0.0f) << "six groups fit their list";

    // Presses follow the scrolled rows.
    host.wheel (centre (model.presetList()), -3.0f);
    const auto list = model.presetList();
    // The top row's middle after three rows of scroll. In All Presets the row index equals the
    // preset index.
    host.click ({ (float) list.getX() + 20.0f, (float) (list.getY() + model.rowHeight() / 2) });
    EXPECT_EQ (takeLog(), "load 3") << "the top row shows the fourth preset";
}

TEST_F (PresetWindowInteraction, HoverFollowsThePointerOverRowsAndStripBoxes)
{
    window.open();
    host.moveTo (centre (presetRow (2)));
    EXPECT_EQ (window.getHoveredRow(), 2);
    host.moveTo (centre (groupRow (2)));
    // Hovering a group row clears the preset hover.
    EXPECT_EQ (window.getHoveredRow(), -1) << "only the preset list has a hovered row";
    host.moveTo (centre (model.stripBox (false, 1)));
    EXPECT_EQ (window.getHoveredStripBox(), 1);
    host.click (centre (model.stripBox (false, 1)));
    // The box under the pointer changes meaning with the mode, so the hover is dropped until the
    // pointer moves again.
    EXPECT_EQ (window.getHoveredStripBox(), -1) << "entering selection mode resets it";
    host.moveTo (centre (model.stripBox (true, 2)));
    EXPECT_EQ (window.getHoveredStripBox(), 2);
}

TEST_F (PresetWindowInteraction, ButtonsActOnTheCurrentPresetAndTheTimerEnablesRenameAndDeleteForUserPresets)
{
    window.open();
    // Presses the centre of an action button and returns what was logged since the last take.
    auto clickButton = [this] (int button)
    {
        host.click (window.getActionButton (button).getBounds().getCentre().toFloat());
        return takeLog();
    };

    current = -1;
    // runTimerStep applies the timer's work at once, so the buttons follow the new current index
    // without waiting.
    window.runTimerStep();
    EXPECT_EQ (clickButton (PresetWindow::duplicateAction), "");
    EXPECT_EQ (clickButton (PresetWindow::startupAction), "");
    // Save As and Reveal act without a current preset; Duplicate and Startup do nothing.
    EXPECT_EQ (clickButton (PresetWindow::saveAsAction), "save as");
    EXPECT_EQ (clickButton (PresetWindow::revealAction), "reveal");

    current = 1; // built in
    window.runTimerStep();
    EXPECT_FALSE (window.getActionButton (PresetWindow::renameAction).isEnabled());
    EXPECT_FALSE (window.getActionButton (PresetWindow::deleteAction).isEnabled());
    // A disabled button takes presses but logs nothing.
    EXPECT_EQ (clickButton (PresetWindow::renameAction), "");
    EXPECT_EQ (clickButton (PresetWindow::duplicateAction), "duplicate 1");
    EXPECT_EQ (clickButton (PresetWindow::startupAction), "startup 1");

    current = 5; // a user preset; the 33 ms timer notices by itself while visible
    // No manual step this time: only the running timer can enable Rename.
    EXPECT_TRUE (
        OverlayHost::pumpUntil ([this] { return window.getActionButton (PresetWindow::renameAction).isEnabled(); }));
    EXPECT_EQ (clickButton (PresetWindow::renameAction), "rename 5");
    EXPECT_EQ (clickButton (PresetWindow::deleteAction), "delete 5");

    // Hiding the window stops the timer, so switching to a built-in preset leaves Rename enabled.
    window.setVisible (false);
    current = 1;
    Lanternmoth::Testing::runMessageLoopFor (500); // time for the timer to act, were it running
    EXPECT_TRUE (window.getActionButton (PresetWindow::renameAction).isEnabled()) << "no timer while hidden";
}

TEST_F (PresetWindowInteraction, TheTimerLightsTheHoveredEnabledButton)
{
    window.open();
    current = 1;
    window.runTimerStep();
    // Hover lighting is applied on a timer step, not on the mouse move itself.
    host.moveTo (window.getActionButton (PresetWindow::duplicateAction).getBounds().getCentre().toFloat());
    window.runTimerStep();
    EXPECT_TRUE (window.isButtonHovered (PresetWindow::duplicateAction));
    host.moveTo (window.getActionButton (PresetWindow::renameAction).getBounds().getCentre().toFloat());
    window.runTimerStep();
    EXPECT_FALSE (window.isButtonHovered (PresetWindow::duplicateAction));
    // Rename is disabled for built-in index 1, so hovering it lights nothing, and the Duplicate
    // light goes out.
    EXPECT_FALSE (window.isButtonHovered (PresetWindow::renameAction)) << "disabled for a built-in preset";
}

namespace
{
// How many pixels of a part of the window are close to a colour.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                    + std::abs (c.getBlue() - colour.getBlue())
                < tolerance)
                ++count;
        }
    return count;
}

// The colours the painting tests look for in snapshots.
const juce::Colour ink (0xff23120a), amber (0xfff5b832), red (0xffaa2818), cream (0xfff5e6c8);
} // namespace

TEST_F (PresetWindowInteraction, RowsShowTheCurrentPresetStarsMarksAndTicksAsShapes)
{
    favourites = { "Snap" };
    startup = "Kick A";
    window.open();
    // Set after open(), so the row highlight must come from the current index as read at paint
    // time.
    current = 4;
    host.moveTo (textPart (presetRow (3)));
    auto image = window.createComponentSnapshot (window.getLocalBounds());

    // Trims two pixels top and bottom so neighbouring rows' edges stay out of each count.
    const auto row = [this] (int i) { return presetRow (i).reduced (0, 2); };
    // More than half the current row's pixels are amber.
    EXPECT_GT (pixelsNear (image, row (4), amber), row (4).getWidth() * row (4).getHeight() / 2) << "the current row";
    EXPECT_EQ (pixelsNear (image, row (3), amber), 0);

    const auto star = [&] (int i) { return model.box (row (i), 0); };
    EXPECT_GT (pixelsNear (image, star (2), ink), 20) << "a favourite shows a filled star";
    EXPECT_GT (pixelsNear (image, star (3), ink), 10) << "the hovered row an outlined one";
    // One pixel at the star's centre: inked for a filled star, bare for an outline.
    EXPECT_EQ (pixelsNear (image, star (2).withSizeKeepingCentre (1, 1), ink), 1) << "filled";
    EXPECT_EQ (pixelsNear (image, star (3).withSizeKeepingCentre (1, 1), ink), 0) << "hollow";
    EXPECT_EQ (pixelsNear (image, star (1), ink), 0) << "no star otherwise";
    // Row 3 is the hovered user row, so its delete mark is drawn.
    EXPECT_GT (pixelsNear (image, model.box (row (3), 1), red), 10) << "the hovered user row's delete mark";
    EXPECT_EQ (pixelsNear (image, model.box (row (2), 1), red), 0);

    // The startup mark: a red disc left of the star's place.
    const auto left = model.box (row (3), 1);
    // Kick A (row 3) is the startup preset; its red disc sits one box width left of box 1. Row 4
    // shares the same x, so the same column is checked there.
    EXPECT_GT (pixelsNear (image, left.withX (left.getX() - left.getWidth()), red), 40);
    EXPECT_EQ (pixelsNear (image, model.box (row (4), 1).withX (left.getX() - left.getWidth()), red), 0);

    host.click (centre (model.stripBox (false, 1)));
    // Ticks Hat (row 5), then moves the pointer away so no hover colours the boxes.
    host.click (textPart (presetRow (5)));
    host.moveTo (centre (model.header()));
    image = window.createComponentSnapshot (window.getLocalBounds());
    EXPECT_EQ (pixelsNear (image, star (2), ink), 0) << "no stars in selection mode";
    EXPECT_GT (pixelsNear (image, model.box (row (5), 0), cream), 20) << "a tick box";
    EXPECT_GT (pixelsNear (image, model.box (row (5), 0), amber), 20) << "ticked";
    EXPECT_EQ (pixelsNear (image, model.box (row (6), 0), amber), 0) << "not ticked";
    EXPECT_EQ (pixelsNear (image, model.box (row (1), 0), cream), 0) << "built-in presets have none";

    // A part-ticked group shows the middle bar; a whole one the amber face.
    const auto packBox = model.box (groupRow (groupIndex ("Pack1")).reduced (0, 2), 0);
    EXPECT_GT (pixelsNear (image, packBox, cream), 10);
    EXPECT_EQ (pixelsNear (image, packBox, amber), 0);
    EXPECT_GT (pixelsNear (image, packBox, ink.interpolatedWith (cream, 0x73 / 255.0f), 30), 10);
}

TEST_F (PresetWindowInteraction, TheHeaderNamesTheCurrentPresetOrInit)
{
    // Repaints, snapshots just the header area, and counts ink pixels, which grow with the length
    // of the shown name.
    auto inkInHeader = [this]
    {
        window.repaint();
        const auto image = window.createComponentSnapshot (model.header());
        return pixelsNear (image, image.getBounds(), ink);
    };

    window.open();
    const int init = inkInHeader();
    EXPECT_GT (init, 50) << "Init";
    current = 0;
    const int glueBus = inkInHeader();
    EXPECT_GT (glueBus, init) << "Glue Bus is longer than Init";
    // An index past the end of the seven entries is shown as Init, like -1.
    current = 99;
    EXPECT_EQ (inkInHeader(), init) << "an index outside the list reads Init";
    window.getPresets = nullptr;
    // With no presets hook the header draws no text at all.
    EXPECT_EQ (inkInHeader(), 0);
}
