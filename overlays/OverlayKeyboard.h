#pragma once

// The keyboard for an overlay that uses keys (its text fields, its Escape,
// Tab and Return). The editor is a window inside a window of the host, and
// the host keeps the keyboard in its own; on Linux a key that reaches the
// plug-in's window never reaches the host. So the plug-in's window takes the
// keyboard only while the user works with such an overlay: when the user
// opens it (take) or presses the mouse in it, and again at a click elsewhere
// in the window (beside the picture, say) while the overlay has it, as the
// host's click-to-focus takes it at the click (and its toolkit again a moment
// later, which the window also undoes). These are the only times the
// plug-in lends its window the keyboard (Platform::ScopedKeyboardLoan), so a
// click elsewhere leaves the keyboard where it was before the click: with the
// overlay, its focused field included, or with the host, also when an overlay
// the user worked with is open but the user has since moved the keyboard
// elsewhere (the pointer came back into the window after the window lost
// it). An overlay that opens by itself takes nothing. When the overlay closes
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
    // Follows the pointer into and out of the window of the overlay while it
    // holds the keyboard: whether the keyboard left the window while the
    // pointer was away, and the clicks beside the overlay.
    struct WindowWatch : juce::MouseListener
    {
        explicit WindowWatch (OverlayKeyboard& k) : keyboard (k) {}
        void start (juce::Component& windowComponent);
        void stop();
        bool isInWindow (const juce::Component* c) const;
        bool hasPointer() const;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        OverlayKeyboard& keyboard;
        juce::Component::SafePointer<juce::Component> watched;
        bool pointerInside = false;
    };

    // The host's click-to-focus answers a click on its own loop, and X lets
    // that answer win when it carries the press's time and the window asked
    // within the same millisecond. For a moment after a click the overlay
    // holds the keyboard through, a keyboard the host's window takes while
    // the pointer stays in this one comes back, to the component that had it.
    struct ClickAnswerGuard : juce::FocusChangeListener, juce::Timer
    {
        explicit ClickAnswerGuard (OverlayKeyboard& k) : keyboard (k) {}
        ~ClickAnswerGuard() override { stop(); }
        void start();
        void stop();

        void globalFocusChanged (juce::Component*) override;
        void timerCallback() override { stop(); }

        static constexpr int answerWaitMs = 1000;
        static constexpr int answersTakenBackAtMost = 2;

        OverlayKeyboard& keyboard;
        juce::Component::SafePointer<juce::Component> target;
        int answersLeft = 0;
    };

    bool askForKeyboard();
    void hold (void* window);
    static bool lendsForPress (void* window);
    static OverlayKeyboard* findPressTakerAround (const juce::Component* pressed, void* window);
    static OverlayKeyboard* findHolderWithKeys (void* window);
    void keepThroughPress();
    void rememberFocusAfterPress (juce::Component* focused);
    void endPress (juce::Component* focusTarget);
    static juce::Array<OverlayKeyboard*>& pressTakers();
    void settleFocus (juce::Component* target = nullptr);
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
    void* window = nullptr;    // the plug-in's window that took the keyboard
    bool keyboardAway = false; // moved elsewhere while the pointer was away
    WindowWatch watch { *this };
    ClickAnswerGuard answerGuard { *this };
    bool keepingThroughPress = false;
    juce::Component::SafePointer<juce::Component> focusAfterPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayKeyboard)
};
} // namespace Lanternmoth
