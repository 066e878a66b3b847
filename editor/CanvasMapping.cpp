/*
 * Builds the mapping once from the editor bounds: the constructor finds the 3:4 picture and
 * derives each axis's pixels per design unit from it. toEditor rounds through toPicture first and
 * then adds the picture's offset.
 */
#include "editor/CanvasMapping.h"

#include "editor/GuiPrefs.h"

namespace Lanternmoth
{
// Members are initialised in declaration order, picture first, and fills and both scales depend on
// it.
CanvasMapping::CanvasMapping (juce::Rectangle<int> editorBounds) noexcept
    : picture (pictureIn (editorBounds))
    , fills (picture == editorBounds)
    , scaleX ((float) picture.getWidth() / canvasWidth)
    , scaleY ((float) picture.getHeight() / canvasHeight)
{
}

juce::Rectangle<int> CanvasMapping::toPicture (juce::Rectangle<float> r) const noexcept
{
    return { juce::roundToInt (r.getX() * scaleX), juce::roundToInt (r.getY() * scaleY),
             juce::roundToInt (r.getWidth() * scaleX), juce::roundToInt (r.getHeight() * scaleY) };
}

juce::Rectangle<int> CanvasMapping::toEditor (juce::Rectangle<float> design) const noexcept
{
    return pictureToEditor (toPicture (design));
}

juce::Rectangle<int> CanvasMapping::pictureIn (juce::Rectangle<int> bounds) noexcept
{
    const int w = bounds.getWidth(), h = bounds.getHeight();
    // Empty or negative bounds come back unchanged, so the scales become 0 or negative.
    if (w <= 0 || h <= 0 || GuiPrefs::isThreeToFour (w, h))
        return bounds;

    const auto size = GuiPrefs::largestThreeToFourInside (w, h);
    // The leftover is split by integer division, so an odd leftover of 5 puts 2 pixels before the
    // picture and 3 after it.
    return { bounds.getX() + (w - size.x) / 2, bounds.getY() + (h - size.y) / 2, size.x, size.y };
}
} // namespace Lanternmoth
