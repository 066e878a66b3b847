#include "overlays/OverlayKeyboard.h"

#include "platform/KeyboardFocus.h"
#include "platform/ScopedKeyboardLoan.h"

namespace Lanternmoth
{
OverlayKeyboard::OverlayKeyboard (juce::Component& overlayToUse, Taking takingToUse)
    : overlay (overlayToUse)
    , taking (takingToUse)
{
    if (taking == Taking::whenOpenedOrClicked)
    {
        overlay.addMouseListener (this, true);
        pressTakers().add (this);
        Platform::ScopedKeyboardLoan::setLender (&OverlayKeyboard::lendsForPress);
    }
    overlay.addComponentListener (this);
}

OverlayKeyboard::~OverlayKeyboard()
{
    giveBack();
    pressTakers().removeFirstMatchingValue (this);
    overlay.removeComponentListener (this);
    overlay.removeMouseListener (this);
}

void OverlayKeyboard::release() { giveBack(); }

// The overlays that hold their window's keyboard, the one the user worked
// with last at the end (message thread only).
juce::Array<OverlayKeyboard*>& OverlayKeyboard::holders()
{
    static juce::Array<OverlayKeyboard*> list;
    return list;
}

// The overlays that take the keyboard when pressed in (message thread only).
juce::Array<OverlayKeyboard*>& OverlayKeyboard::pressTakers()
{
    static juce::Array<OverlayKeyboard*> list;
    return list;
}

void OverlayKeyboard::take (juce::Component* focusTarget)
{
    if (! askForKeyboard())
        return;
    if (focusTarget != nullptr && overlay.isParentOf (focusTarget))
    {
        const Platform::ScopedKeyboardLoan loan (window);
        focusTarget->grabKeyboardFocus();
    }
    settleFocus();
}

void OverlayKeyboard::hold (void* windowToHold)
{
    window = windowToHold;
    holding = true;
    holders().removeFirstMatchingValue (this);
    holders().add (this);
}

bool OverlayKeyboard::askForKeyboard()
{
    auto* peer = overlay.getPeer();
    if (peer == nullptr || ! overlay.isShowing() || ! overlay.isEnabled())
        return false;

    hold (peer->getNativeHandle());

    // The framework asks for the keyboard only when it believes its window
    // lacks it, and that belief goes stale when the host takes the keyboard
    // back: ask whenever the window does not have it.
    if (! Platform::isKeyboardInside (window))
    {
        const Platform::ScopedKeyboardLoan loan (window);
        peer->grabFocus();
    }

    return true;
}

// The framework moves the focus to the component pressed before any mouse
// listener hears of the press: a press in an overlay that takes the keyboard
// lends it from the start, and the overlay holds it from then on.
bool OverlayKeyboard::lendsForPress (void* window)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumDraggingMouseSources(); ++i)
    {
        const auto* source = desktop.getDraggingMouseSource (i);
        for (auto* c = source != nullptr ? source->getComponentUnderMouse() : nullptr; c != nullptr;
             c = c->getParentComponent())
        {
            for (auto* keyboard : pressTakers())
            {
                auto& overlay = keyboard->overlay;
                if (&overlay != c || ! overlay.isShowing() || ! overlay.isEnabled())
                    continue;
                auto* peer = overlay.getPeer();
                if (peer == nullptr || peer->getNativeHandle() != window)
                    continue;
                keyboard->hold (window);
                return true;
            }
        }
    }
    return false;
}

void OverlayKeyboard::settleFocus()
{
    auto* peer = overlay.getPeer();
    if (! holding || peer == nullptr || isUnderANewerHolder())
        return;

    if (! overlay.hasKeyboardFocus (true))
    {
        const Platform::ScopedKeyboardLoan loan (window);
        overlay.grabKeyboardFocus();
    }

    // When its window gets the keyboard back, the framework hands the focus
    // to whatever had it when the window last lost the keyboard, undoing a
    // click that moved the focus since (a host that takes the keyboard on
    // every click makes that happen on every click). Leaving and entering
    // once here makes the overlay's focus what the window hands back.
    if (peer->isFocused() && overlay.hasKeyboardFocus (true))
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

// A click in this overlay can open another over it (the save popup from the
// browser's SAVE AS), which then has the focus that this one's settling
// would take back.
bool OverlayKeyboard::isUnderANewerHolder()
{
    for (int i = holders().size(); --i > holders().indexOf (this);)
        if (auto* other = holders()[i]; other->window == window && other->overlay.isShowing())
            return true;
    return false;
}

void OverlayKeyboard::giveBack()
{
    if (! std::exchange (holding, false))
        return;
    holders().removeFirstMatchingValue (this);
    auto* taken = std::exchange (window, nullptr);

    // Only a keyboard the plug-in still has moves: the user may have moved
    // it to another window meanwhile.
    if (! isKeyboardStillThePlugins (taken))
        return;

    // An overlay opened earlier and still open (the browser under a rename)
    // keeps the keyboard and gets the focus back.
    for (int i = holders().size(); --i >= 0;)
    {
        if (auto* other = holders()[i]; other->window == taken && other->overlay.isShowing())
        {
            other->take();
            return;
        }
    }

    Platform::giveKeyboardToTopLevel (Platform::findTopLevelAround (taken));
}

// In the window, or in a window of the framework's own (a menu), or fallen to
// none when such a window went; not in another editor's window whose overlay
// the user has moved on to.
bool OverlayKeyboard::isKeyboardStillThePlugins (void* window)
{
    auto* focus = Platform::getKeyboardFocusWindow();
    if (focus == nullptr || Platform::isWindowInside (focus, window))
        return true;
    for (auto* other : holders())
        if (other->window != window && Platform::isWindowInside (focus, other->window))
            return false;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (Platform::isWindowInside (focus, juce::ComponentPeer::getPeer (i)->getNativeHandle()))
            return true;
    return false;
}

void OverlayKeyboard::closeIfHidden()
{
    if (holding && ! (overlay.isShowing() && overlay.isEnabled()))
        giveBack();
}

// The keyboard is asked for at the press; the focus settles once the click
// is done, as a button held down loses its press when its focus moves.
void OverlayKeyboard::mouseDown (const juce::MouseEvent&) { askForKeyboard(); }

void OverlayKeyboard::mouseUp (const juce::MouseEvent&) { settleFocus(); }

void OverlayKeyboard::componentVisibilityChanged (juce::Component&) { closeIfHidden(); }

void OverlayKeyboard::componentEnablementChanged (juce::Component&) { closeIfHidden(); }

void OverlayKeyboard::componentParentHierarchyChanged (juce::Component&) { closeIfHidden(); }
} // namespace Lanternmoth
