/*
 * Moves and draws the output VU needle. step eases the level toward each peak. Each drawing call
 * rebuilds the geometry from three layout marks and maps the level in decibels onto the angle
 * between the rest and peak marks. It then paints a tapered needle and a peak light that fades in
 * above a threshold.
 */
#include "editor/live/VuMeter.h"

#include "editor/MainLayout.h"
#include "editor/live/Ballistics.h"
#include "editor/Palette.h"

#include <cmath>

namespace Lanternmoth
{
namespace Layout = MainLayout;

bool VuMeter::step (float peak) noexcept
{
    // The faster rise coefficient is used while the peak is above the level, and the slower fall
    // coefficient otherwise.
    return Ballistics::stepToward (level, peak, peak > level ? riseCoefficient : fallCoefficient, deadBand);
}

VuMeter::Geometry VuMeter::geometryFor (const LayoutPixels& pixels)
{
    Geometry vu;
    vu.pivot = pixels.inPicture (Layout::vuPivot.name).toFloat().getCentre();
    vu.rest = pixels.inPicture (Layout::vuRest.name).toFloat().getCentre();
    vu.peak = pixels.inPicture (Layout::vuPeak.name).toFloat().getCentre();
    // Angles are measured from straight up, positive to the right, because screen y grows
    // downward. A mark directly right of the pivot gives pi/2.
    vu.restAngle = std::atan2 (vu.rest.x - vu.pivot.x, vu.pivot.y - vu.rest.y);
    vu.peakAngle = std::atan2 (vu.peak.x - vu.pivot.x, vu.pivot.y - vu.peak.y);
    vu.length = (vu.pivot.getDistanceFrom (vu.peak) + vu.pivot.getDistanceFrom (vu.rest)) / 2.0f;
    return vu;
}

juce::Rectangle<int> VuMeter::getRepaintArea (const LayoutPixels& pixels, juce::Rectangle<int> editorBounds) const
{
    const auto vu = geometryFor (pixels);
    const float sx = pixels.canvas.getScaleX();
    const float length = vu.length;
    const float gap = juce::jmax (8.0f * sx, 4.0f);
    // This is a half disc of radius length above the pivot, padded on every side by 8 px times the
    // scale, and never less than 4 px.
    const juce::Rectangle<float> needle (vu.pivot.x - length - gap, vu.pivot.y - length - gap,
                                         juce::jmax (0.0f, 2.0f * length + 2.0f * gap),
                                         juce::jmax (0.0f, length + 2.0f * gap));
    const auto light = pixels.inPicture (Layout::vuPeakLight.name).expanded (2).toFloat();

    juce::Rectangle<float> area;
    // Whichever rectangle is empty is left out, and the area is the other one alone.
    if (light.isEmpty())
        area = needle;
    else if (needle.isEmpty())
        area = light;
    else
        area = needle.getUnion (light);
    return pixels.canvas.pictureToEditor (area.getSmallestIntegerContainer()).getIntersection (editorBounds);
}

void VuMeter::drawNeedle (juce::Graphics& g, const LayoutPixels& pixels) const
{
    const auto vu = geometryFor (pixels);
    const float sx = pixels.canvas.getScaleX();
    const auto sweep = juce::Rectangle<float> (vu.pivot.x - vu.length, vu.pivot.y - vu.length, 2.0f * vu.length,
                                               vu.length)
                           .expanded (juce::jmax (3.5f * sx, 2.0f));
    if (! touchesRepaint (g, sweep))
        return;
    // The level is floored so log10 never sees zero. t maps -20 dB to 0 and +3 dB to 1: level 0.1
    // rests at the rest mark, and level 1.0 (0 dB) gives 20/23, about 0.87.
    const float shown = juce::jmax (level, 0.000001f);
    const float db = juce::jmax (20.0f * std::log10 (shown), -100.0f);
    const float t = juce::jlimit (0.0f, 1.0f, (db - floorDb) / spanDb);
    const float angle = vu.restAngle + (vu.peakAngle - vu.restAngle) * t;
    const juce::Point<float> tip (vu.pivot.x + std::sin (angle) * vu.length, vu.pivot.y - std::cos (angle) * vu.length);

    const float baseHalf = juce::jmax (3.5f * sx, 2.0f);
    const float tipHalf = juce::jmax (sx, 0.6f);
    const auto along = tip - vu.pivot;
    const float distance = along.getDistanceFromOrigin();
    // This is a unit normal used to widen the needle from tip to base. A zero-length needle falls
    // back to (1, 0).
    const juce::Point<float> normal = distance > 0.0f ? juce::Point<float> (-along.y, along.x) / distance
                                                      : juce::Point<float> (1.0f, 0.0f);

    juce::Path needle;
    needle.startNewSubPath (vu.pivot + normal * baseHalf);
    needle.lineTo (tip + normal * tipHalf);
    needle.lineTo (tip - normal * tipHalf);
    needle.lineTo (vu.pivot - normal * baseHalf);
    needle.closeSubPath();

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, 0, pixels.canvas.getWidth(), juce::roundToInt (vu.pivot.y - 4.0f * sx));
    g.setColour (juce::Colour (Palette::vuNeedle));
    g.fillPath (needle);
}

void VuMeter::drawPeakLight (juce::Graphics& g, const LayoutPixels& pixels, const juce::Image& light) const
{
    // The light draws only above 0.9, and a NaN level fails the comparison.
    if (! light.isValid() || ! (level > peakLightLevel))
        return;

    const auto area = pixels.inPicture (Layout::vuPeakLight.name).toFloat();
    if (! touchesRepaint (g, area))
        return;
    // Opacity ramps over 0.2: a level of 1.0 draws at half opacity, and 1.1 or above draws at
    // full.
    const float alpha = juce::jlimit (0.0f, 1.0f, (level - peakLightLevel) / peakLightRamp);
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (alpha);
    g.drawImage (light, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace Lanternmoth
