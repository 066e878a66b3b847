#pragma once

// The pointer and the keyboard as the X server drives them (XTest): a click
// lands on the window under the pointer, keys go to the window that has the
// keyboard, exactly as a user's would. Characters that the keyboard map
// lacks (é on a US map) are typed through a spare key code mapped to them for
// the moment, as input tools do. It also answers where the keyboard is and
// how windows nest, over the same connection.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Lanternmoth::Testing
{
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    // False without a display or without the XTest extension.
    bool isAvailable() const noexcept { return available; }

    // Moves the pointer to this point of the screen, presses and releases
    // the button (1: left, 3: right).
    void click (int screenX, int screenY, int button = 1);

    // Moves the pointer to this point of the screen.
    void moveTo (int screenX, int screenY);

    // Moves the pointer to this point of the screen and presses the button
    // (1: left); release() lets it go wherever the pointer is then.
    void press (int screenX, int screenY, int button = 1);
    void release (int button = 1);

    // Moves the pointer by a pixel, back and forth from call to call, as a
    // hand on a mouse is never quite still. (A window's framework may have
    // read the events of its connection ahead and then wait for the next one
    // to arrive before it handles them.)
    void nudgePointer();

    // Presses and releases the key of this key symbol (XK_Return, ...),
    // with the control key held when asked.
    void pressKey (unsigned long keySymbol, bool withControl = false);

    // Types the text character by character.
    void type (const juce::String& text);

    // The window that has the keyboard, as the X server says (0: none).
    unsigned long getKeyboardWindow() const;

    // True when the window is the container or lies inside it.
    bool isWindowInside (unsigned long window, unsigned long container) const;

    // The window's child windows, bottom first.
    std::vector<unsigned long> getChildWindows (unsigned long window) const;

    // The window's area within its parent while it is on screen; empty when
    // it is not.
    juce::Rectangle<int> getShownBounds (unsigned long window) const;

    // The colour the screen shows at this point (0xRRGGBB), as the user sees
    // it: what was drawn there last.
    juce::uint32 getShownColour (int screenX, int screenY) const;

    XTestInput (const XTestInput&) = delete;
    XTestInput& operator= (const XTestInput&) = delete;

private:
    void* display = nullptr;
    bool available = false;
    int nudge = 1;
};
} // namespace Lanternmoth::Testing
