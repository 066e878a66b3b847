#include "overlays/OverlayKeyboard.h"

#include "platform/KeyboardFocus.h"

namespace Lanternmoth
{
OverlayKeyboard::OverlayKeyboard (juce::Component& overlayToUse, Taking takingToUse)
    : overlay (overlayToUse)
    , taking (takingToUse)
{
    if (taking == Taking::whenOpenedOrClicked)
        overlay.addMouseListener (this, true);
    overlay.addComponentListener (this);
}

OverlayKeyboard::~OverlayKeyboard()
{
    giveBack();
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

void OverlayKeyboard::take()
{
    if (askForKeyboard())
        settleFocus();
}

bool OverlayKeyboard::askForKeyboard()
{
    auto* peer = overlay.getPeer();
    if (peer == nullptr || ! overlay.isShowing() || ! overlay.isEnabled())
        return false;

    window = peer->getNativeHandle();
    holding = true;
    holders().removeFirstMatchingValue (this);
    holders().add (this);

    // The framework asks for the keyboard only when it believes its window
    // lacks it, and that belief goes stale when the host takes the keyboard
    // back: ask whenever the window does not have it.
    if (! Platform::isKeyboardInside (window))
        peer->grabFocus();

    return true;
}

void OverlayKeyboard::settleFocus()
{
    auto* peer = overlay.getPeer();
    if (! holding || peer == nullptr || isUnderANewerHolder())
        return;

    if (! overlay.hasKeyboardFocus (true))
        overlay.grabKeyboardFocus();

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
