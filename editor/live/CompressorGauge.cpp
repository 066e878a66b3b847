/*
 * Keeps the gain reduction the gauge shows, moving it each tick by Ballistics::stepToward, and
 * draws it as a bar filling the gauge from the left in proportion to 0 .. -20 dB.
 */
#include "editor/live/CompressorGauge.h"

#include "editor/MainLayout.h"
#include "editor/live/Ballistics.h"
#include "editor/Palette.h"

namespace Lanternmoth
{
namespace Layout = MainLayout;

bool CompressorGauge::step (bool working, float reductionDb) noexcept
{
    if (! working)
    {
        if (db == 0.0f)
            return false;
        db = 0.0f;
        return true;
    }

    // A db above the target is a move toward more reduction, so it takes the quick attack share,
    // else the slow release share.
    return Ballistics::stepToward (db, reductionDb, db > reductionDb ? attackCoefficient : releaseCoefficient,
                                   deadBandDb);
}

juce::Rectangle<int> CompressorGauge::getRepaintArea (const LayoutPixels& pixels,
                                                      juce::Rectangle<int> editorBounds) const
{
    return pixels.inEditor (Layout::compGauge.name).expanded (1).getIntersection (editorBounds);
}

void CompressorGauge::draw (juce::Graphics& g, const LayoutPixels& pixels, bool compressorShown) const
{
    if (! compressorShown)
        return;

    const float shown = juce::jlimit (-fullScaleDb, 0.0f, db);
    // Example: db -5 gives t 0.25, a bar a quarter of the gauge wide.
    const float t = juce::jlimit (0.0f, 1.0f, -shown / fullScaleDb);
    if (! (t > 0.001f))
        return;

    const auto gauge = pixels.inPicture (Layout::compGauge.name).toFloat();
    if (gauge.getWidth() > 0.5f && gauge.getHeight() > 0.5f && touchesRepaint (g, gauge))
    {
        g.setColour (juce::Colour (Palette::compGauge));
        g.fillRect (gauge.withWidth (gauge.getWidth() * t));
    }
}
} // namespace Lanternmoth
