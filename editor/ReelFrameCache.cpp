/*
 * Holds one device-sized image per animation frame, all at one logical area and scale; a change of
 * either clears every frame. draw renders a frame from its decoded source on first use and keeps
 * it only if all frames at that size fit the budget.
 */
#include "editor/ReelFrameCache.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
// A non-finite or non-positive scale counts as 1, in draw and in has alike, so both compare the
// same value.
float scaleOf (float physical) noexcept { return std::isfinite (physical) && physical > 0.0f ? physical : 1.0f; }
} // namespace

// A negative frame count gives no slots, and every draw then returns at once.
ReelFrameCache::ReelFrameCache (int numFrames, juce::int64 byteBudget)
    : frames ((size_t) juce::jmax (0, numFrames))
    , budget (byteBudget)
{
}

bool ReelFrameCache::has (int frame) const noexcept
{
    return frame >= 0 && frame < (int) frames.size() && frames[(size_t) frame].isValid();
}

bool ReelFrameCache::has (int frame, juce::Rectangle<float> area, float physicalScale) const noexcept
{
    return has (frame) && area == logicalArea && scaleOf (physicalScale) == scale;
}

void ReelFrameCache::clear()
{
    for (auto& image : frames)
        image = {};
}

juce::int64 ReelFrameCache::heldBytes() const noexcept
{
    juce::int64 bytes = 0;
    for (const auto& image : frames)
        if (image.isValid())
            bytes += (juce::int64) image.getWidth() * image.getHeight() * 4;
    return bytes;
}

void ReelFrameCache::draw (juce::Graphics& g, juce::Rectangle<float> area, int frame, const juce::Image& source)
{
    if (area.isEmpty() || frame < 0 || frame >= (int) frames.size())
        return;

    const float s = scaleOf (g.getInternalContext().getPhysicalPixelScaleFactor());
    // Frames rendered for another size or scale are useless, so all are dropped before the new
    // size is recorded.
    if (s != scale || area != logicalArea)
    {
        clear();
        scale = s;
        logicalArea = area;
        deviceArea = (area * s).getSmallestIntegerContainer();
    }

    auto& held = frames[(size_t) frame];
    if (! held.isValid())
    {
        if (! source.isValid())
            return;

        // The frame as a plain stretch to the area would draw it, rendered
        // once at the device's pixels.
        juce::Image rendered (juce::Image::ARGB, juce::jmax (1, deviceArea.getWidth()),
                              juce::jmax (1, deviceArea.getHeight()), true);
        {
            juce::Graphics target (rendered);
            target.addTransform (
                juce::AffineTransform::scale (s).translated ((float) -deviceArea.getX(), (float) -deviceArea.getY()));
            target.drawImage (source, area, juce::RectanglePlacement::stretchToFit);
        }

        const auto frameBytes = (juce::int64) rendered.getWidth() * rendered.getHeight() * 4;
        // The test assumes every frame at this size: 300 x 300 device pixels is 360,000 bytes,
        // times 61 frames 21,960,000, above the 16 MiB default, so nothing is kept.
        if (frameBytes * (juce::int64) frames.size() <= budget)
            held = rendered;
        else
        {
            // Over budget, the rendering is drawn once and discarded; the next paint renders it
            // again.
            g.drawImageTransformed (
                rendered, juce::AffineTransform::translation ((float) deviceArea.getX(), (float) deviceArea.getY())
                              .scaled (1.0f / s));
            return;
        }
    }

    g.drawImageTransformed (
        held,
        juce::AffineTransform::translation ((float) deviceArea.getX(), (float) deviceArea.getY()).scaled (1.0f / s));
}
} // namespace Lanternmoth
