// The save and rename card: its size and layout, the name check, the focus
// ring and the keys, and the press outside the card, in a real window.
#include "overlays/PresetSavePopup.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "tests/support/KeyPresses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using Lanternmoth::LayoutStore;
using Lanternmoth::PresetSavePopup;
using Lanternmoth::Testing::deliverPostedMessages;
using Lanternmoth::Testing::OverlayHost;
using Lanternmoth::Testing::pressKeyOn;

// The card as the layout rules give it, in doubles, halves rounded to even.
juce::Rectangle<int> modelCard (int w, int h)
{
    // std::nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: for 491 x 655 the card height is 275 * 162 / 300 = 148.5, which becomes 148 and
    // matches the expected case.
    const auto round = [] (double v) { return (int) std::nearbyint (v); };
    // The width is the smaller of a height limit (90% of the height at the 300:162 aspect) and the
    // larger of 56% of the width or 80% of the width capped at 240. For 1000 x 300 that is
    // min(500, max(560, 240)) = 500, so the height wins.
    const int cardW = std::min (round (h * 0.9 * 300.0 / 162.0),
                                std::max (round (w * 0.56), std::min (round (w * 0.8), 240)));
    // The height always follows from the rounded width, keeping the 300:162 aspect, so it never
    // depends on the window height directly.
    const int cardH = round (cardW * 162.0 / 300.0);
    // Integer halving centres the card, so an odd size leans up and left: 275 / 2 = 137 puts the
    // 491-wide card at x = 245 - 137 = 108.
    return { w / 2 - cardW / 2, h / 2 - cardH / 2, cardW, cardH };
}

// Maps a rectangle in the 300 x 162 design space onto the card with separate x and y scales,
// rounding the position and size on their own rather than the far edges.
juce::Rectangle<int> modelPlace (juce::Rectangle<int> card, juce::Rectangle<double> design)
{
    const double sx = card.getWidth() / 300.0, sy = card.getHeight() / 162.0;
    const auto round = [] (double v) { return (int) std::nearbyint (v); };
    return { card.getX() + round (design.getX() * sx), card.getY() + round (design.getY() * sy),
             round (design.getWidth() * sx), round (design.getHeight() * sy) };
}

// The popup sits in a 600 x 800 host that starts it hidden; it records each saved name and counts
// cancels.
struct PresetSavePopupInteraction : public ::testing::Test
{
    PresetSavePopupInteraction()
    {
        host.addChildComponent (popup);
        host.resized();
        // The set is looked up with the lowercased name, so its entries must be lowercase; "Warm"
        // and "WARM" both count as taken. Any trimming has to happen in the popup.
        popup.isNameTaken = [this] (const juce::String& name) { return taken.count (name.toLowerCase()) > 0; };
        popup.onSave = [this] (juce::String name) { saved.add (name); };
        popup.onCancel = [this] { ++cancels; };
    }

    // Each character is pressed with key code 0 and the character as its text, all on the name
    // field. Messages are delivered once at the end, so the popup sees the changes only after the
    // whole string.
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress (0, {}, c));
        // The field reports its changes as messages.
        deliverPostedMessages();
    }

    void setField (const juce::String& text)
    {
        // The second argument asks the editor to post a change message, and the delivery after it
        // lets the popup recheck the name.
        popup.getNameEditor().setText (text, true);
        deliverPostedMessages();
    }

    // May be null when nothing has keyboard focus.
    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    // A key pressed in the name field.
    void key (const juce::KeyPress& key) { pressKeyOn (popup.getNameEditor(), key); }

    // At this size the card is (132, 310, 336, 181), as the geometry cases list.
    OverlayHost host { 600, 800 };
    PresetSavePopup popup;
    std::set<juce::String> taken { "warm", "init" };
    juce::StringArray saved;
    int cancels = 0;
};
} // namespace

TEST (PresetSavePopupGeometry, TheCardFollowsTheWindowSize)
{
    // Window sizes, with the card the layout rules give (the last two: a
    // half that rounds to even, and a window limited by its height).
    const struct
    {
        int w, h;
        juce::Rectangle<int> card;
    } cases[] {
        { 360, 480, { 60, 175, 240, 130 } },  { 1200, 1600, { 264, 619, 672, 363 } },
        { 600, 800, { 132, 310, 336, 181 } }, { 491, 655, { 108, 253, 275, 148 } },
        { 1000, 300, { 250, 15, 500, 270 } }, { 100, 100, { 10, 29, 80, 43 } },
    };

    // One popup is reused across sizes, so each setSize has to lay the card out again.
    PresetSavePopup popup;
    for (const auto& c : cases)
    {
        popup.setSize (c.w, c.h);
        EXPECT_EQ (popup.getCardBounds(), c.card) << c.w << " x " << c.h;
        EXPECT_EQ (popup.getCardBounds(), modelCard (c.w, c.h)) << c.w << " x " << c.h;
    }
}

TEST (PresetSavePopupGeometry, FieldAndButtonsFollowTheLayoutKeysWithTheirDefaultsAsFallback)
{
    // Layout entries are in the card's 300 x 162 design units.
    LayoutStore store ("save-popup-layout.json", 300.0f, 162.0f);
    store.add ("popup_nameField", nullptr, { 30.0f, 40.0f, 200.0f, 30.0f });
    // The expected rectangle below is the full default, not this one with a filled-in width: an
    // entry without a positive size is dropped whole.
    store.add ("popup_saveBtn", nullptr, { 150.0f, 100.0f, 0.0f, 34.0f });    // no width: the default applies
    store.add ("popup_cancelBtn", nullptr, { 10.0f, 112.0f, 100.0f, -5.0f }); // no height either

    for (const auto size : { juce::Point<int> (360, 480), juce::Point<int> (1200, 1600) })
    {
        PresetSavePopup popup;
        popup.setSize (size.x, size.y);
        const auto card = modelCard (size.x, size.y);

        // Default places, before any layout store is attached.
        EXPECT_EQ (popup.getNameEditor().getBounds(), modelPlace (card, { 20, 49, 260, 36 }));
        EXPECT_EQ (popup.getSaveButton().getBounds(), modelPlace (card, { 158, 109, 122, 34 }));
        EXPECT_EQ (popup.getCancelButton().getBounds(), modelPlace (card, { 20, 109, 118, 34 }));

        // Attaching the store takes effect at once, with no new setSize.
        popup.setLayoutStore (&store);
        EXPECT_EQ (popup.getNameEditor().getBounds(), modelPlace (card, { 30, 40, 200, 30 }));
        EXPECT_EQ (popup.getSaveButton().getBounds(), modelPlace (card, { 158, 109, 122, 34 }));
        EXPECT_EQ (popup.getCancelButton().getBounds(), modelPlace (card, { 20, 109, 118, 34 }));

        // The close button is scaled against a 400-unit card width and rounded after the card
        // offset is added. For a 240-wide card at (60, 175), u = 0.6 gives (283, 179, 14, 14).
        const double u = card.getWidth() / 400.0;
        const auto round = [] (double v) { return (int) std::nearbyint (v); };
        EXPECT_EQ (popup.getCloseButton().getBounds(),
                   juce::Rectangle<int> (round (card.getX() + card.getWidth() - 29 * u), round (card.getY() + 6.5 * u),
                                         round (23 * u), round (23 * u)));
        // The side margins are 8 design units scaled by the card width: 240 gives 6.4, rounded to
        // 6.
        const int side = round (8.0 * card.getWidth() / 300.0);
        EXPECT_EQ (popup.getNameEditor().getBorder(), juce::BorderSize<int> (0, side, 0, side));
    }
}

TEST (PresetSavePopupGeometry, WithoutATypefaceTitleAndButtonsUseTheDefaultBold)
{
    PresetSavePopup popup;
    // Without a typeface the title and button font is the default sans-serif in bold, at the
    // requested height.
    const auto plain = popup.makeFont (21.0f);
    EXPECT_TRUE (plain.isBold());
    EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (plain.getHeight(), 21.0f);

    // Any typeface pointer works here; only its identity is checked.
    auto serif = juce::Font (juce::Font::getDefaultSerifFontName(), 10.0f, juce::Font::plain).getTypefacePtr();
    popup.setTypeface (serif);
    const auto display = popup.makeFont (30.0f);
    EXPECT_EQ (display.getTypefacePtr(), serif);
    EXPECT_FLOAT_EQ (display.getHeight(), 30.0f);
}

TEST_F (PresetSavePopupInteraction, OpeningFillsSelectsAndFocusesTheFieldInEitherMode)
{
    popup.openWithName ("Glue Bus", false);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getTitle(), "Save preset");
    EXPECT_EQ (popup.getSaveButton().getButtonText(), "Save");
    EXPECT_EQ (popup.getNameEditor().getText(), "Glue Bus");
    // The whole name is selected, so the first typed key replaces it: "Glue Bus" is 8 characters.
    EXPECT_EQ (popup.getNameEditor().getHighlightedRegion(), juce::Range<int> (0, 8));
    EXPECT_EQ (focused(), &popup.getNameEditor());

    popup.openWithName ("Warm", true);
    EXPECT_TRUE (popup.isRenameMode());
    EXPECT_EQ (popup.getTitle(), "Rename preset");
    EXPECT_EQ (popup.getSaveButton().getButtonText(), "Rename");

    // Reopening in save mode must reset the title, the button text and the mode left by the
    // rename.
    popup.openWithName ("Other", false);
    EXPECT_FALSE (popup.isRenameMode()) << "nothing of the last opening stays";
    EXPECT_EQ (popup.getSaveButton().getButtonText(), "Save");
}

// The cases show that the popup trims the name before checking it. Blank names cannot be saved but
// are not reported as existing, so the red line stays for taken names only.
TEST_F (PresetSavePopupInteraction, TakenAndEmptyNamesCannotBeSaved)
{
    const struct
    {
        const char* text;
        bool canSave, exists;
    } cases[] {
        { "Warm", false, true }, { "  warm  ", false, true }, { "Warm2", true, false },   { "", false, false },
        { "   ", false, false }, { "Init", false, true },     { " Fresh ", true, false },
    };

    popup.openWithName ({}, false);
    for (const auto& c : cases)
    {
        setField (c.text);
        EXPECT_EQ (popup.canSaveName(), c.canSave) << "'" << c.text << "'";
        EXPECT_EQ (popup.isNameExisting(), c.exists) << "'" << c.text << "'";
        EXPECT_EQ (popup.getSaveButton().isEnabled(), c.canSave) << "'" << c.text << "'";
    }

    // With no check set, any non-blank name can be saved.
    popup.isNameTaken = nullptr;
    setField ("Warm");
    EXPECT_TRUE (popup.canSaveName()) << "with no check no name counts as taken";
}

TEST_F (PresetSavePopupInteraction, TypingATakenNameShowsTheLineAndOneMoreCharacterClearsIt)
{
    popup.openWithName ("x", false);
    // Opening selected "x", so Backspace empties the field before typing.
    key (juce::KeyPress (juce::KeyPress::backspaceKey));
    type ("Warm");
    EXPECT_EQ (popup.getNameEditor().getText(), "Warm");
    EXPECT_TRUE (popup.isNameExisting());
    EXPECT_FALSE (popup.getSaveButton().isEnabled());

    const auto card = popup.getCardBounds();
    // The strip between the field's bottom (49 + 36 = 85) and the buttons (109), where the warning
    // line is drawn.
    const auto lineArea = modelPlace (card, { 20, 88, 260, 16 });
    auto redIn = [&]
    {
        const auto image = popup.createComponentSnapshot (lineArea);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto c = image.getPixelAt (x, y); c.getRed() > 140 && c.getGreen() < 90 && c.getBlue() < 80)
                    return true;
        return false;
    };
    EXPECT_TRUE (redIn()) << "\"That name already exists.\" in red under the field";

    type ("s");
    EXPECT_FALSE (popup.isNameExisting());
    EXPECT_TRUE (popup.getSaveButton().isEnabled());
    EXPECT_FALSE (redIn());

    // Return in the field commits the trimmed text. Messages are delivered first because the test
    // checks only after them.
    key (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPostedMessages();
    EXPECT_EQ (saved, juce::StringArray ("Warms"));
}

TEST_F (PresetSavePopupInteraction, TabStepsThroughTheRingSkippingADisabledSave)
{
    // Start, Shift held, whether Save can be pressed, where the focus lands.
    enum Where
    {
        // The enum values index the components array below, so both must keep the same order.
        field,
        cancelButton,
        saveButton
    };
    const struct
    {
        Where from;
        bool shift, saveEnabled;
        Where to;
    } cases[] {
        { field, false, true, cancelButton }, { cancelButton, false, true, saveButton },
        { saveButton, false, true, field },   { field, true, true, saveButton },
        { field, true, false, cancelButton }, { cancelButton, false, false, field },
        { cancelButton, true, true, field },  { saveButton, true, true, cancelButton },
    };

    juce::Component* components[] { &popup.getNameEditor(), &popup.getCancelButton(), &popup.getSaveButton() };
    for (const auto& c : cases)
    {
        // "Fresh" leaves Save enabled and "Warm" is taken, so Save is disabled. The Tab goes
        // straight to components[c.from], whatever opening focused.
        popup.openWithName (c.saveEnabled ? "Fresh" : "Warm", false);
        // pressKeyOn reports whether the key was used, so a Tab that nobody handles fails here.
        EXPECT_TRUE (
            pressKeyOn (*components[c.from],
                        juce::KeyPress (juce::KeyPress::tabKey, c.shift ? juce::ModifierKeys::shiftModifier : 0, 0)));
        EXPECT_EQ (focused(), components[c.to]) << "from " << c.from << (c.shift ? " with Shift" : "");
    }
}

TEST_F (PresetSavePopupInteraction, EscapeCancelsAndReturnActsOnTheFocusedButton)
{
    popup.openWithName ("Fresh", false);
    key (juce::KeyPress (juce::KeyPress::escapeKey));
    deliverPostedMessages();
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (saved.isEmpty());

    popup.openWithName ("Fresh", false);
    pressKeyOn (popup.getCancelButton(), juce::KeyPress (juce::KeyPress::returnKey));
    deliverPostedMessages();
    EXPECT_EQ (cancels, 2);
    EXPECT_TRUE (saved.isEmpty());

    // The padded name shows that the commit passes on the trimmed text.
    popup.openWithName ("  Fresh  ", false);
    pressKeyOn (popup.getSaveButton(), juce::KeyPress (juce::KeyPress::returnKey));
    deliverPostedMessages();
    EXPECT_EQ (saved, juce::StringArray ("Fresh")) << "the trimmed name";

    // Return on a taken name neither saves nor cancels.
    popup.openWithName ("Warm", false);
    key (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPostedMessages();
    EXPECT_EQ (saved.size(), 1) << "a taken name is not committed";
    EXPECT_EQ (cancels, 2);
}

TEST_F (PresetSavePopupInteraction, APressOutsideTheCardCancelsAtOnceAndOneInsideDoesNothing)
{
    popup.openWithName ("Fresh", false);
    const auto card = popup.getCardBounds();

    // A press 3 pixels above the bottom edge is inside the card and must not cancel.
    host.press (card.getCentre().toFloat().withY ((float) card.getBottom() - 3.0f));
    EXPECT_EQ (cancels, 0);
    host.release (card.getCentre().toFloat());

    // getRight() and getBottom() are one past the last pixel, so each of these three points is
    // just outside the card.
    for (const auto outside : { juce::Point<float> ((float) card.getX() - 1.0f, (float) card.getCentreY()),
                                juce::Point<float> ((float) card.getRight(), (float) card.getCentreY()),
                                juce::Point<float> ((float) card.getCentreX(), (float) card.getBottom()) })
    {
        const int before = cancels;
        host.press (outside);
        // Cancelling happens on the press itself, before any release.
        EXPECT_EQ (cancels, before + 1) << "before the release, at " << outside.toString();
        host.release (outside);
    }
}

TEST_F (PresetSavePopupInteraction, ButtonsCommitAndCancelAndTheCallbackMayReplaceItself)
{
    int renames = 0;
    // The handler replaces itself while running. The second click must reach the new handler, so
    // the popup may not hold on to the old one during the call.
    popup.onSave = [this, &renames] (juce::String)
    {
        ++renames;
        popup.onSave = [this] (juce::String name) { saved.add (name); };
    };
    popup.openWithName ("Fresh", true);
    host.click (popup.getSaveButton().getBounds().getCentre().toFloat());
    EXPECT_EQ (renames, 1);
    host.click (popup.getSaveButton().getBounds().getCentre().toFloat());
    EXPECT_EQ (saved, juce::StringArray ("Fresh"));

    host.click (popup.getCancelButton().getBounds().getCentre().toFloat());
    host.click (popup.getCloseButton().getBounds().getCentre().toFloat());
    // Cancel and the close button each count once.
    EXPECT_EQ (cancels, 2);
    EXPECT_TRUE (popup.isVisible()) << "the popup never hides itself";
}
