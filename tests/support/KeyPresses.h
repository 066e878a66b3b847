#pragma once

// Keys as the windowing system delivers them: through the window's peer to
// the component with the keyboard focus, then up its parents.
//
// A test window does not always have the display's focus (other tests'
// windows share the display). The framework then ignores a focus grab, and a
// focus-out event arriving later takes the focus away, so a key sent then
// would land on the window itself. The grab is therefore repeated, with
// messages pumped, until it holds, and the key follows at once.
#include "tests/support/MessageLoopWait.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace Lanternmoth::Testing
{
// True once the component or one of its children has the keyboard focus.
inline bool holdKeyboardFocus (juce::Component& component, int timeoutMs = 3000)
{
    return pumpUntil (
        [&component]
        {
            if (! component.hasKeyboardFocus (true))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus (true);
        },
        timeoutMs);
}

// A key pressed while the receiver has the focus; true when some component
// used it.
inline bool pressKeyOn (juce::Component& receiver, const juce::KeyPress& key)
{
    auto* peer = receiver.getPeer();
    if (peer == nullptr || ! holdKeyboardFocus (receiver))
    {
        ADD_FAILURE() << "the key's receiver is not on screen or cannot take the keyboard focus";
        return false;
    }
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    const bool used = peer->handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = {};
    return used;
}
} // namespace Lanternmoth::Testing
