// A live element kept at the device's pixel size looks exactly like the
// element drawn directly, and follows its art, its place and the scale.

#include "editor/PrescaledLayer.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::PrescaledLayer;

juce::Image makeArt (juce::Colour colour)
{
    // The art is an odd size (61 × 47) with a soft-alpha gradient ellipse and an antialiased white
    // diagonal. Stretching it to other sizes therefore exposes resampling differences.
    juce::Image art (juce::Image::ARGB, 61, 47, true);
    juce::Graphics g (art);
    g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, juce::Colours::transparentBlack, 61.0f, 47.0f, false));
    g.fillEllipse (2.0f, 3.0f, 55.0f, 40.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (0.0f, 46.0f, 60.0f, 0.0f, 1.5f);
    return art;
}

// The result is the largest gap over all four channels, alpha included. b is read at a's
// coordinates, so both images must be at least a's size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                  p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}

juce::Image paintAt (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // The target is 300 × 200 logical pixels times the scale, so 1.5 gives 450 × 300. The opaque
    // fill makes the layer's alpha blend onto a known colour.
    juce::Image target (juce::Image::ARGB, juce::roundToInt (300 * scale), juce::roundToInt (200 * scale), true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xff406080));
    paint (g);
    return target;
}

TEST (PrescaledLayer, LooksLikeTheDirectDrawingAtEveryScale)
{
    const auto art = makeArt (juce::Colours::orange);
    for (const float scale : { 1.0f, 1.5f, 2.0f })
        for (const auto area : { juce::Rectangle<float> (20.0f, 30.0f, 193.0f, 99.0f),
                                 juce::Rectangle<float> (7.0f, 11.0f, 40.0f, 31.0f) })
        {
            SCOPED_TRACE (juce::String (scale) + " " + area.toString());
            auto draw = [&art, area] (juce::Graphics& g)
            { g.drawImage (art, area, juce::RectanglePlacement::stretchToFit); };
            PrescaledLayer layer;
            const auto direct = paintAt (scale, draw);
            // The first call renders into the layer and the second reuses it. Both must match
            // direct drawing within one level.
            const auto first = paintAt (scale,
                                        [&] (juce::Graphics& g) { layer.draw (g, area, art.getPixelData(), draw); });
            const auto second = paintAt (scale,
                                         [&] (juce::Graphics& g) { layer.draw (g, area, art.getPixelData(), draw); });
            EXPECT_LE (largestDifference (direct, first), 1);
            EXPECT_LE (largestDifference (direct, second), 1);
        }
}

// Renders are counted at each step: a repeat paint gives 1, new pixel data gives 2, a 5 px move
// gives 3, scale 2 gives 4, and reset followed by the same paint gives 5.
TEST (PrescaledLayer, RendersAgainOnlyWhenTheArtThePlaceOrTheScaleChanges)
{
    const auto orange = makeArt (juce::Colours::orange), blue = makeArt (juce::Colours::blue);
    int renders = 0;
    const juce::Image* shown = &orange;
    juce::Rectangle<float> area (10.0f, 10.0f, 120.0f, 80.0f);
    auto draw = [&] (juce::Graphics& g)
    {
        ++renders;
        g.drawImage (*shown, area, juce::RectanglePlacement::stretchToFit);
    };

    PrescaledLayer layer;
    auto paint = [&] (float scale)
    { return paintAt (scale, [&] (juce::Graphics& g) { layer.draw (g, area, shown->getPixelData(), draw); }); };
    paint (1.0f);
    paint (1.0f);
    EXPECT_EQ (renders, 1);

    shown = &blue;
    const auto withBlue = paint (1.0f);
    EXPECT_EQ (renders, 2);
    EXPECT_LE (
        largestDifference (withBlue, paintAt (1.0f, [&] (juce::Graphics& g)
                                              { g.drawImage (blue, area, juce::RectanglePlacement::stretchToFit); })),
        1);

    area = area.translated (5.0f, 0.0f);
    paint (1.0f);
    EXPECT_EQ (renders, 3);
    paint (2.0f);
    EXPECT_EQ (renders, 4);
    layer.reset();
    paint (2.0f);
    EXPECT_EQ (renders, 5);
}
} // namespace
