/*
 * Checks the settings drawing helpers and click regions, either against independent models written
 * in plain arithmetic or by painting into an ARGB image and reading pixels back. hoverLighten is
 * compared with lightenModel over a grid of colours and factors. stackRows and fitFont are pinned
 * to worked numbers, and fitFont's width branch is measured with the same glyph layout that
 * oneLineWidth uses. drawPill and drawTextButton are judged by the pixels they leave.
 * ClickRegion::findAction is checked for which region wins a point and for how long the action it
 * returns stays usable.
 */
#include "overlays/ClickRegion.h"
#include "overlays/SettingsDrawingKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace Kit = Lanternmoth::SettingsDrawingKit;
using Lanternmoth::ClickRegion;

// Independent models in plain arithmetic.
juce::uint32 lightenModel (juce::uint32 argb, float factor)
{
    // Takes the 8-bit channel at the given shift, replaces c by 255 - (255 - c) x factor,
    // truncates and shifts it back. A factor of 1 keeps the channel and 0 makes it white. Example:
    // red 0xaa = 170 at 0.8 gives 255 - 85 x 0.8 = 187 = 0xbb, the red byte pinned below.
    auto channel = [&] (int shift)
    {
        // Single precision, as the look was tuned.
        const float c = (float) ((argb >> shift) & 0xff);
        // For factors in 0..1 the value stays within 0..255 and is never negative, so truncation
        // here is rounding down.
        return (juce::uint32) (int) std::trunc (255.0f - (255.0f - c) * factor) << shift;
    };
    // Alpha is copied unchanged; only the three colour channels are recomputed.
    return (argb & 0xff000000u) | channel (16) | channel (8) | channel (0);
}

// Width of the text laid out on one line, taken from the bounding box of all glyphs (-1 means up
// to the end) with whitespace included, so trailing blanks widen it.
float oneLineWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The third argument includes whitespace glyphs in the box; the trailing-blank check in the
    // fitFont test depends on it.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

TEST (SettingsDrawingKit, HoverLightenMovesEachChannelTowardsWhiteAndKeepsAlpha)
{
    // Worked for 0.78125: red 170 becomes 255 - 85 x 0.78125 = 188.59, truncated to 188 = 0xbc.
    // Green 40 becomes 255 - 215 x 0.78125 = 87.03, truncated to 87 = 0x57.
    EXPECT_EQ (Kit::hoverLighten (juce::Colour (0xffaa2818), 0.78125f).getARGB(), 0xffbc574au);
    EXPECT_EQ (Kit::hoverLighten (juce::Colour (0xffaa2818), 0.8f).getARGB(), 0xffbb5346u);

    // The grid covers opaque, half-alpha and fully transparent colours, and both end factors: 0
    // gives white channels and 1 leaves the colour unchanged.
    const juce::uint32 colours[] { 0xffaa2818, 0x80123456, 0x00000000, 0xfffcf3da, 0xcc3d2614 };
    const float factors[] { 0.0f, 0.3f, 0.78125f, 0.8f, 1.0f };
    for (auto argb : colours)
        for (auto factor : factors)
            EXPECT_EQ (Kit::hoverLighten (juce::Colour (argb), factor).getARGB(), lightenModel (argb, factor))
                << std::hex << argb << " x " << factor;
}

TEST (SettingsDrawingKit, StackRowsCentresTheBlockButNeverAboveTheArea)
{
    struct Case
    {
        juce::Rectangle<int> area;
        std::vector<float> fractions;
        float gap;
        std::vector<juce::Rectangle<int>> expected;
    };
    // Fractions and gap are shares of the area's height. The block is centred, but a block taller
    // than the area starts at its top. With one row no gap is added. An empty fraction list gives
    // no rows.
    const Case cases[] {
        // 32 + 7 + 32 + 7 + 24 = 102 > 100: starts at the top and runs past.
        { { 0, 0, 50, 100 },
          { 0.32f, 0.32f, 0.24f },
          0.07f,
          { { 0, 0, 50, 32 }, { 0, 39, 50, 32 }, { 0, 78, 50, 24 } } },
        // 20 + 10 + 20 = 50 of 100: centred, offset 25.
        { { 10, 5, 40, 100 }, { 0.2f, 0.2f }, 0.1f, { { 10, 30, 40, 20 }, { 10, 60, 40, 20 } } },
        // 30.5 rounds to even (30); the odd remainder truncates: (61 - 30) / 2 = 15.
        { { 0, 0, 8, 61 }, { 0.5f }, 0.3f, { { 0, 15, 8, 30 } } },
        { { 0, 0, 8, 61 }, {}, 0.3f, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<juce::Rectangle<int>> rows;
        // stackRows takes a braced list, so each list length is spelled out; the default branch
        // passes only the first three fractions.
        switch (c.fractions.size())
        {
            case 0: rows = Kit::stackRows (c.area, {}, c.gap); break;
            case 1: rows = Kit::stackRows (c.area, { c.fractions[0] }, c.gap); break;
            case 2: rows = Kit::stackRows (c.area, { c.fractions[0], c.fractions[1] }, c.gap); break;
            default: rows = Kit::stackRows (c.area, { c.fractions[0], c.fractions[1], c.fractions[2] }, c.gap); break;
        }
        EXPECT_EQ (rows, c.expected);
    }
}

TEST (SettingsDrawingKit, FitFontTakesTheHeightShareUnlessTheWidthForbidsItAndNeverGoesBelowSeven)
{
    const juce::Font base (24.0f, juce::Font::bold);

    // A short text keeps heightFraction x height, capped by maxHeight.
    EXPECT_FLOAT_EQ (Kit::fitFont ("OK", { 0, 0, 400, 40 }, 0.5f, 80.0f, base).getHeight(), 20.0f);
    // 0.5 x 400 = 200 is above maxHeight, so the cap of 80 wins.
    EXPECT_FLOAT_EQ (Kit::fitFont ("OK", { 0, 0, 400, 400 }, 0.5f, 80.0f, base).getHeight(), 80.0f);

    // A long text in a narrow area: width x 100 / its one-line width at 100.
    const juce::String text ("A RATHER LONG LABEL THAT DOES NOT FIT");
    // Measured at height 100 so that the fitted height scales linearly: area width x 100 / this
    // width.
    const float measured = oneLineWidth (base.withHeight (100.0f), text);
    const float expected = 300.0f * 100.0f / measured;
    // These guards make sure the text really is bound by width (below the 20 the height share
    // would give) and above the floor of 7, so the check below exercises the width branch.
    ASSERT_LT (expected, 20.0f);
    ASSERT_GT (expected, 7.0f);
    EXPECT_NEAR (Kit::fitFont (text, { 0, 0, 300, 40 }, 0.5f, 80.0f, base).getHeight(), expected, 1.0e-3f);

    // Trailing blanks take part in the width.
    EXPECT_LT (Kit::fitFont ("WIDE    ", { 0, 0, 60, 200 }, 1.0f, 200.0f, base).getHeight(),
               Kit::fitFont ("WIDE", { 0, 0, 60, 200 }, 1.0f, 200.0f, base).getHeight());

    // 0.5 x 2 = 1 is below the floor, so the height comes out at 7. A 3-pixel width and an empty
    // text in an empty area end at 7 too.
    EXPECT_FLOAT_EQ (Kit::fitFont ("OK", { 0, 0, 400, 2 }, 0.5f, 80.0f, base).getHeight(), 7.0f);
    EXPECT_FLOAT_EQ (Kit::fitFont (text, { 0, 0, 3, 40 }, 0.5f, 80.0f, base).getHeight(), 7.0f);
    EXPECT_FLOAT_EQ (Kit::fitFont ({}, { 0, 0, 0, 0 }, 0.5f, 80.0f, base).getHeight(), 7.0f);

    EXPECT_FLOAT_EQ (Kit::textWidth (base, {}), 0.0f);
    // textWidth must agree with a one-line glyph measurement, trailing blank included.
    EXPECT_FLOAT_EQ (Kit::textWidth (base, "Special thanks "), oneLineWidth (base, "Special thanks "));
}

TEST (SettingsDrawingKit, AFontWithoutTheDisplayTypefaceIsTheDefaultBoldFace)
{
    // With no typeface, makeFont falls back to the default sans-serif face, bold, at height 24.
    const auto fallback = Kit::makeFont (nullptr);
    EXPECT_FLOAT_EQ (fallback.getHeight(), 24.0f);
    EXPECT_TRUE (fallback.isBold());
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (SettingsDrawingKit, AnEmptyLabelChangesNeitherColourNorFont)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    const juce::Font before (13.0f);
    g.setFont (before);
    g.setColour (juce::Colours::blue);

    // Empty text, and below it a zero-width area: both calls must return without touching the
    // context's font or colour.
    Kit::drawFittedLabel (g, { 0, 0, 40, 40 }, {}, 0.5f, juce::Font (30.0f), juce::Colours::red,
                          juce::Justification::centred, 80.0f);
    Kit::drawFittedLabel (g, { 0, 0, 0, 40 }, "X", 0.5f, juce::Font (30.0f), juce::Colours::red,
                          juce::Justification::centred, 80.0f);

    EXPECT_EQ (g.getCurrentFont(), before);
    // fillRect paints in the current colour, so a red pixel here would show that a call left its
    // colour set.
    g.fillRect (0, 0, 1, 1);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), juce::Colours::blue.getARGB());
}

TEST (SettingsDrawingKit, ThePillsHighlightStrengthIsClampedToTransparentAndOpaque)
{
    // A 200 x 100 pill in dark fill: the highlight runs at 18 % of the height.
    auto highlightPixel = [] (float strength)
    {
        // A 10-pixel margin around the 200 x 100 pill keeps its whole outline inside the image.
        juce::Image image (juce::Image::ARGB, 220, 120, true);
        juce::Graphics g (image);
        Kit::drawPill (g, { 10.0f, 10.0f, 200.0f, 100.0f }, 20.0f, juce::Colour (0xff000000), 2.0f, strength);
        // The centre column, at the pill's top (10) plus 18 % of its 100-pixel height.
        return image.getPixelAt (110, 10 + 18);
    };

    // Strength 1.5 is clamped to 1, giving a pure white line; -1 is clamped to 0, leaving only the
    // gradient under it.
    const auto opaque = highlightPixel (1.5f);
    EXPECT_EQ (opaque.getARGB(), 0xffffffffu);
    const auto none = highlightPixel (-1.0f);
    // Without the line the gradient shows: black stays black at the bottom,
    // and at the top it is lifted to 255 - 255 x 0.909 = 23.
    EXPECT_LT (none.getRed(), 30);
    const auto half = highlightPixel (0.5f);
    // At half strength, white at 50 % over the bare gradient gives roughly 255 / 2 + none / 2,
    // within 4 levels.
    EXPECT_NEAR (half.getRed(), 128 + none.getRed() / 2, 4);
}

TEST (SettingsDrawingKit, APressedTextButtonSitsLowerByThreePercentOfItsHeight)
{
    // The outline's top edge in the middle column, at rest and pressed.
    auto topEdge = [] (bool pressed)
    {
        juce::Image image (juce::Image::ARGB, 400, 300, true);
        juce::Graphics g (image);
        // An empty label leaves only the outline, so the scan finds its edge and no text.
        Kit::drawTextButton (g, { 50, 50, 300, 200 }, {}, false, false, pressed, Kit::makeFont (nullptr));
        // Scans the middle column from the top for the first pixel whose alpha is above 200; -1
        // means none was found.
        for (int y = 0; y < 300; ++y)
            if (image.getPixelAt (200, y).getAlpha() > 200)
                return y;
        return -1;
    };
    // Three percent of the 200-pixel height is 6 pixels.
    EXPECT_EQ (topEdge (true) - topEdge (false), 6);
}

TEST (ClickRegions, TheNewestRegionWithAnActionThatHoldsThePointWins)
{
    std::vector<int> fired;
    // Listed oldest first. The search favours the newest region that has an action, so the inert
    // copy of region 1 is passed over.
    std::vector<ClickRegion> regions {
        { { 0, 0, 100, 100 }, [&] { fired.push_back (0); } },
        { { 10, 10, 20, 20 }, [&] { fired.push_back (1); } },
        { { 10, 10, 20, 20 }, {} }, // newer but inert: never wins
        { { 50, 50, 10, 10 }, [&] { fired.push_back (3); } },
    };

    struct Case
    {
        juce::Point<int> at;
        int expected; // -1: none
    };
    // Rectangles hold their top-left edge but not their right or bottom: (10, 10) falls in region
    // 1, (30, 30) falls through to region 0, (60, 60) leaves region 3 for region 0, and (100, 50)
    // lies outside everything.
    const Case cases[] { { { 15, 15 }, 1 },   { { 10, 10 }, 1 }, { { 30, 30 }, 0 },
                         { { 29, 29 }, 1 },   { { 59, 59 }, 3 }, { { 60, 60 }, 0 },
                         { { 100, 50 }, -1 }, { { -1, 5 }, -1 }, { ClickRegion::nonePoint(), -1 } };
    for (const auto& c : cases)
    {
        fired.clear();
        // findAction yields a callable that tests false when no region holds the point, so the if
        // runs only on a match.
        if (auto action = ClickRegion::findAction (regions, c.at))
            action();
        EXPECT_EQ (fired, c.expected < 0 ? std::vector<int>() : std::vector<int> { c.expected })
            << c.at.x << ", " << c.at.y;
    }

    // Both points must lie in the region.
    fired.clear();
    // Both (15, 15) and (55, 55) lie only in region 0, since region 1 lacks the second point and
    // region 3 the first, so region 0's action is found.
    EXPECT_FALSE (ClickRegion::findAction (regions, { 15, 15 }, { 55, 55 }) == nullptr);
    ClickRegion::findAction (regions, { 15, 15 }, { 55, 55 })();
    EXPECT_EQ (fired, std::vector<int> { 0 });
    // (150, 15) lies in no region, so no action is found even though the first point does.
    EXPECT_TRUE (ClickRegion::findAction (regions, { 15, 15 }, { 150, 15 }) == nullptr);
}

TEST (ClickRegions, TheActionFoundOutlivesTheListThatHeldIt)
{
    int count = 0;
    std::vector<ClickRegion> regions { { { 0, 0, 10, 10 }, [&count] { ++count; } } };
    // The action is taken before the list is cleared and called after, so it must stay callable
    // without the vector.
    auto action = ClickRegion::findAction (regions, { 5, 5 });
    regions.clear();
    action();
    EXPECT_EQ (count, 1);
}
