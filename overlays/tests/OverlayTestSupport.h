#pragma once

// Shared by the overlay tests: a real window on the (Xvfb) desktop that
// stands in for the editor, input sent through its peer as the windowing
// system delivers it (keys: tests/support/KeyPresses.h), and the real alert windows found and answered.

#include "tests/support/MessageLoopWait.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace Lanternmoth::Testing
{
// A plain component on the desktop whose children always cover it, as the
// editor's overlays do; with a native parent window (an X window ID), a
// window inside that window, as the editor sits inside a host's window.
class OverlayHost : public juce::Component
{
public:
    explicit OverlayHost (int width = 600, int height = 800, void* nativeParent = nullptr);
    ~OverlayHost() override;

    void resized() override;

    // Component-local positions, sent through the window's peer.
    void moveTo (juce::Point<float> position);
    void press (juce::Point<float> position);
    void release (juce::Point<float> position);
    void click (juce::Point<float> position);
    void wheel (juce::Point<float> position, float deltaY);

    // Pumps until the condition holds; false after the time-out. The
    // framework's timers can lag a few hundred milliseconds behind a busy
    // message queue, so waits on them are by condition, not by time.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs);

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers);
    juce::int64 clockMs = 0;
};

// The alert window on screen now: its title, its message and its buttons.
struct ShownAlert
{
    juce::String title, message;
    juce::StringArray buttons;
};

// Waits (pumping messages) for an alert window; none after the time-out.
std::optional<ShownAlert> waitForAlert (int timeoutMs = 2000);

// Presses a button of the alert on screen, as the user would, and lets the
// answer arrive. False when there is no alert or no such button.
bool answerAlert (const juce::String& buttonText);

// Closes every alert still open (tests end clean).
void dismissAllAlerts();

// The modal component of a kind that is on screen now, if any.
template <typename Kind>
Kind* findModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = manager->getNumModalComponents(); --i >= 0;)
        if (auto* kind = dynamic_cast<Kind*> (manager->getModalComponent (i)))
            return kind;
    return nullptr;
}

// The first child of a kind below a component (depth first), or null.
template <typename Kind>
Kind* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* kind = dynamic_cast<Kind*> (child))
            return kind;
        if (auto* below = findChild<Kind> (*child))
            return below;
    }
    return nullptr;
}
// The first direct child of a kind, or null (the editor's overlays).
template <typename Kind>
Kind* findDirectChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* kind = dynamic_cast<Kind*> (child))
            return kind;
    return nullptr;
}

} // namespace Lanternmoth::Testing
