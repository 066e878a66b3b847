#pragma once

// The value read-out: the bubble under a knob being dragged (or over the EQ
// while one of its thumbs is held) with the value in words, fading in while
// the drag lasts and out after it ends.

#include "editor/LayoutPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Lanternmoth
{
class ValueReadout
{
public:
    // A parameter's plain value in words.
    using Formatter = std::function<juce::String (const juce::String& parameterId, float value)>;

    static constexpr double fadeInMs = 120.0, fadeOutMs = 250.0;

    explicit ValueReadout (Formatter formatterToUse) : formatter (std::move (formatterToUse)) {}

    // A knob's drag began: its name is its parameter's ID.
    void knobDragStarted (juce::Slider& knob, double nowMs);
    // An EQ thumb was grabbed: the high cut's thumb (isMax) or the low cut's.
    void eqThumbGrabbed (bool isMax, double value, double nowMs);
    // A slider's value changed: the text follows the knob or thumb shown.
    void sliderValueChanged (const juce::Slider& slider, const juce::Slider* eqRange);
    void dragEnded() noexcept { dragging = false; }

    // One tick of the fade; the area to repaint, empty when there is none.
    juce::Rectangle<int> step (double nowMs, const LayoutPixels& pixels);

    // Over the children, in the editor's coordinates.
    void draw (juce::Graphics& g, const LayoutPixels& pixels) const;

    bool isVisible() const noexcept { return visible; }
    const juce::String& getText() const noexcept { return text; }
    float getAlpha() const noexcept { return alpha; }

private:
    juce::Rectangle<int> getBubble (const LayoutPixels& pixels) const;

    Formatter formatter;
    const juce::Slider* knob = nullptr; // the knob shown; null for an EQ thumb
    juce::String parameterId, text;
    float alpha = 0.0f;
    bool dragging = false, visible = false, eqThumb = false;
    double lastMs = 0.0;
};
} // namespace Lanternmoth
