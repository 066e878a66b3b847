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
    watch.stop();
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
    keyboardAway = false;
    holders().removeFirstMatchingValue (this);
    holders().add (this);
    if (auto* peer = overlay.getPeer(); peer != nullptr && peer->getNativeHandle() == window)
        watch.start (peer->getComponent());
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
        if (auto* keyboard = findPressTakerAround (source != nullptr ? source->getComponentUnderMouse() : nullptr,
                                                   window))
        {
            keyboard->hold (window);
            return true;
        }
    }
    return false;
}

// The overlay of this window that takes the keyboard when pressed in and
// holds the component pressed, if any.
OverlayKeyboard* OverlayKeyboard::findPressTakerAround (const juce::Component* pressed, void* window)
{
    for (auto* c = pressed; c != nullptr; c = c->getParentComponent())
    {
        for (auto* keyboard : pressTakers())
        {
            auto& overlay = keyboard->overlay;
            if (&overlay != c || ! overlay.isShowing() || ! overlay.isEnabled())
                continue;
            if (auto* peer = overlay.getPeer(); peer != nullptr && peer->getNativeHandle() == window)
                return keyboard;
        }
    }
    return nullptr;
}

// The overlay the user works with last in the window, unless the keyboard
// has gone elsewhere since it took it or another holder (the framework's
// menu) has it now.
OverlayKeyboard* OverlayKeyboard::findHolderWithKeys (void* window)
{
    for (int i = holders().size(); --i >= 0;)
    {
        auto* holder = holders()[i];
        if (holder->window != window || ! holder->overlay.isShowing() || ! holder->overlay.isEnabled())
            continue;
        return holder->taking == Taking::whenOpenedOrClicked && ! holder->keyboardAway ? holder : nullptr;
    }
    return nullptr;
}

// A press in the window beside the overlays while this overlay has the
// keyboard: the host's click-to-focus took the keyboard at the click, so the
// window asks for it again, and once the click is done the focus goes back
// to what had it in the overlay (the framework's focus traversal may have
// moved it meanwhile).
void OverlayKeyboard::keepThroughPress()
{
    rememberFocusAfterPress (juce::Component::getCurrentlyFocusedComponent());
    keepingThroughPress = askForKeyboard();
}

// What had the focus in the overlay once the press moved it, or before the
// window lost the keyboard.
void OverlayKeyboard::rememberFocusAfterPress (juce::Component* focused)
{
    const auto inOverlay = [this] (juce::Component* c) { return c == &overlay || overlay.isParentOf (c); };
    if (! inOverlay (focused))
        if (auto* peer = overlay.getPeer())
            focused = peer->getLastFocusedSubcomponent();
    focusAfterPress = inOverlay (focused) ? focused : nullptr;
}

// Once a click the overlay held the keyboard through is done.
void OverlayKeyboard::endPress (juce::Component* focusTarget)
{
    focusAfterPress = nullptr;
    settleFocus (focusTarget);
    if (holding && ! isUnderANewerHolder())
        answerGuard.start();
}

void OverlayKeyboard::settleFocus (juce::Component* target)
{
    auto* peer = overlay.getPeer();
    if (! holding || peer == nullptr || isUnderANewerHolder())
        return;

    if (target != nullptr && overlay.isParentOf (target) && target->isShowing() && ! target->hasKeyboardFocus (false))
    {
        const Platform::ScopedKeyboardLoan loan (window);
        target->grabKeyboardFocus();
    }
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
    watch.stop();
    answerGuard.stop();
    keepingThroughPress = false;
    focusAfterPress = nullptr;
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
void OverlayKeyboard::mouseDown (const juce::MouseEvent&)
{
    askForKeyboard();
    rememberFocusAfterPress (juce::Component::getCurrentlyFocusedComponent());
}

// A focus the click itself moved stays; one the host's click-to-focus took
// from the window during the click goes back to what the press focused.
void OverlayKeyboard::mouseUp (const juce::MouseEvent&)
{
    const bool focusLost = juce::Component::getCurrentlyFocusedComponent() == nullptr;
    endPress (focusLost ? focusAfterPress.getComponent() : nullptr);
}

void OverlayKeyboard::componentVisibilityChanged (juce::Component&) { closeIfHidden(); }

void OverlayKeyboard::componentEnablementChanged (juce::Component&) { closeIfHidden(); }

void OverlayKeyboard::componentParentHierarchyChanged (juce::Component&) { closeIfHidden(); }

void OverlayKeyboard::WindowWatch::start (juce::Component& windowComponent)
{
    if (watched == &windowComponent)
        return;
    stop();
    watched = &windowComponent;
    windowComponent.addMouseListener (this, true);
    pointerInside = false;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        pointerInside = pointerInside || isInWindow (source.getComponentUnderMouse());
}

void OverlayKeyboard::WindowWatch::stop()
{
    if (auto* windowComponent = watched.getComponent())
        windowComponent->removeMouseListener (this);
    watched = nullptr;
}

bool OverlayKeyboard::WindowWatch::isInWindow (const juce::Component* c) const
{
    return c != nullptr && watched != nullptr && (c == watched.getComponent() || watched->isParentOf (c));
}

// Back from outside the window with no component of it focused: the keyboard
// left while the pointer was away (the user clicked another window), so a
// click here leaves it where it went.
void OverlayKeyboard::WindowWatch::mouseEnter (const juce::MouseEvent&)
{
    if (std::exchange (pointerInside, true))
        return;
    if (watched != nullptr && ! watched->hasKeyboardFocus (true))
        keyboard.keyboardAway = true;
}

// The framework points the pointer at where it went before it tells the
// component it left.
void OverlayKeyboard::WindowWatch::mouseExit (const juce::MouseEvent& e)
{
    if (! isInWindow (e.source.getComponentUnderMouse()))
        pointerInside = false;
}

void OverlayKeyboard::WindowWatch::mouseDown (const juce::MouseEvent& e)
{
    auto* peer = watched != nullptr ? watched->getPeer() : nullptr;
    if (peer == nullptr || findHolderWithKeys (peer->getNativeHandle()) != &keyboard)
        return;
    // An overlay pressed in takes the keyboard itself.
    if (findPressTakerAround (e.eventComponent, peer->getNativeHandle()) == nullptr)
        keyboard.keepThroughPress();
}

void OverlayKeyboard::WindowWatch::mouseUp (const juce::MouseEvent&)
{
    if (std::exchange (keyboard.keepingThroughPress, false))
        keyboard.endPress (keyboard.focusAfterPress.getComponent());
}

bool OverlayKeyboard::WindowWatch::hasPointer() const { return watched != nullptr && pointerInside; }

void OverlayKeyboard::ClickAnswerGuard::start()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    target = keyboard.overlay.isParentOf (focused) ? focused : nullptr;
    answersLeft = answersTakenBackAtMost;
    juce::Desktop::getInstance().addFocusChangeListener (this);
    startTimer (answerWaitMs);
}

void OverlayKeyboard::ClickAnswerGuard::stop()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    target = nullptr;
    answersLeft = 0;
}

// Only a keyboard taken by a window of the same host's top-level counts as
// its answer; the user who moved on has the pointer elsewhere. Nothing
// focused means the window has handled its focus loss, and so every pointer
// move before it.
void OverlayKeyboard::ClickAnswerGuard::globalFocusChanged (juce::Component* focused)
{
    auto& k = keyboard;
    if (focused != nullptr || answersLeft <= 0 || ! k.holding || k.isUnderANewerHolder() || ! k.watch.hasPointer()
        || Platform::isKeyboardInside (k.window))
        return;
    auto* focus = Platform::getKeyboardFocusWindow();
    if (focus == nullptr || ! Platform::isWindowInside (focus, Platform::findTopLevelAround (k.window)))
        return;
    --answersLeft;
    if (k.askForKeyboard())
        k.settleFocus (target.getComponent());
}
} // namespace Lanternmoth
