#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Lanternmoth
{
// The two EQ cutoffs on one track. It draws nothing (the editor paints the
// fill and the handles) and handles the mouse itself: the nearer thumb is
// grabbed (the minimum on a tie), thumbs never cross, and the grab area
// reaches past both ends of the track by the insets.
//
// The pointer is mapped through the slider's normalisable range, which the
// editor sets to the parameter's own range, and painting maps the thumbs
// through that same range: a dropped thumb is drawn under the pointer.
// Thumb moves notify synchronously, so every value of a drag, the last one
// included, lands while the gesture is open.
class EqRangeSlider : public juce::Slider
{
public:
    EqRangeSlider();

    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Pixels of grab area outside the track on each side.
    void setInsets (int left, int right) noexcept;
    int getInsetLeft() const noexcept { return insetLeft; }
    int getInsetRight() const noexcept { return insetRight; }

    // The value under an x position in the component (the skew of the range
    // applies; clamped to the track).
    double valueAtX (float x) const;

    // The x position in the component of a value (the inverse of valueAtX).
    float xForValue (double value) const;

    bool isDraggingMax() const noexcept { return draggingMax; }

    // Called with (isMax, true) when a thumb is grabbed and (isMax, false)
    // when it is let go.
    std::function<void (bool isMax, bool isDown)> onThumbDrag;

private:
    void moveGrabbedThumb (double value);

    int insetLeft = 0, insetRight = 0;
    bool draggingMax = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqRangeSlider)
};
} // namespace Lanternmoth
