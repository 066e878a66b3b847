/*
 * Drives a ClickToFocusHostWindow through XTestInput while the caller's RunLoop pumps the
 * plug-in's messages. Every wait goes through waitFor, which runs the loop in 100 ms slices until
 * generousWaitMs has passed, nudging the pointer between slices. A click or drag counts as
 * delivered once the host's press counter rises past its value from before. The keyboard checks
 * return an empty string on success, or a description of where the keyboard went.
 */
#include "tests/support/ClickToFocusSession.h"

#include "tests/support/MessageLoopWait.h"

#include <juce_core/juce_core.h>

namespace Lanternmoth::Testing
{
ClickToFocusSession::ClickToFocusSession (int width, int height, RunLoop runLoopToUse)
    : host (width, height)
    , runLoop (std::move (runLoopToUse))
{
    if (! isReady())
        return;
    // No plug-in is needed for this: the loop may have none to run yet.
    host.takeKeyboard();
    const auto end = juce::Time::getMillisecondCounterHiRes() + generousWaitMs;
    // This polls the X server directly rather than through runLoop, for at most generousWaitMs; if
    // the keyboard never arrives, construction still returns normally.
    while (! hostHasTheKeyboard() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (5);
}

bool ClickToFocusSession::waitFor (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + generousWaitMs;
    while (! runLoop (condition, 100))
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        input.nudgePointer();
    }
    return true;
}

bool ClickToFocusSession::click (juce::Point<int> screen, int button)
{
    const auto passedOn = host.getPressesPassedOn();
    input.click (screen.x, screen.y, button);
    return waitFor ([this, passedOn] { return host.getPressesPassedOn() > passedOn; });
}

bool ClickToFocusSession::drag (juce::Point<int> from, juce::Point<int> to)
{
    const auto passedOn = host.getPressesPassedOn();
    input.press (from.x, from.y);
    // If the host never saw the press, the button is released before giving up, so it is not left
    // held down.
    if (! waitFor ([this, passedOn] { return host.getPressesPassedOn() > passedOn; }))
    {
        input.release();
        return false;
    }
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing keeps the steps even: from (0,0) to (80,40) in 8 steps gives
        // (10,5), (20,10) and so on, ending exactly at (80,40).
        const auto p = from + (to - from) * i / steps;
        input.moveTo (p.x, p.y);
        runLoop ([] { return false; }, 10);
    }
    input.release();
    return true;
}

unsigned long ClickToFocusSession::pluginWindow() const
{
    if (knownPluginWindow != 0)
        return knownPluginWindow;
    for (auto child : input.getChildWindows (host.getId()))
        if (child != host.getKeyboardWindowId())
            return child;
    return 0;
}

bool ClickToFocusSession::pluginHasTheKeyboard() const
{
    const auto window = pluginWindow();
    return window != 0 && input.isWindowInside (input.getKeyboardWindow(), window);
}

bool ClickToFocusSession::hostHasTheKeyboard() const { return input.getKeyboardWindow() == host.getKeyboardWindowId(); }

juce::String ClickToFocusSession::checkHostGetsKeys()
{
    if (! waitFor ([this] { return hostHasTheKeyboard(); }))
        return "the keyboard is in window " + juce::String (input.getKeyboardWindow()) + ", not the host's "
               + juce::String (host.getKeyboardWindowId()) + " (the plug-in's: " + juce::String (pluginWindow()) + ")";
    const auto before = host.getKeysReceived().size();
    input.type ("z");
    if (! waitFor ([this, before] { return host.getKeysReceived().size() > before; }))
        return "a key typed did not reach the host";
    return {};
}

juce::String ClickToFocusSession::checkPluginKeepsKeys()
{
    if (! waitFor ([this] { return pluginHasTheKeyboard(); }))
        return "the plug-in's window never had the keyboard";
    // That nothing takes it away shows only over a while.
    runLoop ([] { return false; }, 3 * ClickToFocusHostWindow::takeFocusAnswerDelayMs);
    if (! pluginHasTheKeyboard())
        return "the keyboard went to window " + juce::String (input.getKeyboardWindow())
               + " (the host's: " + juce::String (host.getKeyboardWindowId()) + ")";
    return {};
}
} // namespace Lanternmoth::Testing
