/*
 * Drives the X pointer and keyboard through XTest over one display connection, and answers
 * questions about focus, window nesting, shown bounds and screen pixels. Each input call does
 * nothing unless the connection opened and XTest is present, while the queries need only the
 * connection. When the keyboard map has no key for a character, type() borrows an unused key code,
 * maps the character to it and records it in sparesInUse for that display. Borrowed codes persist
 * across calls and are mapped back to nothing together in the destructor, before the connection
 * closes.
 */
#include "tests/support/XTestInput.h"

#include "tests/support/QuietX11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <map>

namespace Lanternmoth::Testing
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// The key symbol of a character: Latin-1 ones are their own code, the rest
// Unicode's range of key symbols.
KeySym keySymbolOf (juce::juce_wchar c)
{
    // Printable ASCII and Latin-1 above 0xa0 map to their own code, e.g. 'é' (0xe9) gives 0xe9,
    // while '€' (0x20ac) gives 0x010020ac.
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
        return (KeySym) c;
    return (KeySym) (0x01000000 | c);
}

// Spare key codes mapped to characters the keyboard map lacks, per display.
// Each character keeps its own code until the input goes, so that no window
// reads a key after its code was mapped to something else.
std::map<Display*, std::map<KeySym, KeyCode>> sparesInUse;

KeyCode findSpareKeyCode (Display* d)
{
    int first = 0, last = 0;
    XDisplayKeycodes (d, &first, &last);
    int perCode = 0;
    auto* map = XGetKeyboardMapping (d, (KeyCode) first, last - first + 1, &perCode);
    KeyCode spare = 0;
    auto& inUse = sparesInUse[d];
    // Scans from the highest code downward and stops at the first code whose columns are all
    // NoSymbol and that no character already holds; 0 means none was found.
    for (int code = last; code >= first && spare == 0; --code)
    {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        bool taken = false;
        for (const auto& entry : inUse)
            taken = taken || entry.second == code;
        if (empty && ! taken)
            spare = (KeyCode) code;
    }
    XFree (map);
    return spare;
}

void tap (Display* d, KeyCode code, bool shift)
{
    const auto shiftCode = XKeysymToKeycode (d, XK_Shift_L);
    // Shift, when asked for, is held around both the press and the release of the key.
    if (shift)
        XTestFakeKeyEvent (d, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, shiftCode, False, CurrentTime);
    // XSync flushes the fake events and waits until the server has handled them, so they are
    // processed before the call returns.
    XSync (d, False);
}
} // namespace

XTestInput::XTestInput()
{
    auto* d = asDisplay (openDisplayConnection());
    if (d == nullptr)
        return;
    display = d;
    int event = 0, error = 0, major = 0, minor = 0;
    // display is kept even without XTest, so the queries still work and the destructor still
    // closes the connection.
    available = XTestQueryExtension (d, &event, &error, &major, &minor) == True;
}

XTestInput::~XTestInput()
{
    if (display == nullptr)
        return;
    auto* d = asDisplay (display);
    for (const auto& entry : sparesInUse[d])
    {
        KeySym none[2] { NoSymbol, NoSymbol };
        // Both columns go back to NoSymbol, so the borrowed code is empty again in the server's
        // map.
        XChangeKeyboardMapping (d, entry.second, 2, none, 1);
    }
    // Removing the entry means a later connection that reuses the same Display pointer starts with
    // no borrowed codes.
    sparesInUse.erase (d);
    XSync (d, False);
    XCloseDisplay (d);
}

void XTestInput::click (int screenX, int screenY, int button)
{
    press (screenX, screenY, button);
    release (button);
}

void XTestInput::moveTo (int screenX, int screenY)
{
    if (! available)
        return;
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, DefaultScreen (d), screenX, screenY, CurrentTime);
    XSync (d, False);
}

void XTestInput::press (int screenX, int screenY, int button)
{
    if (! available)
        return;
    auto* d = asDisplay (display);
    // The pointer moves before the press so the press lands at that point.
    XTestFakeMotionEvent (d, DefaultScreen (d), screenX, screenY, CurrentTime);
    XTestFakeButtonEvent (d, (unsigned) button, True, CurrentTime);
    XSync (d, False);
}

void XTestInput::release (int button)
{
    if (! available)
        return;
    auto* d = asDisplay (display);
    XTestFakeButtonEvent (d, (unsigned) button, False, CurrentTime);
    XSync (d, False);
}

void XTestInput::nudgePointer()
{
    if (! available)
        return;
    auto* d = asDisplay (display);
    XTestFakeRelativeMotionEvent (d, nudge, 0, CurrentTime);
    // nudge alternates between 1 and -1, so every second call returns the pointer to where it
    // started.
    nudge = -nudge;
    XSync (d, False);
}

void XTestInput::pressKey (unsigned long keySymbol, bool withControl)
{
    if (! available)
        return;
    auto* d = asDisplay (display);
    const auto control = XKeysymToKeycode (d, XK_Control_L);
    // Control is held around the whole tap; the tap itself adds no Shift.
    if (withControl)
        XTestFakeKeyEvent (d, control, True, CurrentTime);
    tap (d, XKeysymToKeycode (d, (KeySym) keySymbol), false);
    if (withControl)
        XTestFakeKeyEvent (d, control, False, CurrentTime);
    XSync (d, False);
}

void XTestInput::type (const juce::String& text)
{
    if (! available)
        return;
    auto* d = asDisplay (display);
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto symbol = keySymbolOf (*p);
        auto code = XKeysymToKeycode (d, symbol);
        bool shift = false;
        if (code != 0)
        {
            // Shift is used only when the symbol sits on the key's shifted level and not its plain
            // one, e.g. 'A' on a US map shares the 'a' key, so it is typed with Shift.
            shift = XkbKeycodeToKeysym (d, code, 0, 0) != symbol && XkbKeycodeToKeysym (d, code, 0, 1) == symbol;
        }
        else
        {
            auto& inUse = sparesInUse[d];
            const auto found = inUse.find (symbol);
            // A character typed before reuses its borrowed code; if no spare code is free, the
            // character is skipped.
            code = found != inUse.end() ? found->second : findSpareKeyCode (d);
            if (code == 0)
                continue;
            if (found == inUse.end())
            {
                // The same symbol is put in both columns, so it comes out whether or not Shift is
                // down.
                KeySym both[2] { symbol, symbol };
                XChangeKeyboardMapping (d, code, 2, both, 1);
                // The sync makes the server hold the new mapping before the key event arrives.
                XSync (d, False);
                inUse[symbol] = code;
            }
        }
        tap (d, code, shift);
    }
}

unsigned long XTestInput::getKeyboardWindow() const
{
    if (display == nullptr)
        return 0;
    ::Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (asDisplay (display), &focus, &revertTo);
    return focus;
}

bool XTestInput::isWindowInside (unsigned long window, unsigned long container) const
{
    if (display == nullptr)
        return false;
    auto* d = asDisplay (display);
    // Walks up through the parent links; the walk stops at 0 or PointerRoot, either of which
    // getKeyboardWindow may return as the focus.
    for (auto w = (::Window) window; w != 0 && w != PointerRoot;)
    {
        if (w == container)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // A window that no longer exists makes XQueryTree fail, which counts as not inside.
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        // Reaching the root ends the walk, so the root is matched only when it is passed in as the
        // window itself.
        w = parent == root ? 0 : parent;
    }
    return false;
}

std::vector<unsigned long> XTestInput::getChildWindows (unsigned long window) const
{
    std::vector<unsigned long> result;
    if (display == nullptr)
        return result;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (asDisplay (display), window, &root, &parent, &children, &count) != 0)
        for (unsigned int i = 0; i < count; ++i)
            result.push_back (children[i]);
    if (children != nullptr)
        XFree (children);
    return result;
}

juce::Rectangle<int> XTestInput::getShownBounds (unsigned long window) const
{
    XWindowAttributes attributes {};
    if (display == nullptr || XGetWindowAttributes (asDisplay (display), window, &attributes) == 0
        || attributes.map_state != IsViewable)
        return {};
    return { attributes.x, attributes.y, attributes.width, attributes.height };
}

juce::uint32 XTestInput::getShownColour (int screenX, int screenY) const
{
    if (display == nullptr)
        return 0;
    auto* d = asDisplay (display);
    // The pixel is read from the root window, so it shows whatever is on screen there, including
    // other clients' windows.
    auto* image = XGetImage (d, DefaultRootWindow (d), screenX, screenY, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    // The low 24 bits of the pixel value are returned as they stand.
    const auto pixel = (juce::uint32) (XGetPixel (image, 0, 0) & 0xffffff);
    XDestroyImage (image);
    return pixel;
}
} // namespace Lanternmoth::Testing
