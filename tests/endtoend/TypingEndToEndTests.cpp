// Naming a preset by typing, in the built bundle's editor as a Linux host
// shows it (the raw view in a window of the host's, the host's run loop), in
// a host that keeps the keyboard in a window of its own and takes it back on
// every click, as a GTK host on a desktop with a window manager does
// (tests/support/ClickToFocusHostWindow.h). Clicks and keys go through the X
// server (XTest), as a user's do.

#include "editor/MainLayout.h"
#include "tests/endtoend/HostedView.h"
#include "tests/support/ClickToFocusHostWindow.h"
#include "tests/support/RequiredDisplay.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <X11/keysym.h>

namespace
{
using Lanternmoth::Testing::ClickToFocusHostWindow;
using Lanternmoth::Testing::HostedView;
using Lanternmoth::Testing::TempHome;
using Lanternmoth::Testing::XTestInput;
namespace Layout = Lanternmoth::MainLayout;

constexpr int editorWidth = 600, editorHeight = 800;
constexpr int waitMs = 5000;

// The host's window lies at the screen's top left and the editor fills it:
// at 600 x 800 the editor maps the design canvas onto itself at a third.
juce::Point<int> onScreen (const Layout::DesignRect& r)
{
    const auto scale = (float) editorWidth / Layout::canvasWidth;
    return { juce::roundToInt ((r.x + r.w / 2.0f) * scale), juce::roundToInt ((r.y + r.h / 2.0f) * scale) };
}

// The title art across the top of the editor, where a click does nothing.
const juce::Point<int> editorTitle { 300, 60 };

// The save popup's name field runs across the middle of the card, which is
// centred on the editor: at 600 x 800 it spans x 154 to 445, y 365 to 405.
const juce::Point<int> nameField { 300, 385 };

juce::File presetFile (const TempHome& home, const juce::String& name)
{
    return home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth").getChildFile (name + ".preset");
}

// A session: a fresh home, the host's window, the editor shown in it.
struct Session
{
    Session()
    {
        view = std::make_unique<HostedView> (juce::File (LANTERNMOTH_BUILT_BUNDLE), host.getId(), editorWidth,
                                             editorHeight);
    }

    // The host's loop until the condition holds, the pointer never quite
    // still meanwhile.
    bool runUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (! view->runUntil (condition, 100))
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            input.nudgePointer();
        }
        return true;
    }

    // The plug-in's window: the host's child that is not the host's own
    // keyboard window; 0 while there is none.
    unsigned long pluginWindow()
    {
        for (auto child : input.getChildWindows (host.getId()))
            if (child != host.getKeyboardWindowId())
                return child;
        return 0;
    }

    bool pluginHasTheKeyboard() { return input.isWindowInside (input.getKeyboardWindow(), pluginWindow()); }

    // A click in the editor; as a user's next input would, what follows
    // comes once the click is done with: the host has passed it on and the
    // editor's window has asked for the keyboard.
    void clickInTheEditor (juce::Point<int> p, const char* what)
    {
        const auto passedOn = host.getPressesPassedOn();
        input.click (p.x, p.y);
        EXPECT_TRUE (runUntil ([&] { return host.getPressesPassedOn() > passedOn && pluginHasTheKeyboard(); }))
            << "the editor's window never had the keyboard after the click " << what << " (presses passed on "
            << host.getPressesPassedOn() - passedOn << ", keyboard in " << input.getKeyboardWindow() << ", editor "
            << pluginWindow() << ")";
    }

    // The user clicks in the editor (on its title), goes on working in the
    // host, then opens the save popup and clicks into its name field.
    void openThePopupAndClickIntoTheName()
    {
        ASSERT_TRUE (runUntil (
            [this]
            { return input.getShownBounds (pluginWindow()) == juce::Rectangle<int> (editorWidth, editorHeight); }))
            << "the editor never showed at " << editorWidth << " x " << editorHeight;
        clickInTheEditor (editorTitle, "on the title");
        host.takeKeyboard();
        ASSERT_TRUE (runUntil ([this] { return input.getKeyboardWindow() == host.getKeyboardWindowId(); }));

        clickInTheEditor (onScreen (Layout::savePresetButton.rect), "on SAVE");
        clickInTheEditor (nameField, "into the name");
    }

    // The host's keyboard window has the keyboard and a key typed now
    // reaches the host.
    void expectHostHasTheKeyboard()
    {
        EXPECT_TRUE (runUntil ([this] { return input.getKeyboardWindow() == host.getKeyboardWindowId(); }))
            << "the keyboard is in window " << input.getKeyboardWindow() << ", not the host's "
            << host.getKeyboardWindowId();
        const auto before = host.getKeysReceived().size();
        input.type ("z");
        EXPECT_TRUE (runUntil ([this, before] { return host.getKeysReceived().size() > before; }))
            << "a key typed after the name closed did not reach the host";
    }

    TempHome home;
    ClickToFocusHostWindow host { editorWidth, editorHeight };
    XTestInput input;
    std::unique_ptr<HostedView> view;
};

class TypingEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { Lanternmoth::Testing::requireDisplay(); }
};
} // namespace

TEST_F (TypingEndToEnd, ANameTypedInTheSavePopupNamesThePresetAndTheHostGetsItsKeyboardBack)
{
    const auto typed = juce::String::fromUTF8 ("Kick \xc3\xa9");
    struct Case
    {
        const char* what;
        unsigned long closingKey;
        bool saves;
    };
    for (const auto& c : { Case { "Return saves under the typed name", XK_Return, true },
                           Case { "Escape closes the popup and saves nothing", XK_Escape, false } })
    {
        SCOPED_TRACE (c.what);
        Session session;
        ASSERT_TRUE (session.host.isOpen());
        ASSERT_TRUE (session.input.isAvailable()) << "the X server has no XTest extension";
        ASSERT_EQ (session.view->getError(), juce::String());
        session.openThePopupAndClickIntoTheName();

        // Clear the field, type with an accent and a slip mended with
        // backspace, then close the popup with the key.
        const auto hostKeys = session.host.getKeysReceived().size();
        session.input.pressKey (XK_a, true);
        session.input.type (typed + "x");
        session.input.pressKey (XK_BackSpace);
        session.input.pressKey (c.closingKey);

        const auto file = presetFile (session.home, typed);
        if (c.saves)
        {
            EXPECT_TRUE (session.runUntil ([&file] { return file.existsAsFile(); }))
                << "no preset file " << file.getFullPathName();
        }
        session.expectHostHasTheKeyboard();
        EXPECT_EQ (file.existsAsFile(), c.saves);
        const auto keys = session.host.getKeysReceived();
        EXPECT_TRUE (std::all_of (keys.begin() + (long) hostKeys, keys.end(), [] (auto k) { return k == XK_z; }))
            << "keys typed into the name reached the host";
    }
}

TEST_F (TypingEndToEnd, ClosingTheEditorWhileTheNameHasTheKeyboardGivesTheHostItsKeyboardBack)
{
    Session session;
    ASSERT_TRUE (session.host.isOpen());
    ASSERT_TRUE (session.input.isAvailable()) << "the X server has no XTest extension";
    ASSERT_EQ (session.view->getError(), juce::String());
    session.openThePopupAndClickIntoTheName();

    session.view->closeView();
    session.expectHostHasTheKeyboard();
}
