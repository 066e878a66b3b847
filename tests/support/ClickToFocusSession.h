#pragma once

// A user at a host that keeps its keyboard in a window of its own and takes
// it back on every click (ClickToFocusHostWindow), clicking and typing
// through the X server (XTestInput), while the plug-in's window inside the
// host's runs its message loop: one home for the waits, clicks and keyboard
// checks of the tests that type in a host.

#include "tests/support/ClickToFocusHostWindow.h"
#include "tests/support/XTestInput.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Lanternmoth::Testing
{
class ClickToFocusSession
{
public:
    // Runs the plug-in's message loop until the condition holds or the time
    // (in milliseconds) is up; true when it held.
    using RunLoop = std::function<bool (const std::function<bool()>& condition, int timeoutMs)>;

    // The host's window at the screen's top left, with the keyboard in it.
    ClickToFocusSession (int width, int height, RunLoop runLoop);

    // Whether the host's window is open and the X server drives input.
    bool isReady() const noexcept { return host.isOpen() && input.isAvailable(); }

    // The loop until the condition holds, the pointer never quite still
    // meanwhile; false when it did not within a deadline only a fault reaches.
    bool waitFor (const std::function<bool()>& condition);

    // A click at this point of the screen (button 1: left, 3: right);
    // returns once the host has passed the press on to the window under it.
    bool click (juce::Point<int> screen, int button = 1);

    // A drag from one point of the screen to another, in a few steps.
    bool drag (juce::Point<int> from, juce::Point<int> to);

    // The plug-in's window (a child of the host's other than its keyboard
    // window, or this window when given); 0 while there is none.
    unsigned long pluginWindow() const;
    void setPluginWindow (unsigned long window) noexcept { knownPluginWindow = window; }

    bool pluginHasTheKeyboard() const;
    bool hostHasTheKeyboard() const;

    // The host's keyboard window has the keyboard, and a key typed now
    // reaches the host; what went wrong otherwise.
    juce::String checkHostGetsKeys();

    // The plug-in's window has the keyboard and still has it once the host
    // has answered anything the plug-in asked of it; what went wrong
    // otherwise.
    juce::String checkPluginKeepsKeys();

    ClickToFocusHostWindow host;
    XTestInput input;

private:
    RunLoop runLoop;
    unsigned long knownPluginWindow = 0;
};
} // namespace Lanternmoth::Testing
