/*
 * Tracks the one slider whose value is shown. A drag start or an EQ thumb grab records the slider
 * and parameter, and value changes refresh the text. step, called on a timer, fades alpha and
 * clears that record once the bubble is fully faded, after which draw paints nothing.
 */
#include "editor/live/ValueReadout.h"

#include "editor/MainLayout.h"
#include "editor/Palette.h"
#include "engine/ParameterIDs.h"

namespace Lanternmoth
{
namespace
{
namespace Layout = MainLayout;
namespace ID = ParameterIDs;

juce::Colour withAlphaByte (juce::uint32 argb, float alpha)
{
    // Alpha is clamped to 0..255 before the cast, so an alpha of 0.2 gives 51.
    const auto byte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    return juce::Colour (argb).withAlpha ((juce::uint8) byte);
}
} // namespace

void ValueReadout::knobDragStarted (juce::Slider& slider, double nowMs)
{
    knob = &slider;
    parameterId = slider.getName();
    dragging = true;
    visible = true;
    eqThumb = false;
    lastMs = nowMs;
    text = formatter (parameterId, (float) slider.getValue());
}

void ValueReadout::eqThumbGrabbed (bool isMax, double value, double nowMs)
{
    knob = nullptr;
    eqThumb = true;
    // The max thumb is the high cut (LPF frequency) and the min thumb is the low cut (HPF
    // frequency).
    parameterId = isMax ? ID::eqLpfFreq : ID::eqHpfFreq;
    dragging = visible = true;
    lastMs = nowMs;
    text = formatter (parameterId, (float) value);
}

void ValueReadout::sliderValueChanged (const juce::Slider& slider, const juce::Slider* eqRange)
{
    // Changes from other sliders, or changes after the fade-out, leave the text as it is.
    if (! visible)
        return;

    if (&slider == knob)
        text = formatter (parameterId, (float) slider.getValue());
    else if (eqThumb && &slider == eqRange)
        text = formatter (parameterId,
                          (float) (parameterId == ID::eqLpfFreq ? slider.getMaxValue() : slider.getMinValue()));
}

juce::Rectangle<int> ValueReadout::getBubble (const LayoutPixels& pixels) const
{
    if (eqThumb)
        return pixels.inEditor (Layout::eqPill.name);
    if (knob == nullptr)
        return {};

    const auto s = knob->getBounds();
    const int w = juce::roundToInt (220.0f * pixels.canvas.getScaleX());
    const int h = juce::roundToInt (70.0f * pixels.canvas.getScaleY());
    // The bubble is centred under the knob and sits 4 px below it. A knob at x 100 and width 60,
    // at scale 1, gives width 220 and left edge 100 + 30 - 110 = 20.
    return { s.getX() + s.getWidth() / 2 - w / 2, s.getY() + s.getHeight() + 4, w, h };
}

juce::Rectangle<int> ValueReadout::step (double nowMs, const LayoutPixels& pixels)
{
    if (! visible)
        return {};

    // Negative elapsed time is clamped to zero, so a clock that goes backwards leaves alpha
    // unchanged. A 16 ms tick raises alpha by 16/120 while dragging and lowers it by 16/250
    // afterwards.
    const double elapsed = juce::jmax (0.0, nowMs - lastMs);
    lastMs = nowMs;
    if (dragging)
        alpha = (float) juce::jmin (1.0, (double) alpha + elapsed / fadeInMs);
    else
        alpha = (float) juce::jmax (0.0, (double) alpha - elapsed / fadeOutMs);

    // Where the bubble is and where it drops to as it fades.
    const auto bubble = getBubble (pixels);
    // The area is padded 8 px above and below and 2 px at each side, which covers the bubble
    // dropping by up to 6 px as it fades. It is computed before the state is cleared, so the last
    // drawn position still gets repainted.
    const juce::Rectangle<int> area (bubble.getX() - 2, bubble.getY() - 8, juce::jmax (0, bubble.getWidth() + 4),
                                     juce::jmax (0, bubble.getHeight() + 16));
    if (! dragging && alpha <= 0.0f)
    {
        visible = false;
        eqThumb = false;
        knob = nullptr;
    }
    return area.getWidth() > 0 && area.getHeight() > 0 ? area : juce::Rectangle<int>();
}

void ValueReadout::draw (juce::Graphics& g, const LayoutPixels& pixels) const
{
    if (! visible)
        return;

    const float shown = juce::jlimit (0.0f, 1.0f, alpha);
    const float drop = (1.0f - shown) * 6.0f;
    const auto bubble = getBubble (pixels);
    if (bubble.getWidth() < 1 || bubble.getHeight() < 1)
        return;

    const auto area = bubble.toFloat().translated (0.0f, drop);
    const float h = (float) bubble.getHeight();
    g.setColour (withAlphaByte (Palette::readoutFace, shown));
    g.fillRoundedRectangle (area, h / 2.0f);
    g.setColour (withAlphaByte (Palette::readoutOutline, 0.6f * shown));
    g.drawRoundedRectangle (area, h / 2.0f, 1.2f);
    g.setColour (withAlphaByte (Palette::readoutText, shown));
    // The text is 0.42 of the bubble height, clamped to 12..24. A 70 px bubble gives 29.4, which
    // becomes 24.
    g.setFont (juce::Font (juce::jlimit (12.0f, 24.0f, 0.42f * h), juce::Font::bold));
    g.drawText (text, area, juce::Justification::centred, false);
}
} // namespace Lanternmoth
