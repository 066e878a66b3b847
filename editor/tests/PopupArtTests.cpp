// The popup drawing kit, with and without its art.
#include "editor/GeneralTabArt.h"
#include "editor/PopupArt.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lanternmoth::Art;

// findSpriteSpec's result is dereferenced directly, so both names must be in the sprite table.
PopupArt loadedPopupArt()
{
    PopupArt art;
    art.background = makeSprite (makeArtSource ("settings_bg_png"), *findSpriteSpec ("settings_bg_png"));
    art.close = makeSprite (makeArtSource ("closebutton_png"), *findSpriteSpec ("closebutton_png"));
    return art;
}

// The image is a transparent software ARGB image, so untouched pixels read as alpha 0 and drawn
// pixels read back exactly.
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }
} // namespace

TEST (PopupArt, FramedButtonThicknessFollowsItsHeightWithinOneToThree)
{
    // The three heights pin the lower limit, a middle value and the upper limit. Both 40 → 1.8 and
    // the 50 → 2.25 used further down fit height × 0.045 between those limits.
    EXPECT_FLOAT_EQ (framedButtonThickness (10.0f), 1.0f);
    EXPECT_FLOAT_EQ (framedButtonThickness (40.0f), 1.8f);
    EXPECT_FLOAT_EQ (framedButtonThickness (200.0f), 3.0f);
}

TEST (PopupArt, ChromeWithoutArtDrawsTheDarkFrameAndLightBody)
{
    auto image = blank (400, 216);
    {
        juce::Graphics g (image);
        // Passing empty art selects the fallback drawing, whose fixed colours can be checked
        // exactly.
        drawPopupChrome ({}, g, { 0.0f, 0.0f, 400.0f, 216.0f }, "SAVE PRESET", juce::Font (20.0f));
    }
    EXPECT_EQ (image.getPixelAt (2, 100).getARGB(), 0xff191916u) << "left frame";
    EXPECT_EQ (image.getPixelAt (200, 150).getARGB(), 0xffebdbb5u) << "body";
    EXPECT_EQ (image.getPixelAt (395, 20).getARGB(), 0xff191916u) << "header right of the tab";
    // The title tab: paper tinted amber.
    const auto tab = image.getPixelAt (150, 10);
    // The tab is tinted, so it is checked with thresholds instead of one exact colour.
    EXPECT_GT (tab.getRed(), 200);
    EXPECT_LT (tab.getBlue(), 120);
}

TEST (PopupArt, ChromeWithArtCoversTheCard)
{
    const auto art = loadedPopupArt();
    auto image = blank (420, 240);
    {
        juce::Graphics g (image);
        // The card is offset by 10 px, so the corner pixel at (5, 5) lies outside it and has to
        // stay transparent.
        drawPopupChrome (art, g, { 10.0f, 10.0f, 400.0f, 216.0f }, "RENAME PRESET", juce::Font (20.0f));
    }
    for (const auto p : { juce::Point<int> (30, 100), juce::Point<int> (210, 150), juce::Point<int> (400, 200) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << "outside the card";
}

TEST (PopupArt, CloseCrossGrowsWhenHoveredAndShrinksWhenPressed)
{
    const juce::Rectangle<float> card (0.0f, 0.0f, 400.0f, 216.0f);
    const auto rest = popupCloseSquare (card, false, false);
    // At rest the square is 23 px wide and ends at x 394, 6 px inside the card's right edge. Hover
    // scales it by 1.14 (about 26.2 px) about the same centre, and pressing scales it by 0.9 (20.7
    // px).
    EXPECT_EQ (rest, juce::Rectangle<float> (371.0f, 6.5f, 23.0f, 23.0f));
    const auto hovered = popupCloseSquare (card, true, false);
    EXPECT_NEAR (hovered.getWidth(), 23.0f * 1.14f, 0.001f);
    EXPECT_NEAR (hovered.getCentreX(), rest.getCentreX(), 0.001f);
    EXPECT_NEAR (popupCloseSquare (card, true, true).getWidth(), 23.0f * 0.9f, 0.001f);

    // Without art: a red square with a dark cross; with art: the cross image.
    auto plain = blank (400, 216);
    {
        // The rest square spans 371–394 by 6.5–29.5. So (373, 27) lies inside its lower-left part
        // and (360, 18) lies left of it.
        juce::Graphics g (plain);
        drawPopupCloseButton ({}, g, card, false, false);
    }
    EXPECT_EQ (plain.getPixelAt (373, 27).getARGB(), 0xffb92a16u);
    EXPECT_EQ (plain.getPixelAt (360, 18).getAlpha(), 0);

    auto drawn = blank (400, 216);
    {
        juce::Graphics g (drawn);
        drawPopupCloseButton (loadedPopupArt(), g, card, false, false);
    }
    // With art, the probe sits near the square's centre at (382, 18), where the cross image is
    // opaque.
    EXPECT_EQ (drawn.getPixelAt (382, 18).getAlpha(), 255);
    EXPECT_EQ (drawn.getPixelAt (360, 18).getAlpha(), 0);
}

TEST (PopupArt, FramedButtonShowsPrimaryFocusAndDisabledStates)
{
    const auto art = loadedPopupArt();
    // The face is 50 px tall on a 60 px image, leaving rows 50–59 free for the shadow below it.
    auto render = [&art] (bool primary, bool enabled, bool focused)
    {
        auto image = blank (200, 60);
        juce::Graphics g (image);
        drawPopupButton (art, g, { 0.0f, 0.0f, 200.0f, 50.0f }, primary, false, false, enabled, focused);
        return image;
    };

    const auto primary = render (true, true, false).getPixelAt (100, 25);
    const auto plain = render (false, true, false).getPixelAt (100, 25);
    // Blue lower by more than 60 levels at the face centre is the amber tint.
    EXPECT_LT (primary.getBlue(), plain.getBlue() - 60) << "amber tint on the primary button";

    const auto disabledPrimary = render (true, false, false).getPixelAt (100, 25);
    EXPECT_GT (disabledPrimary.getBlue(), primary.getBlue() + 60) << "a disabled primary button loses its tint";

    // t = 2.25 for 50 px: the focus ring runs 2.5 t inside the face.
    const auto focused = render (false, true, true);
    // With t = 2.25, the ring lies about 5.6 px in from the top. The scan covers rows 5–14 at x
    // 100 and stops at the first reddish pixel.
    bool ringFound = false;
    for (int y = 5; y < 15 && ! ringFound; ++y)
    {
        const auto c = focused.getPixelAt (100, y);
        ringFound = c.getRed() > 120 && c.getGreen() < 90 && c.getBlue() < 70;
    }
    EXPECT_TRUE (ringFound);

    // The shadow under a disabled button is faint.
    const auto shadowEnabled = render (false, true, false).getPixelAt (100, 50);
    // Row 50 is the first row below the face, where only the shadow is drawn.
    const auto shadowDisabled = render (false, false, false).getPixelAt (100, 50);
    EXPECT_GT (shadowEnabled.getAlpha(), shadowDisabled.getAlpha());
}

TEST (GeneralTabArt, MovingABundleInSwapsImagesAndCopiesRectangles)
{
    GeneralTabArt loaded;
    // findSpriteSpec is dereferenced for every name, so every GeneralTabArt name must have a spec.
    for (size_t i = 0; i < GeneralTabArt::count; ++i)
        loaded[i] = makeSprite (makeArtSource (GeneralTabArt::names[i]), *findSpriteSpec (GeneralTabArt::names[i]));

    GeneralTabArt held;
    // The 3 × 3 image is a marker for checking where the held bundle's old images end up after the
    // move.
    held[0].image = juce::Image (juce::Image::ARGB, 3, 3, true);
    const auto oldImage = held[0].image;

    held = std::move (loaded);
    EXPECT_EQ (held[GeneralTabArt::scale100].contentBounds, juce::Rectangle<int> (503, 490, 256, 170));
    EXPECT_EQ (held[0].image.getWidth(), 1465);
    // juce::Image equality compares the shared pixel data, so this shows the old image itself
    // moved into the source bundle.
    EXPECT_EQ (loaded[0].image, oldImage) << "the old images leave with the other bundle";
}
