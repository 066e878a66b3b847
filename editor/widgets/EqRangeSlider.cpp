#include "editor/widgets/EqRangeSlider.h"

#include <cmath>

namespace Lanternmoth
{
EqRangeSlider::EqRangeSlider() : juce::Slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox) {}

void EqRangeSlider::setInsets (int left, int right) noexcept
{
    insetLeft = left;
    insetRight = right;
}

void EqRangeSlider::setHandleWidths (float minimumThumb, float maximumThumb) noexcept
{
    minimumHandleWidth = minimumThumb;
    maximumHandleWidth = maximumThumb;
}

// A press covers the pixel it lands on (from x to x + 1): it is on the
// handle when the handle covers any of that pixel.
bool EqRangeSlider::isOnHandle (float x, bool maximumThumb) const
{
    const float centre = xForValue (maximumThumb ? getMaxValue() : getMinValue());
    const float halfWidth = (maximumThumb ? maximumHandleWidth : minimumHandleWidth) / 2.0f;
    return std::abs (x + 0.5f - centre) < halfWidth + 0.5f;
}

int EqRangeSlider::trackLength() const noexcept { return juce::jmax (1, getWidth() - insetRight - insetLeft); }

double EqRangeSlider::valueAtX (float x) const
{
    const double length = trackLength();
    const double clamped = juce::jlimit ((double) insetLeft, insetLeft + length, (double) x);
    const double proportion = juce::jlimit (0.0, 1.0, (clamped - insetLeft) / length);

    // The framework's conversion is not declared const; it changes nothing.
    return const_cast<EqRangeSlider*> (this)->proportionOfLengthToValue (proportion);
}

float EqRangeSlider::xForValue (double value) const
{
    const double proportion = const_cast<EqRangeSlider*> (this)->valueToProportionOfLength (value);
    return (float) (insetLeft + proportion * trackLength());
}

bool EqRangeSlider::showCutoffs (double lowCut, double highCut, double tolerance)
{
    // Which thumb shows which cutoff changes even when the picture does not
    // (the two swapping places).
    crossed = lowCut > highCut;
    const double minimum = juce::jmin (lowCut, highCut);
    const double maximum = juce::jmax (lowCut, highCut);
    if (std::abs (getMinValue() - minimum) <= tolerance && std::abs (getMaxValue() - maximum) <= tolerance)
        return false;

    setMinAndMaxValues (minimum, maximum, juce::dontSendNotification);
    return true;
}

void EqRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const double value = valueAtX (x);
    const double minimum = getMinValue();
    const double maximum = getMaxValue();
    const float minimumX = xForValue (minimum), maximumX = xForValue (maximum);
    const bool onMinimum = isOnHandle (x, false), onMaximum = isOnHandle (x, true);
    const bool stacked = std::abs (maximumX - minimumX) < 1.0f;

    // Thumbs on top of each other: the one on the pointer's side for now,
    // and when the press is on their handles, the one the drag heads for
    // once it moves (either could be under the pointer). On one handle only:
    // that thumb. Otherwise the nearer on the track as drawn (the track is
    // skewed: nearer in Hz can be far away on screen), the minimum on a tie.
    if (stacked)
        draggingMax = value > maximum;
    else if (onMinimum != onMaximum)
        draggingMax = onMaximum;
    else
        draggingMax = std::abs (x - minimumX) > std::abs (x - maximumX);
    draggingLowCut = draggingMax == crossed;
    choosingByDirection = stacked && (onMinimum || onMaximum);

    // A handle is several pixels wide: a press on it only takes hold of the
    // thumb, and the drag moves it by the pointer's movement from here.
    grabbedValue = draggingMax ? maximum : minimum;
    grabbedThumbX = draggingMax ? maximumX : minimumX;
    pressX = x;

    // The gesture opens before the first move so the host sees every value
    // inside it.
    if (onThumbDrag != nullptr)
        onThumbDrag (draggingMax, true);

    // Off the handles: the thumb goes to the value pressed, and the drag
    // follows the pointer from there.
    if (! (draggingMax ? onMaximum : onMinimum) && ! choosingByDirection)
    {
        moveGrabbedThumb (value);
        grabbedValue = draggingMax ? getMaxValue() : getMinValue();
        grabbedThumbX = x;
    }
}

void EqRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    const float movedBy = e.position.x - pressX;
    if (choosingByDirection && movedBy != 0.0f)
        takeThumbDraggedTowards (movedBy > 0.0f);

    // Back over the press (or moved only up or down): exactly the value it
    // had, not one through a round trip of the mapping.
    moveGrabbedThumb (movedBy == 0.0f ? grabbedValue : valueAtX (grabbedThumbX + movedBy));
}

// The stacked thumbs come apart the way the drag goes: the other thumb
// could not move that way past this one. Its gesture replaces this one's.
void EqRangeSlider::takeThumbDraggedTowards (bool right)
{
    choosingByDirection = false;
    if (right == draggingMax)
        return;

    if (onThumbDrag != nullptr)
        onThumbDrag (draggingMax, false);
    draggingMax = right;
    draggingLowCut = draggingMax == crossed;
    grabbedValue = draggingMax ? getMaxValue() : getMinValue();
    grabbedThumbX = xForValue (grabbedValue);
    if (onThumbDrag != nullptr)
        onThumbDrag (draggingMax, true);
}

void EqRangeSlider::mouseUp (const juce::MouseEvent&)
{
    // Moves notify synchronously: the last value has landed by now.
    if (onThumbDrag != nullptr)
        onThumbDrag (draggingMax, false);
}

void EqRangeSlider::moveGrabbedThumb (double value)
{
    if (draggingMax)
        setMaxValue (juce::jmax (getMinValue(), value), juce::sendNotificationSync, false);
    else
        setMinValue (juce::jmin (getMaxValue(), value), juce::sendNotificationSync, false);
}
} // namespace Lanternmoth
