// The EQ mode lever and the invisible hit areas laid over the art.
#include "editor/DialLookAndFeel.h"
#include "editor/widgets/EqRangeSlider.h"
#include "editor/widgets/InvisibleHit.h"
#include "editor/widgets/InvisibleHitButton.h"
#include "editor/widgets/InvisibleSlider.h"
#include "editor/widgets/LedHitbox.h"
#include "editor/widgets/ModeHit.h"
#include "editor/widgets/SwitchButton.h"
#include "tests/support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Lanternmoth::SwitchButton;

// A 20 x 40 lever: one colour on its top half, another on its bottom half,
// so a probe tells which way up it was drawn.
juce::Image lever (juce::Colour top, juce::Colour bottom)
{
    // Cleared to transparent on creation, then the two 20-row halves are filled, so rows 0 to 19
    // hold the top colour and rows 20 to 39 the bottom one.
    juce::Image image (juce::Image::ARGB, 20, 40, true, juce::SoftwareImageType());
    image.clear ({ 0, 0, 20, 20 }, top);
    image.clear ({ 0, 20, 20, 20 }, bottom);
    return image;
}

// The four colours all differ, so one probed pixel tells both which art was drawn, lit or dark,
// and which way up it was.
const juce::Colour litTop (0xffe04020), litBottom (0xff2040e0);
const juce::Colour darkTop (0xff606060), darkBottom (0xff303030);

// Taken at scale 1 so snapshot pixels line up one to one with component coordinates.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// True only when every pixel has zero alpha; an image with no pixels counts as blank.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Clicks the button as the framework does for a user's click (the click
// arrives through the message loop).
void click (juce::Button& button)
{
    // The click is only posted here; delivering the pending messages makes its toggle and onClick
    // take effect before the caller checks them.
    button.triggerClick();
    EXPECT_TRUE (Lanternmoth::Testing::deliverPostedMessages());
}
} // namespace

TEST (SwitchButton, LeverTransformCentresScalesAndFlips)
{
    const auto image = lever (litTop, litBottom);

    // Independent model: the image centre goes to the component centre, 4.5
    // pixels low when on and high (and upside down) when off, scaled to fit.
    const struct
    {
        int width, height;
        double scale;
    } sizes[] = { { 60, 100, 2.5 }, { 60, 200, 3.0 }, { 20, 40, 1.0 } };

    for (const auto& size : sizes)
    {
        for (const bool on : { true, false })
        {
            // Worked case for 60 x 100: the fit scale is the smaller of 60 / 20 and 100 / 40, so
            // 2.5. The corner (0, 0) when on goes to x = (0 - 10) * 2.5 + 30 = 5 and y = (0 - 20)
            // * 2.5 + 50 + 4.5 = 4.5. When off it goes to y = (20 - 0) * 2.5 + 50 - 4.5 = 95.5, so
            // the top edge ends up at the bottom.
            const auto transform = SwitchButton::leverTransform (image, size.width, size.height, on);
            for (const auto corner :
                 { juce::Point<float> (0, 0), juce::Point<float> (20, 0), juce::Point<float> (0, 40),
                   juce::Point<float> (20, 40), juce::Point<float> (10, 20) })
            {
                // The centre corner (10, 20) checks that the image centre lands on the component
                // centre, shifted by 4.5.
                const double expectedX = (corner.x - 10.0) * size.scale + size.width / 2.0;
                const double expectedY = on ? (corner.y - 20.0) * size.scale + size.height / 2.0 + 4.5
                                            : (20.0 - corner.y) * size.scale + size.height / 2.0 - 4.5;
                const auto actual = corner.transformedBy (transform);
                EXPECT_NEAR (actual.x, expectedX, 1.0e-4) << size.width << "x" << size.height << " on " << on;
                EXPECT_NEAR (actual.y, expectedY, 1.0e-4) << size.width << "x" << size.height << " on " << on;
            }
        }
    }
}

TEST (SwitchButton, DrawsTheLeverUprightLowWhenOnAndUpsideDownHighWhenOff)
{
    SwitchButton button (lever (litTop, litBottom), lever (darkTop, darkBottom), nullptr);
    button.setSize (60, 100);

    // 60 x 100 scales the lever by 2.5: x 5..55; on: y 4.5..104.5; off: y -4.5..95.5.
    button.setToggleState (true, juce::dontSendNotification);
    auto image = snapshot (button);
    // When on, the lever spans y 4.5 to 104.5. Its top half covers 4.5 to 54.5, which contains row
    // 20, and its bottom half contains row 80.
    EXPECT_EQ (image.getPixelAt (30, 20), litTop);
    EXPECT_EQ (image.getPixelAt (30, 80), litBottom);
    EXPECT_EQ (image.getPixelAt (30, 3).getAlpha(), 0) << "above the lever when on";
    EXPECT_EQ (image.getPixelAt (4, 50).getAlpha(), 0);
    // Column 55 covers x 55 to 56, which lies just past the lever's right edge at 55, so it stays
    // transparent.
    EXPECT_EQ (image.getPixelAt (55, 50).getAlpha(), 0);

    button.setToggleState (false, juce::dontSendNotification);
    image = snapshot (button);
    // When off, the lever is flipped and spans y -4.5 to 95.5, so the bottom colour is now near
    // the top.
    EXPECT_EQ (image.getPixelAt (30, 20), litBottom);
    EXPECT_EQ (image.getPixelAt (30, 80), litTop);
    EXPECT_EQ (image.getPixelAt (30, 96).getAlpha(), 0) << "below the lever when off";
}

TEST (SwitchButton, DisabledDrawsTheOffArtInTheSamePosition)
{
    const struct
    {
        const char* situation;
        bool hasOffArt;
        std::function<bool()> isDisabled;
        juce::Colour top;
    } cases[] = {
        { "disabled", true, [] { return true; }, darkTop },
        { "disabled without off art", false, [] { return true; }, litTop },
        { "enabled", true, [] { return false; }, litTop },
        { "no predicate", true, nullptr, litTop },
    };

    for (const auto& c : cases)
    {
        // The dark art is shown only when the predicate exists, returns true and off art was
        // given. A null predicate behaves as enabled.
        SwitchButton button (lever (litTop, litBottom), c.hasOffArt ? lever (darkTop, darkBottom) : juce::Image(),
                             c.isDisabled);
        button.setSize (60, 100);
        button.setToggleState (true, juce::dontSendNotification);
        // Pixel (0, 0) of the chosen art is its top colour, so it names the art before any
        // transform is applied.
        EXPECT_EQ (button.currentImage().getPixelAt (0, 0), c.top) << c.situation;
        EXPECT_EQ (snapshot (button).getPixelAt (30, 20), c.top) << c.situation;

        // Off: the same art, upside down.
        button.setToggleState (false, juce::dontSendNotification);
        // Upside down when off, the art's top colour lands in the lower half, at row 80.
        EXPECT_EQ (snapshot (button).getPixelAt (30, 80), c.top) << c.situation;
    }

    SwitchButton noArt ({}, {}, [] { return true; });
    noArt.setSize (60, 100);
    EXPECT_FALSE (noArt.currentImage().isValid());
    EXPECT_TRUE (isBlank (snapshot (noArt)));
}

TEST (SwitchButton, ClickingToggles)
{
    // The button starts untoggled, and each delivered click flips its state.
    SwitchButton button (lever (litTop, litBottom), {}, nullptr);
    EXPECT_FALSE (button.getToggleState());
    click (button);
    EXPECT_TRUE (button.getToggleState());
    click (button);
    EXPECT_FALSE (button.getToggleState());
}

TEST (InvisibleWidgets, DrawNothingEvenWithALookAndFeelThatPaintsButtons)
{
    Lanternmoth::DialLookAndFeel lookAndFeel ({}, {});

    std::vector<std::unique_ptr<juce::Component>> widgets;
    widgets.push_back (std::make_unique<Lanternmoth::LedHitbox>());
    widgets.push_back (std::make_unique<Lanternmoth::ModeHit> ("driveMode_hard", 2));
    widgets.push_back (std::make_unique<Lanternmoth::InvisibleHitButton> ("srBtn_8k"));
    widgets.push_back (std::make_unique<Lanternmoth::InvisibleHit> ("drive_title"));
    widgets.push_back (std::make_unique<Lanternmoth::InvisibleSlider>());
    widgets.push_back (std::make_unique<Lanternmoth::EqRangeSlider>());

    for (auto& widget : widgets)
    {
        // The look-and-feel is set before sizing and cleared after the check, so each widget is
        // left without a pointer to the local look-and-feel.
        widget->setLookAndFeel (&lookAndFeel);
        widget->setBounds (0, 0, 80, 40);
        // The name identifies the failing widget; the LED hitbox's name is empty.
        EXPECT_TRUE (isBlank (snapshot (*widget))) << widget->getName();
        widget->setLookAndFeel (nullptr);
    }
}

TEST (InvisibleWidgets, HitAreasKeepTheirNamesCursorsAndToggleRules)
{
    Lanternmoth::LedHitbox led;
    Lanternmoth::ModeHit mode ("driveMode_thick", 3);
    Lanternmoth::InvisibleHitButton rate ("bdBtn_8");
    Lanternmoth::InvisibleHit title ("tape_title");

    const struct
    {
        juce::Button& button;
        const char* name;
        bool toggles, pointingHand;
    } cases[] = {
        { led, "", true, false },
        { mode, "driveMode_thick", false, true },
        { rate, "bdBtn_8", false, true },
        { title, "tape_title", false, true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button.getName(), juce::String (c.name));
        // Only the LED keeps a cursor other than the pointing hand.
        EXPECT_EQ (c.button.getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.pointingHand) << c.name;

        int clicks = 0;
        // The callback captures the loop-local counter by reference, so it is cleared at the end
        // of the iteration before the counter goes out of scope.
        c.button.onClick = [&clicks] { ++clicks; };
        click (c.button);
        EXPECT_EQ (clicks, 1) << c.name;
        // Every case gets exactly one click, so only the LED, the one case that toggles, ends up
        // on.
        EXPECT_EQ (c.button.getToggleState(), c.toggles) << c.name;
        c.button.onClick = nullptr;
    }
    // The mode index is kept exactly as passed to the constructor.
    EXPECT_EQ (mode.getModeIndex(), 3);

    // The LED's colours are all transparent, so no look-and-feel draws a face or text.
    for (const int id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::buttonOnColourId,
                          (int) juce::TextButton::textColourOffId, (int) juce::TextButton::textColourOnId,
                          (int) juce::ComboBox::outlineColourId })
        EXPECT_EQ (led.findColour (id), juce::Colours::transparentBlack) << id;
}

TEST (InvisibleWidgets, SlidersHaveTheirStylesAndNoTextBox)
{
    Lanternmoth::InvisibleSlider magnitude;
    Lanternmoth::EqRangeSlider eq;
    EXPECT_EQ (magnitude.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (magnitude.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (eq.getSliderStyle(), juce::Slider::TwoValueHorizontal);
    EXPECT_EQ (eq.getTextBoxPosition(), juce::Slider::NoTextBox);
}
