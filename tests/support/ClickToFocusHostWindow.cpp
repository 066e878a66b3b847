#include "tests/support/ClickToFocusHostWindow.h"

#include "tests/support/QuietX11.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <utility>

namespace Lanternmoth::Testing
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

ClickToFocusHostWindow::ClickToFocusHostWindow (int width, int height) : topLevel (width, height)
{
    if (! topLevel.isOpen())
        return;
    display = topLevel.getDisplay();
    window = topLevel.getId();
    auto* d = asDisplay (display);

    keyboardWindow = XCreateSimpleWindow (d, window, -1, -1, 1, 1, 0, 0, 0);
    XSelectInput (d, keyboardWindow, KeyPressMask);

    XWMHints hints {};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints (d, window, &hints);
    protocolsAtom = XInternAtom (d, "WM_PROTOCOLS", False);
    takeFocusAtom = XInternAtom (d, "WM_TAKE_FOCUS", False);
    Atom takeFocus = takeFocusAtom;
    XSetWMProtocols (d, window, &takeFocus, 1);

    // A passive grab on the top-level sees every press inside it first and
    // holds the pointer until it is let go, as a window manager's
    // click-to-focus grab does.
    XGrabButton (d, AnyButton, AnyModifier, window, False, ButtonPressMask | ButtonReleaseMask, GrabModeSync,
                 GrabModeAsync, None, None);
    XMapWindow (d, keyboardWindow);
    XSync (d, False);
    thread = std::thread ([this] { run(); });
}

ClickToFocusHostWindow::~ClickToFocusHostWindow()
{
    if (display == nullptr)
        return;
    stopping = true;
    thread.join();
}
void ClickToFocusHostWindow::takeKeyboard()
{
    if (display == nullptr)
        return;
    // The host's connection belongs to its thread: this goes over another.
    if (auto* d = asDisplay (openDisplayConnection()))
    {
        XSetInputFocus (d, keyboardWindow, RevertToParent, CurrentTime);
        XSync (d, False);
        XCloseDisplay (d);
    }
}

std::vector<unsigned long> ClickToFocusHostWindow::getKeysReceived() const
{
    const std::lock_guard<std::mutex> lock (keysLock);
    return keys;
}

void ClickToFocusHostWindow::run()
{
    auto* d = asDisplay (display);
    pollfd watched { ConnectionNumber (d), POLLIN, 0 };
    double takeFocusDue = 0; // 0: no WM_TAKE_FOCUS waiting
    bool answeringPress = false;
    while (! stopping)
    {
        if (takeFocusDue > 0 && juce::Time::getMillisecondCounterHiRes() >= takeFocusDue)
        {
            takeFocusDue = 0;
            XSetInputFocus (d, keyboardWindow, RevertToParent, CurrentTime);
            XSync (d, False);
            if (std::exchange (answeringPress, false))
                ++lateAnswersGiven;
        }
        if (XPending (d) == 0)
        {
            ::poll (&watched, 1, 10);
            continue;
        }

        XEvent event {};
        XNextEvent (d, &event);
        if (event.type == ButtonPress)
        {
            XSetInputFocus (d, keyboardWindow, RevertToParent, event.xbutton.time);
            XAllowEvents (d, ReplayPointer, event.xbutton.time);
            XSync (d, False);
            ++pressesPassedOn;
            if (answersPressesLate)
            {
                answeringPress = true;
                takeFocusDue = juce::Time::getMillisecondCounterHiRes() + takeFocusAnswerDelayMs;
            }
        }
        else if (event.type == ClientMessage && event.xclient.message_type == protocolsAtom
                 && (unsigned long) event.xclient.data.l[0] == takeFocusAtom)
        {
            // A toolkit answers on its own loop, which in a host is also the
            // thread that runs the plug-in's events: only once the plug-in's
            // handler that asked has returned, and whatever that handler did
            // with the keyboard meanwhile.
            takeFocusDue = juce::Time::getMillisecondCounterHiRes() + takeFocusAnswerDelayMs;
        }
        else if (event.type == KeyPress)
        {
            const std::lock_guard<std::mutex> lock (keysLock);
            keys.push_back (XLookupKeysym (&event.xkey, 0));
        }
    }
}
} // namespace Lanternmoth::Testing
