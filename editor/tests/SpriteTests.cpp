// Sprites: placement of a layer on its canvas, drawing at any resolution,
// atlas sections.
#include "editor/Sprite.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lanternmoth::Art;

Sprite spriteOf (const char* name, float scale = 1.0f)
{
    const auto* spec = findSpriteSpec (name);
    EXPECT_NE (spec, nullptr) << name;
    // A scale below 1 gives a reduced image that still maps onto the same canvas rectangle.
    return makeSpriteAtScale (makeArtSource (name), *spec, scale);
}

// Where the image's corners land under a transform.
juce::Rectangle<float> landing (const Sprite& sprite, const juce::AffineTransform& t)
{
    // Only the top-left and bottom-right corners are mapped. The result is a true rectangle only
    // for scale-and-translate transforms, which are the ones used here.
    float x0 = 0.0f, y0 = 0.0f, x1 = (float) sprite.image.getWidth(), y1 = (float) sprite.image.getHeight();
    t.transformPoint (x0, y0);
    t.transformPoint (x1, y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f);
}

juce::Image canvasImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}
} // namespace

TEST (Sprite, MakeSpriteTakesTheTableRectangles)
{
    const auto sprite = spriteOf ("pwrenamehover_png");
    ASSERT_TRUE (sprite.isLoaded());
    // The content rectangle sits 8 px inside the layer's left and top edges: 1431 − 1423 and 644 −
    // 636.
    EXPECT_EQ (sprite.bounds, juce::Rectangle<float> (1423.0f, 636.0f, 275.0f, 151.0f));
    EXPECT_EQ (sprite.canvas, juce::Rectangle<float> (0.0f, 0.0f, 1800.0f, 1355.0f));
    EXPECT_EQ (sprite.contentBounds, juce::Rectangle<int> (1431, 644, 259, 120));

    // The art source is missing, but the spec is still read, so bounds come from the VU entry even
    // though no image loads.
    const auto missing = makeSprite (makeArtSource ("not_here_png"), *findSpriteSpec ("VU_png"));
    EXPECT_FALSE (missing.isLoaded());
    EXPECT_EQ (missing.bounds, juce::Rectangle<float> (929.0f, 551.0f, 847.0f, 503.0f));
}

TEST (Sprite, WholeCanvasLayerDrawsExactlyIntoDest)
{
    const auto background = spriteOf ("background_jpg");
    ASSERT_TRUE (background.isLoaded());
    const juce::Rectangle<float> dest (10.0f, 20.0f, 900.0f, 1200.0f);
    // The background fills its whole canvas, so its transform maps the image exactly onto dest.
    expectNear (landing (background, spriteTransform (background, dest)), dest);
}

TEST (Sprite, LayerLandsAtItsBoundsOnItsOwnCanvas)
{
    // The start-up glow lives on a 1445 x 1088 canvas stretched over the panel.
    const auto startup = spriteOf ("pwstartuphover_png");
    ASSERT_TRUE (startup.isLoaded());
    const juce::Rectangle<float> panel (100.0f, 50.0f, 1530.0f, 1152.0f);
    // For example, sx ≈ 1.0588, so the glow's left edge lands at 100 + 917 × 1.0588 ≈ 1070.9.
    const float sx = 1530.0f / 1445.0f, sy = 1152.0f / 1088.0f;
    expectNear (landing (startup, spriteTransform (startup, panel)),
                { 100.0f + 917.0f * sx, 50.0f + 725.0f * sy, 228.0f * sx, 112.0f * sy });

    // A reduced-resolution image fills the same target.
    const auto half = spriteOf ("pwstartuphover_png", 0.5f);
    // The width is 114, half of 228. An equal landing shows that the transform makes up for the
    // smaller image.
    ASSERT_EQ (half.image.getWidth(), 114);
    expectNear (landing (half, spriteTransform (half, panel)), landing (startup, spriteTransform (startup, panel)));
}

TEST (Sprite, DrawingPaintsOnlyTheLayersTarget)
{
    const auto sprite = spriteOf ("closebutton_png");
    auto image = canvasImage (900, 678);
    {
        juce::Graphics g (image);
        // A dest of 900 × 677.5 is half the 1800 × 1355 canvas, so the disc's canvas columns
        // 1682–1759 become 841–879.5. (860, 38) lies inside that span and (830, 38) lies left of
        // it.
        drawSprite (g, sprite, { 0.0f, 0.0f, 900.0f, 677.5f });
    }
    // Canvas (1682..1759, 38..115) at half size: the cross's disc.
    EXPECT_EQ (image.getPixelAt (860, 38).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (400, 300).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (830, 38).getAlpha(), 0);

    // Unloaded sprites and empty clips draw nothing.
    auto untouched = canvasImage (50, 50);
    {
        juce::Graphics g (untouched);
        drawSprite (g, Sprite(), { 0.0f, 0.0f, 50.0f, 50.0f });
        // Once the clip is emptied, the background, which would otherwise cover every pixel,
        // paints nothing.
        g.reduceClipRegion (juce::Rectangle<int>());
        drawSpriteWithTransform (g, spriteOf ("background_jpg"), { 0.0f, 0.0f, 50.0f, 50.0f }, {});
    }
    EXPECT_EQ (untouched.getPixelAt (25, 25).getAlpha(), 0);
}

TEST (Sprite, ExtraTransformFollowsThePlacement)
{
    const auto sprite = spriteOf ("_75_png");
    const juce::Rectangle<float> card (0.0f, 0.0f, 1800.0f, 1355.0f);
    const auto centre = juce::Point<float> (370.0f, 576.0f);
    // The extra scale pivots on (370, 576) after placement. Both the width and the centre's
    // distance from the pivot grow by 1.05.
    const auto extra = juce::AffineTransform::scale (1.05f, 1.05f, centre.x, centre.y);
    const auto plain = landing (sprite, spriteTransform (sprite, card));
    const auto grown = landing (sprite, spriteTransform (sprite, card).followedBy (extra));
    EXPECT_NEAR (grown.getWidth(), plain.getWidth() * 1.05f, 0.01f);
    EXPECT_NEAR (grown.getCentreX() - centre.x, (plain.getCentreX() - centre.x) * 1.05f, 0.01f);
}

TEST (Sprite, SubImageShowsTheRequestedCanvasAreaClippedToTheImage)
{
    const auto card = spriteOf ("settings_bg_png");
    ASSERT_TRUE (card.isLoaded());

    const auto header = getSpriteSubImage (card, { 0, 0, 1800, 137 });
    EXPECT_EQ (header.getWidth(), 1800);
    EXPECT_EQ (header.getHeight(), 137);

    const auto partly = getSpriteSubImage (card, { 1700, 1300, 300, 300 });
    // The settings card's canvas is 1800 × 1355, so a 300 × 300 request at (1700, 1300) is cut to
    // 100 × 55.
    EXPECT_EQ (partly.getWidth(), 100);
    EXPECT_EQ (partly.getHeight(), 55);

    // Requests entirely off the canvas, with zero width, with negative height, or on an unloaded
    // sprite each give an invalid image.
    EXPECT_FALSE (getSpriteSubImage (card, { 1900, 0, 50, 50 }).isValid());
    EXPECT_FALSE (getSpriteSubImage (card, { 10, 10, 0, 50 }).isValid());
    EXPECT_FALSE (getSpriteSubImage (card, { 10, 10, 50, -1 }).isValid());
    EXPECT_FALSE (getSpriteSubImage (Sprite(), { 0, 0, 10, 10 }).isValid());

    // On a layer that does not start at the canvas origin, and at half size.
    const auto vu = spriteOf ("VU_png", 0.5f);
    // The VU layer starts at canvas (929, 551) and is drawn at half size. A canvas offset of (100,
    // 40) and size 200 × 100 map to image (50, 20) and 100 × 50.
    const auto section = getSpriteSubImage (vu, { 929 + 100, 551 + 40, 200, 100 });
    EXPECT_EQ (section.getWidth(), 100);
    EXPECT_EQ (section.getHeight(), 50);
    EXPECT_EQ (section.getPixelAt (0, 0), vu.image.getPixelAt (50, 20));
}

TEST (Sprite, AtlasSectionIsStretchedIntoDest)
{
    const auto atlas = spriteOf ("settings_bg_png");
    auto image = canvasImage (200, 100);
    {
        juce::Graphics g (image);
        drawAtlasSection (g, atlas, { 160, 300, 1480, 550 }, { 20.0f, 10.0f, 160.0f, 80.0f });
        // This section lies wholly outside the atlas and draws nothing. Otherwise it would cover
        // the whole image and paint the corner probes.
        drawAtlasSection (g, atlas, { 5000, 5000, 10, 10 }, { 0.0f, 0.0f, 200.0f, 100.0f });
    }
    // The first section fills 20–180 by 10–90, so its centre is opaque while (5, 5) and (190, 95)
    // stay outside it.
    EXPECT_EQ (image.getPixelAt (100, 50).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (190, 95).getAlpha(), 0);
}
