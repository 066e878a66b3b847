#pragma once

// One art layer: its image (possibly at a reduced resolution), where it sits
// on its design canvas, and the drawing operations that stretch a canvas over
// a destination rectangle.

#include "editor/ArtCatalogue.h"
#include "editor/ArtSource.h"

#include <juce_graphics/juce_graphics.h>

namespace Lanternmoth::Art
{
struct Sprite
{
    juce::Image image;                  // null when not loaded
    juce::Rectangle<float> bounds;      // the image's place on the canvas, design units
    juce::Rectangle<float> canvas;      // (0, 0, canvas width, canvas height)
    juce::Rectangle<int> contentBounds; // the visible part of the layer on the canvas

    bool isLoaded() const { return image.isValid(); }
};

Sprite makeSprite (const ArtSource& source, const SpriteSpec& spec);

// A layer of an image loaded elsewhere, placed by its table entry.
Sprite makeSpriteWithImage (juce::Image image, const SpriteSpec& spec);
Sprite makeSpriteAtScale (const ArtSource& source, const SpriteSpec& spec, float scale);

// Draws the layer as though its whole canvas were stretched over dest.
void drawSprite (juce::Graphics& g, const Sprite& sprite, juce::Rectangle<float> dest);

// The image transform drawSprite uses.
juce::AffineTransform spriteTransform (const Sprite& sprite, juce::Rectangle<float> dest);

// drawSprite's transform followed by an extra one (hover scaling).
void drawSpriteWithTransform (juce::Graphics& g, const Sprite& sprite, juce::Rectangle<float> dest,
                              const juce::AffineTransform& extra);

// The part of the sprite's image that shows `area` of the canvas; null when
// nothing of it is in the image.
juce::Image getSpriteSubImage (const Sprite& sprite, juce::Rectangle<int> area);

// Stretches that part into dest.
void drawAtlasSection (juce::Graphics& g, const Sprite& sprite, juce::Rectangle<int> area, juce::Rectangle<float> dest);
} // namespace Lanternmoth::Art
