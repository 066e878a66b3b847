// The editor window's frame: its size rule, the stored width, the shared
// look-and-feel, and what opening and closing leave behind.

#include "editor/DialLookAndFeel.h"
#include "editor/GuiPrefs.h"
#include "editor/tests/EditorHarness.h"
#include "engine/ParameterIDs.h"
#include "overlays/PresetSavePopup.h"
#include "overlays/SettingsOverlays.h"
#include "tests/support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using Lanternmoth::Testing::EditorHarness;
namespace ID = Lanternmoth::ParameterIDs;

juce::var storedPrefs()
{
    const auto file = Lanternmoth::GuiPrefs::getFile();
    return juce::JSON::parse (file.loadFileAsString());
}

// Width and height move together at 3:4: a width of 750 gives a height of 1000, and the width is
// written to the prefs file as a plain number that the storedPrefs helper reads back.
TEST (EditorWindow, AGuiScaleChoiceResizesAtThreeToFourAndStoresTheWidthOnce)
{
    EditorHarness harness;
    const auto file = Lanternmoth::GuiPrefs::getFile();

    harness.editor->setEditorWidth (750);
    EXPECT_EQ (harness.editor->getWidth(), 750);
    EXPECT_EQ (harness.editor->getHeight(), 1000);
    EXPECT_EQ ((int) storedPrefs()["width"], 750);
    // The stored file is expected to use CRLF line endings.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    // The same choice again writes nothing.
    file.deleteFile();
    // Deleting the file first makes any rewrite visible: if the unchanged width were stored again,
    // the file would exist once more.
    harness.editor->setEditorWidth (750);
    EXPECT_FALSE (file.existsAsFile());

    // Out-of-range widths are clamped.
    harness.editor->setEditorWidth (5000);
    // 5000 is clamped to the 1200 maximum, and 1600 = 1200 * 4 / 3. Below, 100 rises to the 360
    // minimum, which is 480 high.
    EXPECT_EQ (harness.editor->getBounds().getWidth(), 1200);
    EXPECT_EQ (harness.editor->getHeight(), 1600);
    harness.editor->setEditorWidth (100);
    EXPECT_EQ (harness.editor->getWidth(), 360);
    EXPECT_EQ (harness.editor->getHeight(), 480);
}

// The window a shown menu put on the desktop.
juce::Component* findMenuWindow (const juce::Component& editor)
{
    // Counts down from the highest desktop index and returns the first showing component that is
    // not the editor, or null if there is none.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &editor && c->isShowing())
            return c;
    return nullptr;
}

// At 600 wide the 100% item is ticked, so each percentage is a fraction of 600: 75% is 450, 150%
// is 900 and 200% is 1200.
TEST (EditorWindow, TheGuiScaleMenuIsDrawnInTheDialLookAndEachItemGivesItsWidth)
{
    EditorHarness harness (600);

    juce::StringArray ticked, items;
    // The menu is built directly here only to read its labels and ticks; the cases below open it
    // through a click instead.
    const auto menu = harness.editor->makeGuiScaleMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        items.add (it.getItem().text);
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    }
    EXPECT_EQ (items.joinIntoString ("|"), "GUI Scale|75%|100%|125%|150%|200%");
    EXPECT_EQ (ticked.joinIntoString ("|"), "100%");

    struct Case
    {
        int downs, width;
    };
    // The heading takes no key step, so one down lands on 75% and gives 450. Four downs give 150%
    // (900), five give 200% (1200). The last case returns the editor to 600, the width it started
    // at.
    for (const auto& c : { Case { 1, 450 }, Case { 4, 900 }, Case { 5, 1200 }, Case { 2, 600 } })
    {
        SCOPED_TRACE (c.downs);
        harness.click ({ 10.0f, 10.0f }, true);
        // The result is not checked here; if no menu ever shows, the ASSERT below reports it.
        Lanternmoth::Testing::pumpUntil ([&harness] { return findMenuWindow (*harness.editor) != nullptr; });
        auto* window = findMenuWindow (*harness.editor);
        ASSERT_NE (window, nullptr) << "no menu shown";
        EXPECT_EQ (&window->getLookAndFeel(), Lanternmoth::DialLookAndFeel::getLiveInstance());

        // The keys a user would press: down to the item, then return.
        for (int i = 0; i < c.downs; ++i)
            window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The new width may arrive only after queued messages run, so the loop is pumped until it
        // matches; EXPECT_TRUE records a time-out.
        EXPECT_TRUE (Lanternmoth::Testing::pumpUntil ([&] { return harness.editor->getWidth() == c.width; }));
        EXPECT_EQ (harness.editor->getWidth(), c.width);
        EXPECT_EQ (harness.editor->getHeight(), Lanternmoth::GuiPrefs::heightForWidth (c.width));
    }
}

// Each case applies its sizes in order and then destroys the editor. The stored width is that of
// the last size shown at 3:4, so collapsed, one-pixel and sliver sizes do not overwrite it. A
// letterboxed 900 x 840 stores 630, the 3:4 width that fits 840 high (840 * 0.75).
TEST (EditorWindow, ClosingStoresTheLastThreeToFourWidthShownAndNeverACollapsedOrSliverSize)
{
    // The sizes a host gives the editor before destroying it, and the width
    // stored afterwards.
    struct Case
    {
        const char* name;
        std::vector<juce::Point<int>> sizes;
        int stored;
    };
    const Case cases[] {
        { "3:4 from the corner", { { 900, 1200 } }, 900 },
        { "collapsed", { { 900, 1200 }, { 0, 0 } }, 900 },
        { "one pixel", { { 900, 1200 }, { 1, 1 } }, 900 },
        { "a sliver", { { 900, 1200 }, { 2000, 40 } }, 900 },
        { "letterboxed", { { 900, 840 } }, 630 },
        { "letterboxed, then collapsed", { { 900, 840 }, { 0, 0 } }, 630 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorHarness harness (600, false);
        // Removing the file means the value read afterwards can only come from this editor's
        // close.
        Lanternmoth::GuiPrefs::getFile().deleteFile();
        for (const auto& size : c.sizes)
            harness.editor->setSize (size.x, size.y);
        // Destroying the editor is what writes the width read back on the next line.
        harness.editor.reset();
        EXPECT_EQ ((int) storedPrefs()["width"], c.stored);
    }

    // The next editor opens at the stored width.
    EditorHarness harness (600, false);
    harness.editor->setSize (900, 1200);
    harness.editor->setSize (0, 0);
    harness.editor.reset();
    // A new editor on the same processor opens from the stored 900, passed through
    // computeInitialSize with the primary work area, so a small screen can shrink it.
    harness.editor = std::make_unique<LanternmothAudioProcessorEditor> (harness.processor);
    const auto expected = Lanternmoth::GuiPrefs::computeInitialSize (Lanternmoth::GuiPrefs::findPrimaryWorkArea(), 900);
    EXPECT_EQ (harness.editor->getWidth(), expected.x);
    EXPECT_EQ (harness.editor->getHeight(), expected.y);
}

// The constrainer's limits match the sizes setEditorWidth clamps to, and 0.75 is width over
// height.
TEST (EditorWindow, TheHostCanOnlyResizeWithinTheLimitsAtThreeToFour)
{
    EditorHarness harness;
    auto* constrainer = harness.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 360);
    EXPECT_EQ (constrainer->getMinimumHeight(), 480);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1600);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 0.75);
    EXPECT_TRUE (harness.editor->isResizable());

    for (const auto& asked : { juce::Rectangle<int> (0, 0, 800, 800), juce::Rectangle<int> (0, 0, 2000, 2000),
                               juce::Rectangle<int> (0, 0, 100, 900) })
    {
        auto bounds = asked;
        // The four flags (top, left, bottom, right) act as if the window were dragged by its
        // bottom-right corner. Each asked size (square, oversized, thin and tall) must come back
        // inside 360..1200 wide at about 3:4; the 0.01 tolerance absorbs integer rounding.
        constrainer->checkBounds (bounds, harness.editor->getBounds(),
                                  juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false, false, true,
                                  true);
        EXPECT_GE (bounds.getWidth(), 360);
        EXPECT_LE (bounds.getWidth(), 1200);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 0.75, 0.01);
    }
}

TEST (EditorWindow, ASizeSetWithoutAskingShowsTheThreeToFourPictureCentredAndAsksForAnAllowedSize)
{
    // Some hosts set whatever size the pointer gives without asking the view.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> picture;
        int askedWidth;
    };
    // At 900 x 840 the picture is 630 x 840, centred at x = (900 - 630) / 2 = 135. At 780 x 1120
    // it is 780 x 1040 at y = 40. At 300 x 300 it is 225 x 300 at x = 37, but the size then asked
    // for is the 360 minimum, not 225.
    for (const auto& c : { Case { 900, 840, { 135, 0, 630, 840 }, 630 }, Case { 780, 1120, { 0, 40, 780, 1040 }, 780 },
                           Case { 300, 300, { 37, 0, 225, 300 }, 360 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // A second editor opened directly at the picture's width supplies the expected control
        // bounds and pixels.
        EditorHarness reference (c.picture.getWidth());
        EditorHarness harness (600);
        harness.editor->setSize (c.width, c.height);
        EXPECT_EQ (harness.editor->getCanvas().getPicture(), c.picture);

        // Every control sits where the picture shows it.
        const auto& entries = harness.editor->getMainLayout().getEntries();
        const auto& referenceEntries = reference.editor->getMainLayout().getEntries();
        ASSERT_EQ (entries.size(), referenceEntries.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].component != nullptr && entries[i].component->isVisible())
            {
                EXPECT_EQ (entries[i].component->getBounds(),
                           referenceEntries[i].component->getBounds() + c.picture.getPosition())
                    << entries[i].name;
            }
        }

        // The picture is the 3:4 editor's, one scale for both axes, on black
        // (the resize corner is the editor's own, so it moves).
        const auto shown = harness.snapshot();
        const auto expected = reference.snapshot();
        // The 18-pixel square at the bottom right is left out, because the resize corner follows
        // the editor's edge rather than the picture.
        const auto corner = expected.getBounds().removeFromBottom (18).removeFromRight (18);
        // The renderer's resampling may round a channel one step apart once
        // the picture does not start at the window's origin.
        const auto near = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
                   && std::abs (a.getBlue() - b.getBlue()) <= 2;
        };
        int different = 0;
        // The loop walks the reference image and reads the shown image at the same point offset by
        // the picture's origin.
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (! corner.contains (x, y)
                    && ! near (shown.getPixelAt (x + c.picture.getX(), y + c.picture.getY()),
                               expected.getPixelAt (x, y)))
                    ++different;
        EXPECT_EQ (different, 0);
        // The margins are black.
        const juce::Point<int> margin (c.picture.getX() > 0 ? c.picture.getX() / 2 : c.width / 2,
                                       c.picture.getY() > 0 ? c.picture.getY() / 2 : c.height / 2);
        EXPECT_EQ (shown.getPixelAt (margin.x, margin.y), juce::Colours::black);

        // Asked for once the host's resize has returned.
        const auto asked = juce::Rectangle<int> (c.askedWidth, Lanternmoth::GuiPrefs::heightForWidth (c.askedWidth));
        EXPECT_TRUE (Lanternmoth::Testing::pumpUntil ([&] { return harness.editor->getLocalBounds() == asked; }));
        EXPECT_EQ (harness.editor->getWidth(), c.askedWidth);
        EXPECT_EQ (harness.editor->getHeight(), Lanternmoth::GuiPrefs::heightForWidth (c.askedWidth));
    }
}

TEST (EditorWindow, TwoEditorsShareOneLookAndFeelAndClosingOneKeepsTheOthersKnobs)
{
    EditorHarness first;
    EditorHarness second;
    auto* shared = Lanternmoth::DialLookAndFeel::getLiveInstance();
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (&first.editor->getLookAndFeel(), shared);
    EXPECT_EQ (&second.editor->getLookAndFeel(), shared);

    auto* knob = second.editor->findControl (ID::distDrive);
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (&knob->getLookAndFeel(), shared);
    // The knob is drawn before and after the other editor closes, and the two must match pixel for
    // pixel.
    const auto before = knob->createComponentSnapshot (knob->getLocalBounds());

    first.editor.reset();
    // The shared instance outlives the first editor as long as another still uses it, and it is
    // cleared only once the last editor is gone.
    EXPECT_EQ (Lanternmoth::DialLookAndFeel::getLiveInstance(), shared);
    const auto after = knob->createComponentSnapshot (knob->getLocalBounds());
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            ASSERT_EQ (before.getPixelAt (x, y), after.getPixelAt (x, y));

    second.editor.reset();
    EXPECT_EQ (Lanternmoth::DialLookAndFeel::getLiveInstance(), nullptr);
}

// The windows on the desktop that show now, drawn in the framework's own
// look rather than the dial look.
std::vector<juce::Component*> windowsInTheFrameworksLook()
{
    // A window counts when it is showing and its look cannot be cast to DialLookAndFeel.
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i);
            c->isShowing() && dynamic_cast<Lanternmoth::DialLookAndFeel*> (&c->getLookAndFeel()) == nullptr)
            found.push_back (c);
    return found;
}

// Pumps until the window has left the desktop; false after the time-out.
bool waitUntilGone (const juce::Component* window, int timeoutMs = 5000)
{
    // Only pointer identity is compared, so the window is never touched after it may have been
    // destroyed. It returns true as soon as no desktop entry equals it.
    return Lanternmoth::Testing::pumpUntil (
        [window]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = desktop.getNumComponents(); --i >= 0;)
                if (desktop.getComponent (i) == window)
                    return false;
            return true;
        },
        timeoutMs);
}

// Each opener gives a point in editor coordinates and may first open the overlay that holds the
// field; if the popup is not found, the origin comes back and the ASSERT below stops that run.
// Every case runs twice, with and without a second editor that outlives the first.
TEST (EditorWindow, AMenuLeftOpenWhenTheLastEditorClosesIsNeverDrawnInTheFrameworksLook)
{
    // Where the user right-clicks for the menu, once what holds it is open.
    using Opener = std::function<juce::Point<float> (LanternmothAudioProcessorEditor&)>;
    const auto centreOfField = [] (LanternmothAudioProcessorEditor& editor, juce::Component& field)
    { return editor.getLocalArea (&field, field.getLocalBounds()).toFloat().getCentre(); };
    struct Case
    {
        const char* name;
        Opener open;
    };
    const Case cases[] {
        { "GUI Scale", [] (LanternmothAudioProcessorEditor&) { return juce::Point<float> (10.0f, 10.0f); } },
        { "the save popup's name field",
          [&] (LanternmothAudioProcessorEditor& editor)
          {
              editor.onSavePreset();
              for (auto* child : editor.getChildren())
                  if (auto* popup = dynamic_cast<Lanternmoth::PresetSavePopup*> (child))
                      return centreOfField (editor, popup->getNameEditor());
              return juce::Point<float>();
          } },
        { "the diagnostics note field",
          [&] (LanternmothAudioProcessorEditor& editor)
          {
              auto& settings = editor.getSettingsOverlays();
              settings.showDiagnosticsReport();
              return centreOfField (editor, settings.getCrashPrompt().getNoteEditor());
          } },
    };

    for (const auto& c : cases)
    {
        for (const bool secondEditor : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (secondEditor ? ", a second editor open" : ""));
            // The extra editor is built before the one under test and is reset explicitly, so the
            // checks see both orders of closing.
            auto other = secondEditor ? std::make_unique<EditorHarness> (600, false) : nullptr;
            EditorHarness harness;
            const auto at = c.open (*harness.editor);
            ASSERT_FALSE (at.isOrigin());
            harness.click (at, true);
            Lanternmoth::Testing::pumpUntil ([&harness] { return findMenuWindow (*harness.editor) != nullptr; });
            auto* menu = findMenuWindow (*harness.editor);
            ASSERT_NE (menu, nullptr) << "no menu shown";
            EXPECT_EQ (&menu->getLookAndFeel(), Lanternmoth::DialLookAndFeel::getLiveInstance());

            // The menu may still be on screen after its editor is gone, and at no point may it, or
            // any other window, fall back to the framework's look.
            harness.editor.reset();
            EXPECT_TRUE (windowsInTheFrameworksLook().empty()) << "the editor closed";
            other.reset();
            EXPECT_TRUE (windowsInTheFrameworksLook().empty()) << "the last editor closed";
            EXPECT_EQ (Lanternmoth::DialLookAndFeel::getLiveInstance(), nullptr);

            // Whatever is still open from before goes with the look.
            EXPECT_TRUE (waitUntilGone (menu));
            // Clearing menus and pending messages keeps each run from seeing windows left by the
            // one before.
            juce::PopupMenu::dismissAllActiveMenus();
            Lanternmoth::Testing::deliverPostedMessages();
        }
    }
}

TEST (EditorWindow, TheProcessorBuildsThisEditor)
{
    EditorHarness harness (600, false);
    // createEditor returns a new editor that the unique_ptr then owns and deletes.
    std::unique_ptr<juce::AudioProcessorEditor> made (harness.processor.createEditor());
    EXPECT_NE (dynamic_cast<LanternmothAudioProcessorEditor*> (made.get()), nullptr);
    EXPECT_TRUE (harness.processor.hasEditor());
}
} // namespace
