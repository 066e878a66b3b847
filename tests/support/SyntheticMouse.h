#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace Lanternmoth::Testing
{
// A mouse event at a position in the component, from the main mouse source,
// as the framework hands it to the component's own handlers.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::Point<float> downPosition,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             position != downPosition);
}

// A press at the first point, drags through the others and a release at the
// last, delivered to the component's mouseDown, mouseDrag and mouseUp.
inline void dragThrough (juce::Component& component, std::initializer_list<juce::Point<float>> points)
{
    jassert (points.size() > 0);
    const auto down = *points.begin();
    component.mouseDown (mouseEventAt (component, down, down));

    auto last = down;
    for (auto it = points.begin() + 1; it != points.end(); ++it)
    {
        last = *it;
        component.mouseDrag (mouseEventAt (component, last, down));
    }

    // A release carries no button.
    component.mouseUp (mouseEventAt (component, last, down, juce::ModifierKeys()));
}
} // namespace Lanternmoth::Testing
