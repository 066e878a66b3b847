/*
 * Builds sprites from art sources or given images, placed by a SpriteSpec, and maps the design
 * canvas onto destinations. spriteTransform stretches the canvas over dest and the image over the
 * layer's place on it, so an image at reduced resolution lands where the full one would.
 * getSpriteSubImage turns a canvas area into image pixels, which drawAtlasSection then stretches
 * into a destination.
 */
#include "editor/Sprite.h"

namespace Lanternmoth::Art
{
namespace
{
Sprite placed (juce::Image image, const SpriteSpec& spec)
{
    Sprite sprite;
    sprite.image = std::move (image);
    sprite.bounds = { spec.x, spec.y, spec.w, spec.h };
    sprite.canvas = { 0.0f, 0.0f, spec.canvasWidth, spec.canvasHeight };
    sprite.contentBounds = { spec.contentX, spec.contentY, spec.contentW, spec.contentH };
    return sprite;
}

// Where the layer lands when its canvas is stretched over dest.
juce::Rectangle<float> layerTarget (const Sprite& sprite, juce::Rectangle<float> dest)
{
    // A layer that covers its whole canvas lands on dest itself, with no division.
    if (sprite.bounds == sprite.canvas)
        return dest;

    // A 1800-wide canvas over a 900-wide dest gives sx = 0.5, so a layer at x = 100 lands 50 from
    // dest's left.
    const float sx = dest.getWidth() / sprite.canvas.getWidth();
    const float sy = dest.getHeight() / sprite.canvas.getHeight();
    return { dest.getX() + sprite.bounds.getX() * sx, dest.getY() + sprite.bounds.getY() * sy,
             sprite.bounds.getWidth() * sx, sprite.bounds.getHeight() * sy };
}
} // namespace

Sprite makeSprite (const ArtSource& source, const SpriteSpec& spec) { return placed (loadArtImage (source), spec); }

Sprite makeSpriteWithImage (juce::Image image, const SpriteSpec& spec) { return placed (std::move (image), spec); }

Sprite makeSpriteAtScale (const ArtSource& source, const SpriteSpec& spec, float scale)
{
    return placed (loadArtImageScaled (source, scale), spec);
}

juce::AffineTransform spriteTransform (const Sprite& sprite, juce::Rectangle<float> dest)
{
    const auto target = layerTarget (sprite, dest);
    // A width or height of 0 or 1 counts as 1, so the scale never divides by zero.
    const float w = sprite.image.getWidth() < 2 ? 1.0f : (float) sprite.image.getWidth();
    const float h = sprite.image.getHeight() < 2 ? 1.0f : (float) sprite.image.getHeight();
    // Maps the image's pixels, whatever its resolution, onto the layer's target rectangle.
    return juce::AffineTransform::scale (target.getWidth() / w, target.getHeight() / h)
        .translated (target.getX(), target.getY());
}

void drawSprite (juce::Graphics& g, const Sprite& sprite, juce::Rectangle<float> dest)
{
    drawSpriteWithTransform (g, sprite, dest, {});
}

void drawSpriteWithTransform (juce::Graphics& g, const Sprite& sprite, juce::Rectangle<float> dest,
                              const juce::AffineTransform& extra)
{
    // An unloaded sprite or an empty clip draws nothing.
    if (! sprite.isLoaded() || g.getClipBounds().isEmpty())
        return;

    g.drawImageTransformed (sprite.image, spriteTransform (sprite, dest).followedBy (extra));
}

juce::Image getSpriteSubImage (const Sprite& sprite, juce::Rectangle<int> area)
{
    if (! sprite.isLoaded() || area.getWidth() <= 0 || area.getHeight() <= 0 || sprite.bounds.getWidth() <= 0.0f
        || sprite.bounds.getHeight() <= 0.0f)
        return {};

    // Image pixels per design unit: an image 900 wide for bounds 1800 wide gives kx = 0.5, so
    // canvas x = 160 with bounds at 0 becomes pixel 80.
    const float kx = (float) sprite.image.getWidth() / sprite.bounds.getWidth();
    const float ky = (float) sprite.image.getHeight() / sprite.bounds.getHeight();
    const juce::Rectangle<int> section (juce::roundToInt (((float) area.getX() - sprite.bounds.getX()) * kx),
                                        juce::roundToInt (((float) area.getY() - sprite.bounds.getY()) * ky),
                                        juce::roundToInt ((float) area.getWidth() * kx),
                                        juce::roundToInt ((float) area.getHeight() * ky));
    // Only the part of the area inside the image is returned; an area wholly outside gives a null
    // image.
    const auto clipped = section.getIntersection (sprite.image.getBounds());
    if (clipped.isEmpty())
        return {};

    return sprite.image.getClippedImage (clipped);
}

void drawAtlasSection (juce::Graphics& g, const Sprite& sprite, juce::Rectangle<int> area, juce::Rectangle<float> dest)
{
    const auto section = getSpriteSubImage (sprite, area);
    if (! section.isValid() || g.getClipBounds().isEmpty())
        return;

    // Stretches to dest ignoring aspect ratio.
    g.drawImage (section, dest, juce::RectanglePlacement::stretchToFit);
}
} // namespace Lanternmoth::Art
