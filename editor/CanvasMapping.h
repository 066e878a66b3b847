#pragma once

// Where the main window's 1800 x 2400 design canvas lies in the editor, and
// the one rule that maps design units to pixels. The canvas is one 3:4
// picture: the whole editor when the editor is at 3:4, else (a host may set
// any size without asking the view first) the largest 3:4 picture inside it,
// centred, so the art is never stretched on one axis only.

#include <juce_graphics/juce_graphics.h>

namespace Lanternmoth
{
class CanvasMapping
{
public:
    CanvasMapping() = default;
    explicit CanvasMapping (juce::Rectangle<int> editorBounds) noexcept;

    // The picture in the editor's coordinates.
    juce::Rectangle<int> getPicture() const noexcept { return picture; }
    // The picture at the origin: what the painting code draws into.
    juce::Rectangle<int> getLocalPicture() const noexcept { return picture.withZeroOrigin(); }
    int getWidth() const noexcept { return picture.getWidth(); }
    int getHeight() const noexcept { return picture.getHeight(); }
    bool fillsEditor() const noexcept { return fills; }

    // Picture pixels per design unit.
    float getScaleX() const noexcept { return scaleX; }
    float getScaleY() const noexcept { return scaleY; }

    // A design rectangle in picture pixels, each value rounded on its own.
    juce::Rectangle<int> toPicture (juce::Rectangle<float> design) const noexcept;

    // The same in the editor's coordinates.
    juce::Rectangle<int> toEditor (juce::Rectangle<float> design) const noexcept;
    juce::Rectangle<int> pictureToEditor (juce::Rectangle<int> pictureArea) const noexcept
    {
        return pictureArea + picture.getPosition();
    }

    // The picture inside these bounds: the bounds themselves when they are at
    // 3:4 (to within a pixel of rounding), else the largest 3:4 rectangle
    // inside them, centred.
    static juce::Rectangle<int> pictureIn (juce::Rectangle<int> bounds) noexcept;

    static constexpr float canvasWidth = 1800.0f, canvasHeight = 2400.0f;

private:
    juce::Rectangle<int> picture;
    bool fills = true;
    float scaleX = 0.0f, scaleY = 0.0f;
};
} // namespace Lanternmoth
