/*
 * Drives a real desktop window for the overlay tests. OverlayHost puts itself on the desktop and
 * stretches each child over its own bounds. It sends mouse and wheel events through its peer,
 * stamped by a private clock that moves one second per event. The free functions find the topmost
 * modal AlertWindow, read or press its buttons while pumping messages, and close any left open.
 * The destructor calls dismissAllAlerts before leaving the desktop, so a test's alerts go away
 * with its host.
 */
#include "overlays/tests/OverlayTestSupport.h"

#include "tests/support/RequiredDisplay.h"

namespace Lanternmoth::Testing
{
OverlayHost::OverlayHost (int width, int height, void* nativeParent)
{
    requireDisplay();
    setSize (width, height);
    addToDesktop (0, nativeParent);
    setVisible (true);
    // The clock starts at wall time and only rises, since each event adds 1000 ms before it is
    // sent.
    clockMs = juce::Time::currentTimeMillis();
    // The window system's first answers about the new window.
    runMessageLoopFor (5);
}

OverlayHost::~OverlayHost()
{
    dismissAllAlerts();
    removeFromDesktop();
}

void OverlayHost::resized()
{
    for (auto* child : getChildren())
        child->setBounds (getLocalBounds());
}

void OverlayHost::send (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    auto* peer = getPeer();
    jassert (peer != nullptr);
    // With no peer (not on the desktop) the event is dropped once the debug assertion has fired.
    if (peer == nullptr)
        return;
    // Far apart in time, so that no two clicks make a double click.
    clockMs += 1000;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            clockMs);
}

void OverlayHost::moveTo (juce::Point<float> position) { send (position, {}); }

void OverlayHost::press (juce::Point<float> position)
{
    // First a buttonless move to the point, then the same point with the left button held, so the
    // press lands where the pointer already is.
    send (position, {});
    send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

// A release is a move with no buttons held; the peer sees the button state drop.
void OverlayHost::release (juce::Point<float> position) { send (position, {}); }

void OverlayHost::click (juce::Point<float> position)
{
    press (position);
    release (position);
}

void OverlayHost::wheel (juce::Point<float> position, float deltaY)
{
    auto* peer = getPeer();
    // Unlike send, a missing peer makes this return quietly, with no assertion.
    if (peer == nullptr)
        return;
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    clockMs += 1000;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, clockMs, details);
}

bool OverlayHost::pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return Testing::pumpUntil (condition, timeoutMs);
}

std::optional<ShownAlert> waitForAlert (int timeoutMs)
{
    if (! pumpUntil ([] { return findModal<juce::AlertWindow>() != nullptr; }, timeoutMs))
        return std::nullopt;

    auto* alert = findModal<juce::AlertWindow>();
    ShownAlert shown;
    shown.title = alert->getName();
    // The description holds the title, ". " and then the message, so the text after the first such
    // prefix is kept: title "Delete" with description "Delete. Really?" gives "Really?". With no
    // such prefix the message is empty.
    shown.message = alert->getDescription().fromFirstOccurrenceOf (shown.title + ". ", false, false);
    // Only direct TextButton children are listed, in child order.
    for (auto* button : alert->getChildren())
        if (auto* text = dynamic_cast<juce::TextButton*> (button))
            shown.buttons.add (text->getButtonText());
    return shown;
}

bool answerAlert (const juce::String& buttonText)
{
    auto* alert = findModal<juce::AlertWindow>();
    if (alert == nullptr)
        return false;

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == buttonText)
        {
            button->triggerClick();
            // The click and then the alert's callback arrive as messages.
            pumpUntil ([alert] { return findModal<juce::AlertWindow>() != alert; });
            deliverPostedMessages();
            return true;
        }
    return false;
}

void dismissAllAlerts()
{
    // At most 20 rounds, since each closed alert's callback may open another; any alert past that
    // stays open.
    for (int i = 0; i < 20; ++i)
    {
        auto* alert = findModal<juce::AlertWindow>();
        if (alert == nullptr)
            return;
        // Closes with result 0, the same as any other dismissal.
        alert->exitModalState (0);
        deliverPostedMessages(); // its callback, which may open another
    }
}
} // namespace Lanternmoth::Testing
