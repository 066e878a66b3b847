#pragma once

// The built bundle's editor as a Linux host shows it, spoken to through the
// raw VST3 interfaces: the module entered, one component and controller
// connected, the editor view attached to a window of the host's with the
// host's frame, and the host's run loop serving the plug-in's events (the
// plug-in's framework then runs on the thread that runs the loop).

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Lanternmoth::Testing
{
class HostedView
{
public:
    // What the host does when the view asks for a size: follows it; keeps
    // the size it set (as a host with a fixed view does); or follows it and
    // then, on its loop, sets its own size again (as a host whose window the
    // user dragged to a size, or a docked panel's next layout, does).
    enum class SizeAsks
    {
        followed,
        refused,
        followedThenTakenBack
    };

    // Loads the bundle and attaches a view of the size to the window (an X
    // window ID); getError() says what failed, empty when the view is shown.
    HostedView (const juce::File& bundle, unsigned long parentWindow, int width, int height,
                SizeAsks sizeAsks = SizeAsks::followed);
    ~HostedView();

    const juce::String& getError() const noexcept { return error; }

    // Runs the host's loop until the condition holds; false when it did not
    // within the time.
    bool runUntil (const std::function<bool()>& condition, int timeoutMs);

    // Closes the editor as a host does: the view removed and released.
    void closeView();

    // The normalised value of the parameter with this title, as the host's
    // controller holds it; -1 when there is none.
    double getParameter (const juce::String& title) const;

    HostedView (const HostedView&) = delete;
    HostedView& operator= (const HostedView&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    juce::String error;
};
} // namespace Lanternmoth::Testing
