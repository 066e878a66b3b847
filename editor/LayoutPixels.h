#pragma once

// The main layout's named rectangles in pixels for the canvas as it is now:
// in the picture's own coordinates, where painting draws, and in the editor's,
// where components sit and repaints are asked for (they differ only while a
// host holds the editor at a size that is not 3:4).

#include "editor/CanvasMapping.h"
#include "editor/LayoutStore.h"

namespace Lanternmoth
{
class LayoutPixels
{
public:
    LayoutPixels (const LayoutStore& layoutToUse, const CanvasMapping& canvasToUse) noexcept
        : layout (layoutToUse)
        , canvas (canvasToUse)
    {
    }

    juce::Rectangle<int> inPicture (const juce::String& name) const { return canvas.toPicture (layout.getRect (name)); }
    juce::Rectangle<int> inEditor (const juce::String& name) const { return canvas.toEditor (layout.getRect (name)); }
    juce::Rectangle<float> designRect (const juce::String& name) const { return layout.getRect (name); }

    const LayoutStore& layout;
    const CanvasMapping& canvas;
};

// Whether something drawn inside this area (with a pixel for smoothing)
// touches what is being repainted: the meters' small repaints then skip the
// rest of the live elements instead of clipping each one away.
inline bool touchesRepaint (const juce::Graphics& g, juce::Rectangle<float> area)
{
    return g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (1));
}
} // namespace Lanternmoth
