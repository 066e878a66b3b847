// The cards' text fields typed into as in a host: the window that stands in
// for the editor sits inside a host's top-level window that keeps the
// keyboard in a window of its own and takes it back on every click (as a
// window manager's click-to-focus and the host's toolkit do), and clicks and
// keys go through the X server (XTest).
// What is typed reaches the field, the card's Return and Escape work, and
// the host has its keyboard again once the field closes.

#include "overlays/CrashReportPrompt.h"
#include "overlays/PresetSavePopup.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "tests/support/ClickToFocusHostWindow.h"
#include "tests/support/RequiredDisplay.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <memory>

#include <X11/keysym.h>

namespace
{
using Lanternmoth::CrashReportPrompt;
using Lanternmoth::PresetSavePopup;
using Lanternmoth::Testing::ClickToFocusHostWindow;
using Lanternmoth::Testing::OverlayHost;
using Lanternmoth::Testing::XTestInput;

constexpr int waitMs = 5000;

// One editor's worth inside the host's window: its save button under the
// save popup, or the crash-report offer showing, as the editor has them.
struct EmbeddedEditor
{
    EmbeddedEditor (unsigned long hostWindow, int x) : window (600, 800, (void*) (juce::pointer_sized_uint) hostWindow)
    {
        window.setTopLeftPosition (x, 0);
        // As the editor does.
        window.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (saveButton);
        window.addChildComponent (popup);
        window.addChildComponent (prompt);
        window.resized();
        saveButton.onClick = [this] { popup.openWithName ("Init", false); };
        popup.onSave = [this] (juce::String name)
        {
            calls.add ("save [" + name + "]");
            popup.setVisible (false);
        };
        popup.onCancel = [this]
        {
            calls.add ("cancel");
            popup.setVisible (false);
        };
        prompt.onNotNow = [this]
        {
            calls.add ("not now");
            prompt.setVisible (false);
        };
    }

    // A point of a component on the screen: the host's window lies at the
    // screen's top left and the editor at its x inside it.
    juce::Point<int> onScreen (juce::Component& c, juce::Point<int> local)
    {
        return window.getPosition() + window.getLocalPoint (&c, local);
    }

    juce::Point<int> centreOf (juce::Component& c) { return onScreen (c, c.getLocalBounds().getCentre()); }

    OverlayHost window;
    juce::TextButton saveButton { "SAVE" };
    PresetSavePopup popup;
    CrashReportPrompt prompt;
    juce::StringArray calls;
};

class TypingInAHostWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lanternmoth::Testing::requireDisplay();
        host = std::make_unique<ClickToFocusHostWindow> (1200, 800);
        ASSERT_TRUE (host->isOpen());
        ASSERT_TRUE (input.isAvailable()) << "the X server has no XTest extension";
        host->takeKeyboard();
        ASSERT_TRUE (waitFor ([this] { return input.getKeyboardWindow() == host->getKeyboardWindowId(); }));
    }

    void TearDown() override { host.reset(); }

    // Messages pumped until the condition holds, the pointer never quite still
    // meanwhile.
    bool waitFor (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (! OverlayHost::pumpUntil (condition, 100))
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            input.nudgePointer();
        }
        return true;
    }

    // A click in an editor; as a user's next input would, what follows comes
    // once the click is done with: the host has passed it on and the editor's
    // window has asked for the keyboard.
    void click (EmbeddedEditor& editor, juce::Component& target)
    {
        const auto window = (unsigned long) (juce::pointer_sized_uint) editor.window.getWindowHandle();
        ASSERT_TRUE (waitFor ([&] { return ! input.getShownBounds (window).isEmpty(); })) << "the editor never showed";
        const auto passedOn = host->getPressesPassedOn();
        const auto p = editor.centreOf (target);
        input.click (p.x, p.y);
        EXPECT_TRUE (
            waitFor ([&] { return host->getPressesPassedOn() > passedOn && input.getKeyboardWindow() == window; }))
            << "the editor's window never had the keyboard after the click";
    }

    // The host's window has the keyboard and a key typed now reaches it.
    void expectHostHasTheKeyboard()
    {
        EXPECT_TRUE (waitFor ([this] { return input.getKeyboardWindow() == host->getKeyboardWindowId(); }))
            << "the keyboard is in window " << input.getKeyboardWindow() << ", not the host's "
            << host->getKeyboardWindowId();
        const auto before = host->getKeysReceived().size();
        input.type ("z");
        EXPECT_TRUE (waitFor ([this, before] { return host->getKeysReceived().size() > before; }))
            << "a key typed after the field closed did not reach the host";
    }

    std::unique_ptr<ClickToFocusHostWindow> host;
    XTestInput input;
};
} // namespace

TEST_F (TypingInAHostWindow, WhatIsTypedReachesTheFieldAndClosingTheFieldGivesTheHostItsKeyboard)
{
    struct Case
    {
        const char* what;
        bool crashNote;
        unsigned long closingKey;
        const char* call;
    };
    const Case cases[] {
        { "the save popup's name, Return saves", false, XK_Return, "save [Kick \xc3\xa9]" },
        { "the save popup's name, Escape cancels", false, XK_Escape, "cancel" },
        { "the crash report's note, Escape dismisses", true, XK_Escape, "not now" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmbeddedEditor editor (host->getId(), 0);
        juce::TextEditor* field = &editor.popup.getNameEditor();
        if (c.crashNote)
        {
            // The editor shows the offer in front, with the focus.
            editor.prompt.setVisible (true);
            editor.prompt.toFront (true);
            field = &editor.prompt.getNoteEditor();
        }
        else
        {
            click (editor, editor.saveButton);
            ASSERT_TRUE (waitFor ([&] { return editor.popup.isVisible(); }));
        }

        // The user clicks into the field, clears it, types with an accent and
        // a slip corrected with backspace.
        click (editor, *field);
        const auto hostKeys = host->getKeysReceived().size();
        input.pressKey (XK_a, true);
        input.type (juce::String::fromUTF8 ("Kick \xc3\xa9x"));
        input.pressKey (XK_BackSpace);
        EXPECT_TRUE (waitFor ([&] { return field->getText() == juce::String::fromUTF8 ("Kick \xc3\xa9"); }))
            << "the field holds \"" << field->getText() << "\"";
        EXPECT_EQ (host->getKeysReceived().size(), hostKeys) << "keys typed into the field reached the host";

        input.pressKey (c.closingKey);
        EXPECT_TRUE (waitFor ([&] { return editor.calls.contains (juce::String::fromUTF8 (c.call)); }))
            << "calls: " << editor.calls.joinIntoString (", ");
        expectHostHasTheKeyboard();
    }
}

TEST_F (TypingInAHostWindow, AnEditorClosedWhileItsFieldHasTheKeyboardLeavesTheKeyboardWithTheHost)
{
    auto editor = std::make_unique<EmbeddedEditor> (host->getId(), 0);
    click (*editor, editor->saveButton);
    ASSERT_TRUE (waitFor ([&] { return editor->popup.isVisible(); }));
    click (*editor, editor->popup.getNameEditor());
    input.type ("a");
    ASSERT_TRUE (waitFor ([&] { return editor->popup.getNameEditor().getText().endsWith ("a"); }))
        << "the field holds \"" << editor->popup.getNameEditor().getText() << "\"";

    const auto editorWindow = (unsigned long) (juce::pointer_sized_uint) editor->window.getWindowHandle();
    ASSERT_EQ (input.getKeyboardWindow(), editorWindow);
    editor.reset();
    expectHostHasTheKeyboard();
}

TEST_F (TypingInAHostWindow, TwoEditorsEachTakeTheKeyboardForTheirOwnFieldAndNeitherTakesItBack)
{
    EmbeddedEditor first (host->getId(), 0), second (host->getId(), 600);
    auto& firstField = first.popup.getNameEditor();
    auto& secondField = second.popup.getNameEditor();

    click (first, first.saveButton);
    ASSERT_TRUE (waitFor ([&] { return first.popup.isVisible(); }));
    click (first, firstField);
    input.pressKey (XK_a, true);
    input.type ("one");
    ASSERT_TRUE (waitFor ([&] { return firstField.getText() == "one"; })) << firstField.getText();

    click (second, second.saveButton);
    ASSERT_TRUE (waitFor ([&] { return second.popup.isVisible(); }));
    click (second, secondField);
    input.pressKey (XK_a, true);
    input.type ("two");
    ASSERT_TRUE (waitFor ([&] { return secondField.getText() == "two"; })) << secondField.getText();
    EXPECT_EQ (firstField.getText(), "one");

    // The second closes: the host has its keyboard again, and the first
    // closing later does not move it.
    input.pressKey (XK_Escape);
    ASSERT_TRUE (waitFor ([&] { return second.calls.contains ("cancel"); }));
    expectHostHasTheKeyboard();
    first.popup.setVisible (false);
    expectHostHasTheKeyboard();
}
