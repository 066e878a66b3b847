// The keyboard-focus questions about windows around the plug-in's, asked while
// the host destroys one of its windows between two of the plug-in's requests,
// in a process whose error handler stands for a GTK2 host's: any X error that
// reaches it would end such a host. The host's window goes right after the
// plug-in's Xlib call of the case has returned (the framework's function
// pointer for that call is wrapped for the test), so the next request names
// a window that is gone.

#include "platform/KeyboardFocus.h"
#include "tests/support/HostXErrorHandler.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/QuietX11.h"
#include "tests/support/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Last: Xlib's names clash with the others'.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using Lanternmoth::Testing::HostXErrorHandler;
namespace Platform = Lanternmoth::Platform;

// The host: a top-level window of another connection, with the small window
// it keeps its keyboard in (as GTK does), and the plug-in's window inside.
struct Host
{
    Host()
    {
        display = static_cast<::Display*> (Lanternmoth::Testing::openDisplayConnection());
        if (display == nullptr)
            return;
        const auto screen = DefaultScreen (display);
        topLevel = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 400, 300, 0,
                                        BlackPixel (display, screen), BlackPixel (display, screen));
        keyboardWindow = XCreateSimpleWindow (display, topLevel, -1, -1, 1, 1, 0, 0, 0);
        XMapWindow (display, keyboardWindow);
        XMapWindow (display, topLevel);
        XSync (display, False);

        plugin.setSize (400, 300);
        plugin.addToDesktop (0, (void*) (juce::pointer_sized_uint) topLevel);
        plugin.setVisible (true);
    }

    ~Host()
    {
        plugin.removeFromDesktop();
        if (display == nullptr)
            return;
        if (topLevel != 0)
            XDestroyWindow (display, topLevel);
        XCloseDisplay (display);
    }

    void* pluginWindow() const { return plugin.getWindowHandle(); }

    bool isShown() const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, (::Window) (juce::pointer_sized_uint) pluginWindow(), &attributes) != 0
               && attributes.map_state == IsViewable;
    }

    void giveKeyboardTo (::Window window)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    ::Display* display = nullptr;
    ::Window topLevel = 0, keyboardWindow = 0;
    juce::Component plugin;
};

// Destroys the host's window (once) when the wrapped Xlib call returns.
struct Destroyer
{
    static inline ::Display* host = nullptr;
    static inline ::Window victim = 0;

    static void destroyVictim()
    {
        if (victim == 0)
            return;
        XDestroyWindow (host, std::exchange (victim, 0));
        XSync (host, False);
    }
};

using Symbols = juce::X11Symbols;

// The framework's pointer to one Xlib call, wrapped so that the host's window
// is destroyed right after the call returns; put back at the end.
template <typename Function>
struct WrappedCall
{
    WrappedCall (Function Symbols::*memberToWrap, Function wrapper) : member (memberToWrap)
    {
        real() = Symbols::getInstance()->*member;
        Symbols::getInstance()->*member = wrapper;
    }
    ~WrappedCall() { Symbols::getInstance()->*member = real(); }

    static Function& real()
    {
        static Function original = nullptr;
        return original;
    }

    Function Symbols::*member;
};

void getInputFocusThenDestroy (::Display* d, ::Window* focus, int* revert)
{
    WrappedCall<Symbols::XGetInputFocus>::real() (d, focus, revert);
    Destroyer::destroyVictim();
}

Status queryTreeThenDestroy (::Display* d, ::Window w, ::Window* root, ::Window* parent, ::Window** children,
                             unsigned int* count)
{
    const auto result = WrappedCall<Symbols::XQueryTree>::real() (d, w, root, parent, children, count);
    Destroyer::destroyVictim();
    return result;
}

Status getAttributesThenDestroy (::Display* d, ::Window w, XWindowAttributes* attributes)
{
    const auto result = WrappedCall<Symbols::XGetWindowAttributes>::real() (d, w, attributes);
    Destroyer::destroyVictim();
    return result;
}

class KeyboardFocusAroundADestroyedWindow : public ::testing::Test
{
protected:
    void SetUp() override { Lanternmoth::Testing::requireDisplay(); }
};
} // namespace

TEST_F (KeyboardFocusAroundADestroyedWindow, NoRequestOfThePluginRaisesAnErrorTheHostSees)
{
    enum class Wrapped
    {
        getInputFocus,
        queryTree,
        getWindowAttributes
    };
    struct Case
    {
        const char* what;
        Wrapped wrapped;
        bool destroyTopLevel; // else the host's keyboard window, which has the keyboard
        std::function<bool (Host&)> ask;
        bool expected;
    };
    const Case cases[] {
        { "the framework's focus check, the keyboard's window gone once read", Wrapped::getInputFocus, false,
          [] (Host& host) { return host.plugin.getPeer()->isFocused(); }, false },
        { "whether the keyboard is inside the plug-in, the keyboard's window gone once read", Wrapped::getInputFocus,
          false, [] (Host& host) { return Platform::isKeyboardInside (host.pluginWindow()); }, false },
        { "the host's top-level found, the host's window gone once reached", Wrapped::queryTree, true,
          [] (Host& host) { return Platform::findTopLevelAround (host.pluginWindow()) != nullptr; }, false },
        { "the keyboard given to the host's top-level, the window gone once looked at", Wrapped::getWindowAttributes,
          true,
          [] (Host& host)
          { return Platform::giveKeyboardToTopLevel ((void*) (juce::pointer_sized_uint) host.topLevel); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Host host;
        ASSERT_NE (host.display, nullptr);
        ASSERT_TRUE (Lanternmoth::Testing::pumpUntil ([&host] { return host.isShown(); }));
        host.giveKeyboardTo (host.keyboardWindow);

        // What making the test's window sent is answered before the handler
        // counts: on a display no toolkit has used yet, the framework names
        // properties that do not exist there.
        auto* juceDisplay = juce::XWindowSystem::getInstance()->getDisplay();
        XSync (juceDisplay, False);
        HostXErrorHandler handler;
        bool answer = ! c.expected;
        {
            Destroyer::host = host.display;
            Destroyer::victim = c.destroyTopLevel ? host.topLevel : host.keyboardWindow;
            std::optional<WrappedCall<Symbols::XGetInputFocus>> focus;
            std::optional<WrappedCall<Symbols::XQueryTree>> tree;
            std::optional<WrappedCall<Symbols::XGetWindowAttributes>> attributes;
            if (c.wrapped == Wrapped::getInputFocus)
                focus.emplace (&Symbols::xGetInputFocus, getInputFocusThenDestroy);
            else if (c.wrapped == Wrapped::queryTree)
                tree.emplace (&Symbols::xQueryTree, queryTreeThenDestroy);
            else
                attributes.emplace (&Symbols::xGetWindowAttributes, getAttributesThenDestroy);

            answer = c.ask (host);
            EXPECT_EQ (Destroyer::victim, 0u) << "the host's window was never destroyed: the case asks nothing";
            Destroyer::victim = 0;
        }
        // What the plug-in sent and was not waited for yet has its answer now.
        XSync (juceDisplay, False);
        EXPECT_EQ (answer, c.expected);
        EXPECT_TRUE (handler.getErrors().empty()) << "X errors a GTK2 host would have ended on:\n"
                                                  << handler.describeErrors();
        if (c.destroyTopLevel)
            host.topLevel = 0;
    }
}
