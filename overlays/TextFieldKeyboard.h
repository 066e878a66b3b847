#pragma once

// The keyboard for a text field of a card (the save popup's name, the crash
// report's note). The editor is a window inside a window of the host, and
// the host keeps the keyboard in its own: when the user clicks into the
// field (or the card puts the focus there), the plug-in's window takes the
// keyboard from the windowing system and the focus stays in the field; when
// the field closes (its card hidden or gone, the field hidden or disabled,
// the editor closed) the keyboard goes back to the host's window. While the
// field is open the keys stay with its card, whose Tab, Return and Escape
// work as they do in the card.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
class TextFieldKeyboard : private juce::MouseListener, private juce::ComponentListener
{
public:
    // The field and the card it belongs to (neither owned; both outlive this).
    TextFieldKeyboard (juce::TextEditor& field, juce::Component& card);
    ~TextFieldKeyboard() override;

    // Gives the field the focus and the plug-in's window the keyboard.
    void focusField();

    // True from the field taking the keyboard until the field closes.
    bool isHoldingKeyboard() const noexcept { return holding; }

private:
    void takeKeyboard();
    void giveKeyboardBack();
    void closeIfHidden();

    // juce::MouseListener
    void mouseDown (const juce::MouseEvent&) override;

    // juce::ComponentListener
    void componentVisibilityChanged (juce::Component&) override;
    void componentEnablementChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::TextEditor& field;
    juce::Component& card;
    bool holding = false;
    void* window = nullptr; // the plug-in's window that took the keyboard

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldKeyboard)
};
} // namespace Lanternmoth
