// The shared look-and-feel: knobs, text buttons, menus, alerts, fonts.
#include "editor/DialLookAndFeel.h"
#include "editor/widgets/LedHitbox.h"
#include "tests/support/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Lanternmoth::DialLookAndFeel;

constexpr double pi = 3.14159265358979323846;

// Three marker colours for the cap's body, the unlit knob and the cap's pointer mark. They are
// distinct, so a pixel's colour tells which image drew it.
const juce::Colour capColour (0xff2050e0);
const juce::Colour offKnobColour (0xff30c040);
const juce::Colour markColour (0xffffffff);

// Cleared ARGB software image: every pixel starts fully transparent and can be read back directly.
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

juce::Image solid (int w, int h, juce::Colour colour)
{
    auto image = blank (w, h);
    image.clear (image.getBounds(), colour);
    return image;
}

// A 100 x 100 cap: opaque, a white mark at the top edge (the pointer) and a
// transparent hole in the middle, where the unlit knob shows through.
juce::Image markedCap()
{
    // The mark covers columns 45 to 54 and rows 0 to 13. The hole is every pixel whose centre lies
    // within 10 of the cap's centre (50, 50).
    auto image = solid (100, 100, capColour);
    image.clear ({ 45, 0, 10, 14 }, markColour);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (std::hypot (x + 0.5 - 50.0, y + 0.5 - 50.0) < 10.0)
                image.setPixelAt (x, y, juce::Colours::transparentBlack);
    return image;
}

// The largest difference over red, green, blue and alpha, used as a colour tolerance.
int maxChannelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (maxChannelDifference (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// The point at a radius from the centre of a square, in the direction of an
// angle measured clockwise from straight up.
juce::Point<int> polar (double centre, double radius, double angle)
{
    // Screen y grows downward, hence minus cosine. For example, centre 100, radius 86 and angle 0
    // give (100, 14).
    return { (int) std::floor (centre + radius * std::sin (angle)),
             (int) std::floor (centre - radius * std::cos (angle)) };
}

// What an editor answers about a knob's brightness.
struct FakeActivitySource : public juce::Component, public Lanternmoth::DialActivitySource
{
    // Starts fully lit. askedFor is mutable because dialActivity is const; it records each
    // parameter id the look-and-feel asks about.
    float activity = 1.0f;
    mutable juce::StringArray askedFor;

    float dialActivity (const juce::String& parameterId) const override
    {
        askedFor.add (parameterId);
        return activity;
    }
};

// A 200 x 200 knob named like a parameter, a grandchild of the source.
struct KnobInEditor
{
    // The source is two levels above the knob, and the knob's name "distDrive" is the id the
    // source should be asked about.
    FakeActivitySource editor;
    juce::Component panel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    explicit KnobInEditor (DialLookAndFeel& lookAndFeel)
    {
        editor.addAndMakeVisible (panel);
        panel.addAndMakeVisible (knob);
        editor.setBounds (0, 0, 200, 200);
        panel.setBounds (0, 0, 200, 200);
        knob.setName ("distDrive");
        knob.setRange (0.0, 1.0);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (0, 0, 200, 200);
    }

    // The knob lets go of the look-and-feel before the fixture's members are destroyed.
    ~KnobInEditor() { knob.setLookAndFeel (nullptr); }

    // Snapshot at scale 1 with children, so pixel coordinates match the knob's 200 x 200 bounds.
    juce::Image render() { return knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f); }
};
} // namespace

TEST (DialLookAndFeel, KnobCapTurnsFromMinus135ToPlus135Degrees)
{
    EXPECT_NEAR (DialLookAndFeel::dialAngle (0.0f), -0.75 * pi, 1.0e-6);
    EXPECT_NEAR (DialLookAndFeel::dialAngle (0.5f), 0.0, 1.0e-6);
    // The angle is linear in the value: 0.25 gives -0.75 pi + 0.25 * 1.5 pi = -0.375 pi, which is
    // -67.5 degrees.
    EXPECT_NEAR (DialLookAndFeel::dialAngle (1.0f), 0.75 * pi, 1.0e-6);

    // The mark of the cap, drawn by a real knob at each value: a 200-pixel knob
    // scales the 100-pixel cap by 2, so the mark sits 86 pixels from the centre.
    DialLookAndFeel lookAndFeel (markedCap(), {});
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // A rotary range of 0 to 1 radian would put the mark somewhere else, so finding it at
    // dialAngle's angle shows the look-and-feel uses its own mapping.
    knob.setRotaryParameters (0.0f, 1.0f, true); // the knob's own angles play no part
    knob.setRange (0.0, 1.0);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 200, 200);

    const struct
    {
        double value, degrees;
    } cases[] = { { 0.0, -135.0 }, { 0.5, 0.0 }, { 1.0, 135.0 }, { 0.25, -67.5 } };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        const double angle = c.degrees * pi / 180.0;

        // The mark's middle row is about 7, so it sits 50 - 7 = 43 pixels above the cap's centre.
        // Doubled by the 2x scale, that is 86.
        const auto mark = polar (100.0, 86.0, angle);
        EXPECT_EQ (image.getPixelAt (mark.x, mark.y), markColour) << "value " << c.value;

        // 20 degrees to either side is the cap's body, not the mark.
        for (const double side : { -1.0, 1.0 })
        {
            // At radius 86, 20 degrees off is about 29 pixels sideways (86 * sin 20 degrees). The
            // mark is only 20 pixels wide after scaling, so these points land on the body.
            const auto beside = polar (100.0, 86.0, angle + side * 20.0 * pi / 180.0);
            EXPECT_EQ (image.getPixelAt (beside.x, beside.y), capColour) << "value " << c.value << " side " << side;
        }
    }

    knob.setLookAndFeel (nullptr);
}

TEST (DialLookAndFeel, KnobCapFillsTheSquareCentredInItsArea)
{
    // A 200 x 100 area at (10, 20): the 100-pixel square centred in it starts at (60, 20).
    DialLookAndFeel lookAndFeel (markedCap(), solid (100, 100, offKnobColour));
    juce::Slider outsideAnyEditor;
    auto image = blank (300, 200);
    {
        juce::Graphics g (image);
        // A 200 x 100 area at (10, 20), drawn straight into an image, with a slider that has no
        // activity source above it.
        lookAndFeel.drawRotarySlider (g, 10, 20, 200, 100, 0.5f, 0.0f, 1.0f, outsideAnyEditor);
    }

    // The square spans x 60 to 159 and y 20 to 119. Each edge is checked just inside, and the next
    // pixel out must be empty.
    EXPECT_EQ (image.getPixelAt (110, 25), markColour) << "mark at the top middle";
    EXPECT_EQ (image.getPixelAt (60, 70), capColour) << "left edge of the square";
    EXPECT_EQ (image.getPixelAt (159, 70), capColour) << "right edge";
    EXPECT_EQ (image.getPixelAt (110, 119), capColour) << "bottom edge";
    EXPECT_EQ (image.getPixelAt (59, 70).getAlpha(), 0) << "left of the square";
    EXPECT_EQ (image.getPixelAt (160, 70).getAlpha(), 0) << "right of the square";
    EXPECT_EQ (image.getPixelAt (110, 120).getAlpha(), 0) << "below the square";
    EXPECT_EQ (image.getPixelAt (110, 70).getAlpha(), 0) << "a knob outside an editor is fully lit: no unlit knob";
}

TEST (DialLookAndFeel, KnobBrightnessFollowsTheEditorsActivity)
{
    DialLookAndFeel lookAndFeel (markedCap(), solid (100, 100, offKnobColour));

    // The hole in the middle shows whether the unlit knob was drawn; the
    // cap's body, opposite the mark, how bright the cap is.
    const juce::Colour none = juce::Colours::transparentBlack;
    // The body colour expected at activity 0.4: the cap drawn at 40 % opacity over the unlit knob.
    const auto blend40 = offKnobColour.interpolatedWith (capColour, 0.4f);

    const struct
    {
        const char* situation;
        float activity;
        juce::Colour centre, body;
    } cases[] = {
        { "bypass on: only the unlit knob", 0.0f, offKnobColour, offKnobColour },
        { "module on, magnitude 40: unlit knob, cap at 40 %", 0.4f, offKnobColour, blend40 },
        { "module on, magnitude 100: only the cap", 1.0f, none, capColour },
        { "module on, magnitude 0: only the unlit knob", 0.0f, offKnobColour, offKnobColour },
        { "activity above 1 is clamped", 1.7f, none, capColour },
        { "activity below 0 is clamped", -0.5f, offKnobColour, offKnobColour },
    };

    for (const auto& c : cases)
    {
        KnobInEditor fixture (lookAndFeel);
        fixture.editor.activity = c.activity;
        // At 0.5 the mark points straight up, so (100, 160) lies 60 pixels below the centre. That
        // is outside the doubled hole and on the cap's body.
        fixture.knob.setValue (0.5, juce::dontSendNotification); // mark up, body below the centre

        const auto image = fixture.render();
        // The centre must match exactly, since only the unlit knob or nothing shows through the
        // hole. The body allows 2 per channel for rounding in the blend.
        EXPECT_TRUE (colourNear (image.getPixelAt (100, 100), c.centre, 0)) << c.situation;
        EXPECT_TRUE (colourNear (image.getPixelAt (100, 160), c.body, 2)) << c.situation;
        // Each fresh fixture is asked exactly once, and only about the knob's name.
        EXPECT_EQ (fixture.editor.askedFor, juce::StringArray ("distDrive")) << c.situation;
    }
}

// With one image missing, activity 0.4 changes nothing. The cap alone is fully opaque, the unlit
// knob alone is drawn as is, and with neither nothing is drawn.
TEST (DialLookAndFeel, KnobWithOneImageDrawsItWhateverTheActivity)
{
    const struct
    {
        const char* situation;
        juce::Image cap, offKnob;
        juce::Colour centre, body;
    } cases[] = {
        { "cap only: full opacity", markedCap(), {}, juce::Colours::transparentBlack, capColour },
        { "unlit knob only", {}, solid (100, 100, offKnobColour), offKnobColour, offKnobColour },
        { "no image: nothing", {}, {}, juce::Colours::transparentBlack, juce::Colours::transparentBlack },
    };

    for (const auto& c : cases)
    {
        DialLookAndFeel lookAndFeel (c.cap, c.offKnob);
        KnobInEditor fixture (lookAndFeel);
        fixture.editor.activity = 0.4f;
        fixture.knob.setValue (0.5, juce::dontSendNotification);

        const auto image = fixture.render();
        EXPECT_TRUE (colourNear (image.getPixelAt (100, 100), c.centre, 0)) << c.situation;
        EXPECT_TRUE (colourNear (image.getPixelAt (100, 160), c.body, 0)) << c.situation;
    }
}

// Drawing the knob at reduced opacity must not leave that opacity on the Graphics. A red fill made
// afterwards, outside the knob, must come out fully red.
TEST (DialLookAndFeel, DimmedKnobLeavesTheGraphicsOpaque)
{
    DialLookAndFeel lookAndFeel (markedCap(), solid (100, 100, offKnobColour));
    KnobInEditor fixture (lookAndFeel);
    fixture.editor.activity = 0.4f;

    auto image = blank (300, 200);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        lookAndFeel.drawRotarySlider (g, 0, 0, 200, 200, 0.5f, 0.0f, 1.0f, fixture.knob);
        g.fillRect (250, 50, 10, 10);
    }
    EXPECT_EQ (image.getPixelAt (255, 55), juce::Colours::red);
}

TEST (DialLookAndFeel, ConstructorSetsThePaletteColours)
{
    DialLookAndFeel lookAndFeel ({}, {});

    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        { juce::PopupMenu::backgroundColourId, 0xfff5e6c8 },
        { juce::PopupMenu::textColourId, 0xff23120a },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xfff5b832 },
        { juce::PopupMenu::highlightedTextColourId, 0xff23120a },
        { juce::PopupMenu::headerTextColourId, 0xffaa2818 },
        { juce::AlertWindow::backgroundColourId, 0xfff5e6c8 },
        { juce::AlertWindow::textColourId, 0xff23120a },
        { juce::AlertWindow::outlineColourId, 0xff3d2614 },
        { juce::TextEditor::backgroundColourId, 0xfffcf3da },
        { juce::TextEditor::textColourId, 0xff23120a },
        { juce::TextEditor::highlightColourId, 0x73f5b832 },
        { juce::TextEditor::highlightedTextColourId, 0xff23120a },
        { juce::TextEditor::outlineColourId, 0xff3d2614 },
        { juce::TextEditor::focusedOutlineColourId, 0xffaa2818 },
        { juce::CaretComponent::caretColourId, 0xffaa2818 },
        { juce::TextButton::buttonColourId, 0xfff5b832 },
        { juce::TextButton::buttonOnColourId, 0xfff5be44 },
        { juce::TextButton::textColourOffId, 0xffaa2818 },
        { juce::TextButton::textColourOnId, 0xffaa2818 },
    };

    // Each colour id the constructor sets is compared with its exact ARGB value, and a failure
    // prints the id in hex.
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb)
            << "colour id 0x" << juce::String::toHexString (c.id);
}

TEST (DialLookAndFeel, FontsAreTheDefaultTypefaceAtTheirHeights)
{
    DialLookAndFeel lookAndFeel ({}, {});

    const struct
    {
        const char* name;
        juce::Font font;
        float height;
    } cases[] = {
        { "alert title", lookAndFeel.getAlertWindowTitleFont(), 18.0f },
        { "alert message", lookAndFeel.getAlertWindowMessageFont(), 15.0f },
        { "alert", lookAndFeel.getAlertWindowFont(), 15.0f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), 15.5f },
    };

    // Each font is bold, in the default sans-serif typeface, at its own height. The alert button
    // height is checked separately as 32.
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        EXPECT_TRUE (c.font.isBold()) << c.name;
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << c.name;
    }
    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 32);
}

TEST (DialLookAndFeel, ButtonFaceIsDarkerWhenDownAndBrighterWhenHighlighted)
{
    DialLookAndFeel lookAndFeel ({}, {});
    juce::TextButton button;
    button.setSize (60, 30);

    // Independent model: darker divides each channel by 1.15, brighter moves
    // it a tenth of the way to white (255 - (255 - c) / 1.1); both truncate.
    const auto darker = [] (int c) { return (int) (c / 1.15); };
    const auto brighter = [] (int c) { return (int) (255.0 - (255.0 - c) / 1.1); };
    const auto model = [&] (juce::Colour c, bool highlighted, bool down)
    {
        // Down wins over highlighted, so a face that is both is only darkened.
        if (down)
            return juce::Colour ((juce::uint8) darker (c.getRed()), (juce::uint8) darker (c.getGreen()),
                                 (juce::uint8) darker (c.getBlue()), c.getAlpha());
        if (highlighted)
            return juce::Colour ((juce::uint8) brighter (c.getRed()), (juce::uint8) brighter (c.getGreen()),
                                 (juce::uint8) brighter (c.getBlue()), c.getAlpha());
        return c;
    };

    // Two faces through all four combinations of highlighted and down. The face's middle pixel
    // must match the model exactly.
    for (const auto face : { juce::Colour (0xffc9631f), juce::Colour (0xff10e0a0) })
    {
        for (const bool highlighted : { false, true })
        {
            for (const bool down : { false, true })
            {
                auto image = blank (60, 30);
                {
                    juce::Graphics g (image);
                    lookAndFeel.drawButtonBackground (g, button, face, highlighted, down);
                }
                const auto expected = model (face, highlighted, down);
                EXPECT_EQ (image.getPixelAt (30, 15), expected)
                    << face.toDisplayString (true) << " highlighted " << highlighted << " down " << down;

                // The umber outline runs along the face's edge (x = 1), 1.8 wide.
                const auto edge = image.getPixelAt (0, 15);
                // The 1.8-wide outline centred at x = 1 spans 0.1 to 1.9, so it covers 0.9 of
                // pixel 0: alpha near 0.9 * 255, about 230, within 4.
                EXPECT_TRUE (colourNear (edge.withAlpha ((juce::uint8) 255), juce::Colour (0xff3d2614), 2));
                EXPECT_NEAR (edge.getAlpha(), 0.9 * 255, 4);
            }
        }
    }

    // Amber brightened is the button-on colour.
    auto image = blank (60, 30);
    {
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xfff5b832), true, false);
    }
    // By the model, 184 becomes 255 - 71 / 1.1 = 190.45, truncated to 190, and 50 becomes 68.6,
    // truncated to 68. The result equals the button-on value the constructor sets.
    EXPECT_EQ (image.getPixelAt (30, 15).getARGB(), 0xfff5be44u);
}

TEST (DialLookAndFeel, TransparentButtonsDrawNeitherFaceNorText)
{
    DialLookAndFeel lookAndFeel ({}, {});

    // Attaches the look-and-feel only for the snapshot and detaches it before returning, so the
    // button never outlives its link to lookAndFeel.
    const auto render = [&] (juce::TextButton& button)
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 120, 30);
        auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        button.setLookAndFeel (nullptr);
        return image;
    };
    const auto countIf = [] (const juce::Image& image, auto&& predicate)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += predicate (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    // Mostly covered text pixels: the red (green 0x28) over the amber face (green 0xb8).
    const auto isText = [] (juce::Colour c) { return c.getAlpha() == 255 && c.getGreen() < 100 && c.getRed() > 150; };
    const auto isAmber = [] (juce::Colour c) { return c.getARGB() == 0xfff5b832u; };
    const auto isBlank = [] (juce::Colour c) { return c.getAlpha() == 0; };

    juce::TextButton plain ("Save");
    // A default button draws its face and its text: more than 10 text pixels and more than 100
    // pixels of the exact face colour.
    const auto drawn = render (plain);
    EXPECT_GT (countIf (drawn, isText), 10) << "red text on the amber face";
    EXPECT_GT (countIf (drawn, isAmber), 100);

    juce::TextButton transparent ("Save");
    Lanternmoth::LedHitbox::makeTransparent (transparent);
    // After LedHitbox::makeTransparent, all 3600 pixels (120 x 30) are clear: neither face nor
    // text is drawn.
    EXPECT_EQ (countIf (render (transparent), isBlank), 120 * 30);

    // Toggled on, the on colour decides.
    juce::TextButton onButton ("Save");
    // Toggled on, the button-on colour is the one that counts. Making it transparent alone is
    // enough to draw nothing.
    onButton.setToggleState (true, juce::dontSendNotification);
    onButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    EXPECT_EQ (countIf (render (onButton), isBlank), 120 * 30);
}

TEST (DialLookAndFeel, AlertBoxIsACreamCardWithAnUmberFrame)
{
    // An alert window is a real window on the display.
    Lanternmoth::Testing::requireDisplay();
    DialLookAndFeel lookAndFeel ({}, {});
    juce::AlertWindow alert ("Title", "Message", juce::MessageBoxIconType::NoIcon);
    alert.setSize (200, 100);

    auto image = blank (200, 100);
    {
        juce::Graphics g (image);
        juce::TextLayout noText;
        // The text area passed is (20, 20, 160, 60), yet the frame lies at the image's edges, so
        // the card covers the alert's whole 200 x 100.
        lookAndFeel.drawAlertBox (g, alert, { 20, 20, 160, 60 }, noText);
    }
    EXPECT_EQ (image.getPixelAt (100, 50).getARGB(), 0xfff5e6c8u);
    // A 3-pixel frame centred on x = 1 covers the first two columns fully.
    EXPECT_EQ (image.getPixelAt (0, 50).getARGB(), 0xff3d2614u);
    EXPECT_EQ (image.getPixelAt (1, 50).getARGB(), 0xff3d2614u);
    // The bottom frame line is centred on y = 99 and spans 97.5 to 100.5, so row 98 is fully
    // covered.
    EXPECT_EQ (image.getPixelAt (100, 98).getARGB(), 0xff3d2614u);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
}

TEST (DialLookAndFeel, PopupMenuBackgroundIsRoundedWithAnUmberOutline)
{
    DialLookAndFeel lookAndFeel ({}, {});
    auto image = blank (150, 80);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 150, 80);
    }
    EXPECT_EQ (image.getPixelAt (75, 40).getARGB(), 0xfff5e6c8u);
    // The outline is checked at the middle of all four edges. The corner pixel must stay mostly
    // clear.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 40), juce::Colour (0xff3d2614), 2))
        << "2-pixel outline centred on 0.5";
    EXPECT_TRUE (colourNear (image.getPixelAt (149, 40), juce::Colour (0xff3d2614), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (75, 0), juce::Colour (0xff3d2614), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (75, 79), juce::Colour (0xff3d2614), 2));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 64) << "rounded corner";
}

TEST (DialLookAndFeel, IdealPopupItemSizeCountsCharacters)
{
    DialLookAndFeel lookAndFeel ({}, {});

    const struct
    {
        const char* text;
        bool separator;
        int standardHeight, width, height;
    } cases[] = {
        { "125 %", false, 20, 110, 28 },
        { "", false, 20, 60, 28 },
        { "GUI Scale", false, 34, 150, 34 },
        { "anything", true, 34, 60, 10 },
    };

    // The widths fit 60 plus 10 per character: "125 %" has 5 characters and gives 110, "GUI Scale"
    // has 9 and gives 150. The height is at least 28 or the standard height if larger. A separator
    // is 60 wide and 10 high.
    for (const auto& c : cases)
    {
        int width = -1, height = -1;
        lookAndFeel.getIdealPopupMenuItemSize (c.text, c.separator, c.standardHeight, width, height);
        EXPECT_EQ (width, c.width) << c.text;
        EXPECT_EQ (height, c.height) << c.text;
    }
}

TEST (DialLookAndFeel, PopupSeparatorIsAOnePixelLineInsetTenPixels)
{
    DialLookAndFeel lookAndFeel ({}, {});
    auto image = blank (220, 40);
    {
        juce::Graphics g (image);
        // A separator item (the first flag) in the area (5, 20, 200, 10). The other flags and the
        // text must add nothing.
        lookAndFeel.drawPopupMenuItem (g, { 5, 20, 200, 10 }, true, true, true, true, true, "text", {}, nullptr,
                                       nullptr);
    }

    // The line: row 20 + (10 - 1) / 2 = 24, from x 15 to 194.
    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 220; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // The line spans x 15 to 194: the area's x range 5 to 204, inset 10 on each side. Its
            // exact alpha is checked, along with its colour at full alpha.
            if (y == 24 && x >= 15 && x < 195)
            {
                ASSERT_EQ (pixel.getAlpha(), 0x59) << x;
                ASSERT_TRUE (colourNear (pixel.withAlpha ((juce::uint8) 0xff), juce::Colour (0xff3d2614), 3)) << x;
            }
            else
            {
                ASSERT_EQ (pixel.getAlpha(), 0) << x << ", " << y << ": a separator draws nothing else";
            }
        }
    }
}

TEST (DialLookAndFeel, PopupItemTickRunsThroughItsThreePoints)
{
    DialLookAndFeel lookAndFeel ({}, {});
    auto image = blank (200, 28);
    {
        juce::Graphics g (image);
        // An active, ticked item, neither highlighted nor with a submenu, and without text.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 28 }, false, true, false, true, false, {}, {}, nullptr, nullptr);
    }

    // The tick, modelled apart: (8, 14) -> (11, 18) -> (17, 10), 2 pixels wide.
    const auto distanceToSegment = [] (double px, double py, double ax, double ay, double bx, double by)
    {
        const double dx = bx - ax, dy = by - ay;
        const double t = juce::jlimit (0.0, 1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
        return std::hypot (px - (ax + t * dx), py - (ay + t * dy));
    };
    const auto distanceToTick = [&] (double px, double py)
    { return juce::jmin (distanceToSegment (px, py, 8, 14, 11, 18), distanceToSegment (px, py, 11, 18, 17, 10)); };

    int onTick = 0;
    for (int y = 0; y < 28; ++y)
    {
        for (int x = 0; x < 24; ++x)
        {
            const double distance = distanceToTick (x + 0.5, y + 0.5);
            const auto pixel = image.getPixelAt (x, y);
            // Pixels whose centres lie within 0.4 of the tick must be well covered in the tick's
            // colour. Those farther than 2 must be clear. The band between is antialiasing and is
            // not checked.
            if (distance < 0.4)
            {
                ++onTick;
                EXPECT_GT (pixel.getAlpha(), 150) << x << ", " << y;
                EXPECT_TRUE (colourNear (pixel.withAlpha ((juce::uint8) 0xff), juce::Colour (0xffaa2818), 4))
                    << x << ", " << y;
            }
            else if (distance > 2.0)
            {
                EXPECT_EQ (pixel.getAlpha(), 0) << x << ", " << y;
            }
        }
    }
    // At least 8 pixel centres lie on the tick, so the loop really tested some tick pixels.
    EXPECT_GE (onTick, 8);
}

TEST (DialLookAndFeel, PopupItemHighlightAndSubmenuArrow)
{
    DialLookAndFeel lookAndFeel ({}, {});
    const auto draw = [&] (bool active, bool highlighted, bool hasSubMenu)
    {
        auto image = blank (200, 28);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 28 }, false, active, highlighted, false, hasSubMenu, {}, {},
                                       nullptr, nullptr);
        return image;
    };

    // Highlighted and active: amber over (2, 1, 196, 26).
    const auto lit = draw (true, true, false);
    // The highlight covers x 2 to 197 and y 1 to 26, so the pixel just outside on each side must
    // be clear.
    EXPECT_EQ (lit.getPixelAt (2, 1).getARGB(), 0xfff5b832u);
    EXPECT_EQ (lit.getPixelAt (197, 26).getARGB(), 0xfff5b832u);
    EXPECT_EQ (lit.getPixelAt (1, 14).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (198, 14).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (100, 0).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (100, 27).getAlpha(), 0);

    EXPECT_EQ (draw (false, true, false).getPixelAt (100, 14).getAlpha(), 0) << "inactive items are not highlighted";

    // The arrow's tip at (190, 14), its ends at x 185.
    const auto arrow = draw (true, false, true);
    // Three pixels near the arrow's tip and its two ends must be drawn, a point left of it must
    // not, and without a submenu there is no arrow.
    EXPECT_GT (arrow.getPixelAt (189, 14).getAlpha(), 100);
    EXPECT_GT (arrow.getPixelAt (186, 11).getAlpha(), 100);
    EXPECT_GT (arrow.getPixelAt (186, 16).getAlpha(), 100);
    EXPECT_EQ (arrow.getPixelAt (180, 14).getAlpha(), 0);
    EXPECT_EQ (draw (true, false, false).getPixelAt (189, 14).getAlpha(), 0);
}

TEST (DialLookAndFeel, PopupSectionHeaderSitsOnTheHeaderBand)
{
    DialLookAndFeel lookAndFeel ({}, {});
    auto image = blank (200, 30);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 5, 200, 20 }, {});
    }
    // The band covers x 2 to 197 over the header area's full rows 5 to 24. The pixel just outside
    // on each side must be clear.
    EXPECT_EQ (image.getPixelAt (2, 5).getARGB(), 0xffe8d4a8u);
    EXPECT_EQ (image.getPixelAt (197, 24).getARGB(), 0xffe8d4a8u);
    EXPECT_EQ (image.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (198, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 4).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 25).getAlpha(), 0);
}

TEST (DialLookAndFeel, OneSharedInstanceLivesWhileHeld)
{
    // No instance may be left over from earlier tests, or the identity checks below would meet it.
    ASSERT_EQ (DialLookAndFeel::getLiveInstance(), nullptr);

    const auto firstCap = solid (10, 10, capColour);
    const auto laterCap = solid (10, 10, markColour);

    auto first = DialLookAndFeel::getShared (firstCap, {});
    auto second = DialLookAndFeel::getShared (laterCap, {});
    // A second request while one instance lives returns that same instance and ignores the new
    // images.
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (DialLookAndFeel::getLiveInstance(), first.get());
    EXPECT_EQ (second->getDialImage(), firstCap) << "the live instance keeps the images it was made with";

    // One editor goes: the other's knob still draws.
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (DialLookAndFeel::getLiveInstance());
    knob.setBounds (0, 0, 40, 40);
    first.reset();
    EXPECT_EQ (DialLookAndFeel::getLiveInstance(), second.get());
    // Resetting the first holder keeps the instance alive for the second, so the knob still draws.
    // Its centre is cap colour because this cap is solid, with no hole.
    EXPECT_EQ (knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (20, 20), capColour);

    knob.setLookAndFeel (nullptr);
    second.reset();
    EXPECT_EQ (DialLookAndFeel::getLiveInstance(), nullptr) << "cleared with the last holder";

    // Once the last holder is gone, the next request builds a new instance from the images it is
    // given.
    auto next = DialLookAndFeel::getShared (laterCap, {});
    EXPECT_EQ (DialLookAndFeel::getLiveInstance(), next.get());
    EXPECT_EQ (next->getDialImage(), laterCap) << "a new instance, with the new images";
}
