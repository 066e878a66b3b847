#pragma once

// One live element of the editor kept as an image at the device's pixel
// size: what a drawing function draws into an area is rendered once, and
// later paints copy those pixels instead of resampling the art again. It is
// rendered anew only when its key (the art it shows), its area or the
// display scale changes.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Lanternmoth
{
class PrescaledLayer
{
public:
    // Draws into g what `render` draws (in g's logical coordinates) inside
    // `area`; `key` names what is drawn (for example the pixel data of the
    // art image), so that a change of art renders again.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, const void* key,
               const std::function<void (juce::Graphics&)>& render);

    void reset() noexcept;

    bool isCached() const noexcept { return image.isValid(); }

private:
    juce::Image image;
    juce::Rectangle<int> deviceArea;
    juce::Rectangle<float> logicalArea;
    float scale = 0.0f;
    const void* cachedKey = nullptr;
};
} // namespace Lanternmoth
