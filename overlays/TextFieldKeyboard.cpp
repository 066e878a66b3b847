#include "overlays/TextFieldKeyboard.h"

#include "platform/KeyboardFocus.h"

namespace Lanternmoth
{
TextFieldKeyboard::TextFieldKeyboard (juce::TextEditor& fieldIn, juce::Component& cardIn)
    : field (fieldIn)
    , card (cardIn)
{
    field.addMouseListener (this, true);
    field.addComponentListener (this);
    card.addComponentListener (this);
}

TextFieldKeyboard::~TextFieldKeyboard()
{
    giveKeyboardBack();
    card.removeComponentListener (this);
    field.removeComponentListener (this);
    field.removeMouseListener (this);
}

void TextFieldKeyboard::focusField() { takeKeyboard(); }

void TextFieldKeyboard::takeKeyboard()
{
    auto* peer = field.getPeer();
    if (peer == nullptr || ! field.isShowing() || ! field.isEnabled() || field.isReadOnly())
        return;

    // The framework asks for the keyboard only when it believes its window
    // lacks it, and that belief goes stale when the host takes the keyboard
    // back: ask whenever the window does not have it.
    window = peer->getNativeHandle();
    holding = true;
    if (! Platform::isKeyboardInside (window))
        peer->grabFocus();

    if (! field.hasKeyboardFocus (false))
        field.grabKeyboardFocus();

    // When its window gets the keyboard back, the framework hands the focus
    // to whatever had it when the window last lost the keyboard, undoing a
    // click that moved the focus since (a host that takes the keyboard on
    // every click makes that happen on every click). Leaving and entering
    // once here makes the field what the window hands the focus back to.
    if (peer->isFocused() && field.hasKeyboardFocus (false))
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

void TextFieldKeyboard::giveKeyboardBack()
{
    if (! std::exchange (holding, false))
        return;

    // Only a keyboard the plug-in still has goes back: the user may have
    // moved it to another window meanwhile.
    auto* taken = std::exchange (window, nullptr);
    if (Platform::isKeyboardInside (taken))
        Platform::giveKeyboardToTopLevel (Platform::findTopLevelAround (taken));
}

void TextFieldKeyboard::closeIfHidden()
{
    if (holding && ! (field.isShowing() && field.isEnabled()))
        giveKeyboardBack();
}

void TextFieldKeyboard::mouseDown (const juce::MouseEvent&) { takeKeyboard(); }

void TextFieldKeyboard::componentVisibilityChanged (juce::Component&) { closeIfHidden(); }

void TextFieldKeyboard::componentEnablementChanged (juce::Component&) { closeIfHidden(); }

void TextFieldKeyboard::componentParentHierarchyChanged (juce::Component&) { closeIfHidden(); }
} // namespace Lanternmoth
