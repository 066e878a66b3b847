#include "platform/KeyboardFocus.h"

// The framework's own X11 connection and the Xlib entry points it loaded.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// After the framework: Xlib's names clash with the framework's.
#include "platform/ScopedXErrorTrap.h"

#include <algorithm>

namespace Lanternmoth::Platform
{
namespace
{
::Display* getDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

::Window toWindow (void* handle) { return (::Window) (juce::pointer_sized_uint) handle; }
void* toHandle (::Window window) { return (void*) (juce::pointer_sized_uint) window; }

// The window's parent, or 0 at the root and when the window is gone.
::Window parentOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    const auto found = juce::X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &count);
    if (children != nullptr)
        juce::X11Symbols::getInstance()->xFree (children);
    return found != 0 && parent != root ? parent : 0;
}

// Window managers mark the application windows they manage with WM_STATE.
bool isManagedWindow (::Display* display, ::Window window, Atom wmState)
{
    if (wmState == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty property (display, window, wmState, 0, 2, false, wmState);
    return property.success && property.actualType == wmState;
}

// A window that gives no input hint accepts input, as window managers take it.
bool acceptsInput (::Display* display, ::Window window)
{
    auto* hints = juce::X11Symbols::getInstance()->xGetWMHints (display, window);
    if (hints == nullptr)
        return true;
    const bool accepts = (hints->flags & InputHint) == 0 || hints->input != False;
    juce::X11Symbols::getInstance()->xFree (hints);
    return accepts;
}

bool listsProtocol (::Display* display, ::Window window, Atom protocols, Atom protocol)
{
    if (protocols == None || protocol == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty property (display, window, protocols, 0, 32, false, XA_ATOM);
    if (! property.success || property.actualFormat != 32)
        return false;
    const auto* atoms = reinterpret_cast<const unsigned long*> (property.data);
    return std::find (atoms, atoms + property.numItems, (unsigned long) protocol) != atoms + property.numItems;
}

bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}
} // namespace

void* getKeyboardFocusWindow()
{
    auto* display = getDisplay();
    if (display == nullptr)
        return nullptr;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focus = 0;
    int revertTo = 0;
    auto& x = *juce::X11Symbols::getInstance();
    x.xGetInputFocus (display, &focus, &revertTo);
    if (focus == None || focus == PointerRoot || focus == x.xRootWindow (display, x.xDefaultScreen (display)))
        return nullptr;
    return toHandle (focus);
}

bool isWindowInside (void* window, void* container)
{
    auto* display = getDisplay();
    if (display == nullptr || window == nullptr || container == nullptr)
        return false;

    // The window may be another client's, gone by the time it is asked about.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedXErrorTrap trap (display);
    const bool inside = juce::XWindowSystem::getInstanceWithoutCreating()->isParentWindowOf (toWindow (container),
                                                                                             toWindow (window));
    return inside && ! trap.hasFailed();
}

bool isKeyboardInside (void* window) { return isWindowInside (getKeyboardFocusWindow(), window); }

void* findTopLevelAround (void* window)
{
    auto* display = getDisplay();
    if (display == nullptr || window == nullptr)
        return nullptr;

    // Every window above the plug-in's is the host's, and any of them may be
    // destroyed while it is asked about.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedXErrorTrap trap (display);
    const auto wmState = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");
    ::Window outermost = 0;
    for (auto above = parentOf (display, toWindow (window)); above != 0; above = parentOf (display, above))
    {
        if (isManagedWindow (display, above, wmState))
            return toHandle (above);
        outermost = above;
    }
    // A window destroyed on the way up leaves no answer worth acting on.
    return trap.hasFailed() ? nullptr : toHandle (outermost);
}

bool giveKeyboardToTopLevel (void* window)
{
    auto* display = getDisplay();
    if (display == nullptr || window == nullptr)
        return false;

    // The host's window, which may be destroyed at any moment.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedXErrorTrap trap (display);
    auto& x = *juce::X11Symbols::getInstance();
    const auto target = toWindow (window);
    if (! isViewable (display, target))
        return false;

    if (acceptsInput (display, target))
        x.xSetInputFocus (display, target, RevertToParent, CurrentTime);

    const auto protocols = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_PROTOCOLS");
    const auto takeFocus = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_TAKE_FOCUS");
    if (listsProtocol (display, target, protocols, takeFocus))
    {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = target;
        message.xclient.message_type = protocols;
        message.xclient.format = 32;
        message.xclient.data.l[0] = (long) takeFocus;
        message.xclient.data.l[1] = CurrentTime;
        x.xSendEvent (display, target, False, NoEventMask, &message);
    }
    // Only the trap's sync waits: for the errors, which come back before any
    // event is read.
    return ! trap.hasFailed();
}
} // namespace Lanternmoth::Platform
