#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Lanternmoth
{
// The two EQ cutoffs on one track. It draws nothing (the editor paints the
// fill and the handles) and handles the mouse itself. A press on a thumb's
// handle (on any pixel the width it is drawn at covers) grabs that thumb
// without moving it, and a drag moves it by the pointer's movement since the
// press: a handle can be taken anywhere on it without its value jumping. A
// press on the track off both handles moves the thumb nearer on the track as
// drawn (the minimum on a tie; when the thumbs lie on top of each other, the
// one on the pointer's side) to the pressed value, and a drag then follows
// the pointer. Thumbs on top of each other pressed on their handles come
// apart the way the drag goes. Thumbs never cross, and the grab area reaches
// past both ends of the track by the insets.
//
// The pointer is mapped through the slider's normalisable range, which the
// editor sets to the parameter's own range without its step (a 0.01 Hz step
// would draw a drop near 20 Hz up to about 20 pixels from the pointer), and
// painting maps the thumbs through that same range (xForValue): a dragged
// thumb is drawn as far from where it was as the pointer has moved.
// Thumb moves notify synchronously and the gesture opens before the first
// move, so every value of a drag, the first and the last included, lands
// while the gesture is open.
//
// Crossed cutoffs (the low cut above the high cut) show as the sorted pair,
// the one the filters can reach, so the right thumb then shows the low cut; a
// grab moves the cutoff its thumb shows, never the other one.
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

    // The widths the handles of the minimum and the maximum thumb are drawn
    // at, in pixels, each centred on its thumb.
    void setHandleWidths (float minimumThumb, float maximumThumb) noexcept;

    // The value under an x position in the component (the skew of the range
    // applies; clamped to the track).
    double valueAtX (float x) const;

    // The x position in the component of a value (the inverse of valueAtX).
    float xForValue (double value) const;

    bool isDraggingMax() const noexcept { return draggingMax; }

    // Shows the two cutoffs, sorted, both thumbs set at once. Thumbs within
    // `tolerance` of what they would show are left alone, so a sync from the
    // parameters settles; returns whether a thumb moved.
    bool showCutoffs (double lowCut, double highCut, double tolerance);

    // Whether the grabbed thumb shows the low cut: fixed from the press to
    // the release.
    bool isDraggingLowCut() const noexcept { return draggingLowCut; }

    // Called with (isMax, true) when a thumb is grabbed, before it moves, and
    // with (isMax, false) when it is let go, after its last move. Stacked
    // thumbs grabbed together: the one on the pointer's side is grabbed at
    // the press, and let go for the other if the drag heads the other way.
    std::function<void (bool isMax, bool isDown)> onThumbDrag;

private:
    int trackLength() const noexcept;
    void moveGrabbedThumb (double value);
    void takeThumbDraggedTowards (bool right);

    bool isOnHandle (float x, bool maximumThumb) const;

    int insetLeft = 0, insetRight = 0;
    float minimumHandleWidth = 0.0f, maximumHandleWidth = 0.0f;
    bool draggingMax = false;
    bool crossed = false;
    bool draggingLowCut = true;
    bool choosingByDirection = false; // stacked thumbs: the drag's way picks
    double grabbedValue = 0.0;
    float grabbedThumbX = 0.0f, pressX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqRangeSlider)
};
} // namespace Lanternmoth
