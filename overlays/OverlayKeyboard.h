#pragma once

// The keyboard for an overlay that uses keys (its text fields, its Escape,
// Tab and Return). The editor is a window inside a window of the host, and
// the host keeps the keyboard in its own; on Linux a key that reaches the
// plug-in's window never reaches the host. So the plug-in's window takes the
// keyboard only while the user works with such an overlay: when the user
// opens it (take) or presses the mouse in it. These are the only times the
// plug-in lends its window the keyboard (Platform::ScopedKeyboardLoan): a
// click elsewhere in the editor or beside its picture, and an overlay that
// opens by itself, leave the keyboard where it is. When the overlay closes
// (hidden, disabled, taken off the editor, gone) the keyboard goes back to
// the host's window, unless another overlay of that window that the user
// still works with keeps it (it then gets the focus), or the user has moved
// the keyboard elsewhere meanwhile.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
class OverlayKeyboard : private juce::MouseListener, private juce::ComponentListener
{
public:
    // When the keyboard is taken: at take() and at every press in the
    // overlay, or at take() only (a pop-up the framework draws in a window of
    // its own, which presses never reach).
    enum class Taking
    {
        whenOpenedOrClicked,
        whenAsked
    };

    // The overlay (not owned; it outlives this).
    explicit OverlayKeyboard (juce::Component& overlay, Taking taking = Taking::whenOpenedOrClicked);
    ~OverlayKeyboard() override;

    // The user opened the overlay or works in it: its window takes the
    // keyboard, and the focus goes to the target (a component of the
    // overlay) or stays where the overlay put it (the overlay itself when it
    // put it nowhere).
    void take (juce::Component* focusTarget = nullptr);

    // The overlay closed without hiding the component (a pop-up of it gone):
    // the keyboard goes back as when it closes.
    void release();

    // True from taking the keyboard until the overlay closes.
    bool isHoldingKeyboard() const noexcept { return holding; }

private:
    bool askForKeyboard();
    void hold (void* window);
    static bool lendsForPress (void* window);
    static juce::Array<OverlayKeyboard*>& pressTakers();
    void settleFocus();
    bool isUnderANewerHolder();
    void giveBack();
    static bool isKeyboardStillThePlugins (void* window);
    void closeIfHidden();
    static juce::Array<OverlayKeyboard*>& holders();

    // juce::MouseListener
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // juce::ComponentListener
    void componentVisibilityChanged (juce::Component&) override;
    void componentEnablementChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& overlay;
    const Taking taking;
    bool holding = false;
    void* window = nullptr; // the plug-in's window that took the keyboard

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayKeyboard)
};
} // namespace Lanternmoth
