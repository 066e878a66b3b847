/*
 * Keeps one rendering of a drawing function in an image at device pixels and copies it on later
 * paints. The image is rendered anew when the key, the logical area or the physical scale differs
 * from the values it was made with; reset forces that on the next draw.
 */
#include "editor/PrescaledLayer.h"

#include <cmath>

namespace Lanternmoth
{
void PrescaledLayer::draw (juce::Graphics& g, juce::Rectangle<float> area, const void* key,
                           const std::function<void (juce::Graphics&)>& render)
{
    // With an empty area or no render function nothing is drawn and the cache stays as it is.
    if (area.isEmpty() || ! render)
        return;

    const auto transform = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A non-finite or non-positive scale factor falls back to 1.
    const float s = std::isfinite (transform) && transform > 0.0f ? transform : 1.0f;
    // For area (10.5, 0, 20, 10) at s = 2 the device rectangle is (21, 0, 40, 20).
    const auto device = (area * s).getSmallestIntegerContainer();

    if (! image.isValid() || key != cachedKey || s != scale || area != logicalArea)
    {
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()),
                             true);
        juce::Graphics target (image);
        // Scaling then shifting by the device rectangle's corner puts that corner at the image's
        // origin.
        target.addTransform (
            juce::AffineTransform::scale (s).translated ((float) -device.getX(), (float) -device.getY()));
        render (target);
        deviceArea = device;
        logicalArea = area;
        scale = s;
        cachedKey = key;
    }

    // Device pixels onto device pixels: the renderer copies them.
    g.drawImageTransformed (image,
                            juce::AffineTransform::translation ((float) deviceArea.getX(), (float) deviceArea.getY())
                                .scaled (1.0f / scale));
}

void PrescaledLayer::reset() noexcept
{
    image = {};
    cachedKey = nullptr;
    scale = 0.0f;
}
} // namespace Lanternmoth
