// The overlays' keyboard as in a host: the window that stands in for the
// editor sits inside a host's top-level window that keeps the keyboard in a
// window of its own and takes it back on every click (as a window manager's
// click-to-focus and the host's toolkit do), and clicks and keys go through
// the X server (XTest). The editor's window takes the keyboard only while the
// user works with an overlay that uses keys: what is typed reaches the field,
// the card's Return and Escape work, and the host has its keyboard again once
// the overlay closes; a click elsewhere and a card that opens by itself leave
// the keyboard with the host, also when the editor shows its picture
// letterboxed and the click lands beside it.

#include "overlays/CrashReportPrompt.h"
#include "overlays/PresetSavePopup.h"
#include "overlays/UpdatePrompt.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "tests/support/ClickToFocusSession.h"
#include "tests/support/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <memory>

#include <X11/keysym.h>

namespace
{
using Lanternmoth::CrashReportPrompt;
using Lanternmoth::PresetSavePopup;
using Lanternmoth::PromptCard;
using Lanternmoth::UpdatePrompt;
using Lanternmoth::Testing::ClickToFocusSession;
using Lanternmoth::Testing::OverlayHost;

// One editor's worth inside the host's window, taking the keyboard as the
// editor does (not at all): its save button under the save popup, and the
// two cards. Wider than 600 x 800 it shows its 3:4 picture letterboxed, the
// overlays over the picture only, as the editor does when a host keeps a
// size of its own.
struct EmbeddedEditor
{
    EmbeddedEditor (unsigned long hostWindow, int x, int width = 600)
        : window (width, 800, (void*) (juce::pointer_sized_uint) hostWindow)
    {
        window.setTopLeftPosition (x, 0);
        saveButton.setWantsKeyboardFocus (false);
        window.addAndMakeVisible (saveButton);
        window.addChildComponent (popup);
        window.addChildComponent (prompt);
        window.addChildComponent (update);
        window.resized();
        const juce::Rectangle<int> picture ((width - 600) / 2, 0, 600, 800);
        for (auto* overlay : std::initializer_list<juce::Component*> { &saveButton, &popup, &prompt, &update })
            overlay->setBounds (picture);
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
        update.setVersions ("1.0.0", "1.1.0");
        update.onLater = [this]
        {
            calls.add ("later");
            update.setVisible (false);
        };
    }

    // A card shown as the editor shows it: opened by the user, it takes the
    // keyboard; opened by itself, it waits for a click.
    static void showCard (PromptCard& card, bool openedByUser)
    {
        card.setVisible (true);
        card.toFront (openedByUser);
        if (openedByUser)
            card.takeKeyboard();
    }

    unsigned long windowId() const { return (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle(); }

    // A point of a component on the screen: the host's window lies at the
    // screen's top left and the editor at its x inside it.
    juce::Point<int> centreOf (juce::Component& c)
    {
        return window.getPosition() + window.getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    OverlayHost window;
    juce::TextButton saveButton { "SAVE" };
    PresetSavePopup popup;
    CrashReportPrompt prompt;
    UpdatePrompt update;
    juce::StringArray calls;
};

class TypingInAHostWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lanternmoth::Testing::requireDisplay();
        user = std::make_unique<ClickToFocusSession> (1200, 800, OverlayHost::pumpUntil);
        ASSERT_TRUE (user->isReady()) << "no host window, or the X server has no XTest extension";
        ASSERT_TRUE (user->hostHasTheKeyboard());
    }

    void TearDown() override { user.reset(); }

    // Once the X server shows the editor where it was put (a window made at
    // the host's top left and then moved may still cover another there).
    void waitUntilShown (EmbeddedEditor& editor)
    {
        ASSERT_TRUE (
            user->waitFor ([&] { return user->input.getShownBounds (editor.windowId()) == editor.window.getBounds(); }))
            << "the editor never showed at " << editor.window.getBounds().toString();
    }

    // A click on a component of an editor, once the editor shows.
    void click (EmbeddedEditor& editor, juce::Component& target)
    {
        user->setPluginWindow (editor.windowId());
        waitUntilShown (editor);
        ASSERT_TRUE (user->click (editor.centreOf (target)));
    }

    void expectEditorTakesTheKeyboard (EmbeddedEditor& editor)
    {
        user->setPluginWindow (editor.windowId());
        EXPECT_TRUE (user->waitFor ([this] { return user->pluginHasTheKeyboard(); }))
            << "the editor's window never had the keyboard";
    }

    // Return in the popup saves the name typed, none of whose keys reached
    // the host, and the host has its keyboard back.
    void expectReturnSavesWithNoKeyAtTheHost (EmbeddedEditor& editor, const juce::String& name, size_t hostKeys)
    {
        user->input.pressKey (XK_Return);
        EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains ("save [" + name + "]"); }))
            << "calls: " << editor.calls.joinIntoString (", ");
        EXPECT_EQ (user->host.getKeysReceived().size(), hostKeys) << "keys typed into the name reached the host";
        EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after Return closed the popup";
    }

    // The save popup opened by a click on the save button, a name typed.
    void openThePopupAndType (EmbeddedEditor& editor, const juce::String& name)
    {
        click (editor, editor.saveButton);
        ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
        expectEditorTakesTheKeyboard (editor);
        user->input.type (name);
        auto& field = editor.popup.getNameEditor();
        ASSERT_TRUE (user->waitFor ([&] { return field.getText() == name; })) << field.getText();
    }

    std::unique_ptr<ClickToFocusSession> user;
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
        EmbeddedEditor editor (user->host.getId(), 0);
        juce::TextEditor* field = &editor.popup.getNameEditor();
        if (c.crashNote)
        {
            EmbeddedEditor::showCard (editor.prompt, true);
            field = &editor.prompt.getNoteEditor();
        }
        else
        {
            click (editor, editor.saveButton);
            ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
        }
        expectEditorTakesTheKeyboard (editor);

        // The user clicks into the field, clears it, types with an accent and
        // a slip corrected with backspace.
        click (editor, *field);
        expectEditorTakesTheKeyboard (editor);
        const auto hostKeys = user->host.getKeysReceived().size();
        user->input.pressKey (XK_a, true);
        user->input.type (juce::String::fromUTF8 ("Kick \xc3\xa9x"));
        user->input.pressKey (XK_BackSpace);
        EXPECT_TRUE (user->waitFor ([&] { return field->getText() == juce::String::fromUTF8 ("Kick \xc3\xa9"); }))
            << "the field holds \"" << field->getText() << "\"";
        EXPECT_EQ (user->host.getKeysReceived().size(), hostKeys) << "keys typed into the field reached the host";

        user->input.pressKey (c.closingKey);
        EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains (juce::String::fromUTF8 (c.call)); }))
            << "calls: " << editor.calls.joinIntoString (", ");
        EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
    }
}

TEST_F (TypingInAHostWindow, TheSavePopupOpenedByAClickTakesWhatIsTypedInItsNameAtOnce)
{
    // It opens with the name all selected: what is typed replaces it.
    EmbeddedEditor editor (user->host.getId(), 0);
    click (editor, editor.saveButton);
    ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
    expectEditorTakesTheKeyboard (editor);
    auto& field = editor.popup.getNameEditor();
    const auto hostKeys = user->host.getKeysReceived().size();
    user->input.type ("Snare");
    EXPECT_TRUE (user->waitFor ([&] { return field.getText() == "Snare"; }))
        << "the field holds \"" << field.getText() << "\"";
    EXPECT_EQ (user->host.getKeysReceived().size(), hostKeys) << "keys typed into the name reached the host";

    user->input.pressKey (XK_Escape);
    EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains ("cancel"); }));
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
}

TEST_F (TypingInAHostWindow, ACardThatOpensByItselfTakesTheKeyboardOnlyOnceTheUserClicksIntoIt)
{
    EmbeddedEditor editor (user->host.getId(), 0);
    click (editor, editor.saveButton);
    ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
    user->input.pressKey (XK_Escape);
    ASSERT_TRUE (user->waitFor ([&] { return editor.calls.contains ("cancel"); }));
    ASSERT_EQ (user->checkHostGetsKeys(), juce::String());

    // Shown by itself, in front of the editor: the keys stay with the host.
    EmbeddedEditor::showCard (editor.prompt, false);
    ASSERT_TRUE (user->waitFor ([&] { return editor.prompt.isShowing(); }));
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after the card showed by itself";
    EXPECT_FALSE (editor.prompt.isHoldingKeyboard());

    click (editor, editor.prompt);
    expectEditorTakesTheKeyboard (editor);
    user->input.pressKey (XK_Escape);
    EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains ("not now"); }));
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after Escape closed the card";
}

TEST_F (TypingInAHostWindow, AnOverlayClosedOverAnotherTheUserOpenedLeavesTheKeyboardToThatOne)
{
    // The card the user opened, then the popup over it (as a rename over the
    // browser): the popup's Escape leaves the keyboard with the card, whose
    // Escape then gives it back to the host.
    EmbeddedEditor editor (user->host.getId(), 0);
    user->setPluginWindow (editor.windowId());
    waitUntilShown (editor);
    EmbeddedEditor::showCard (editor.prompt, true);
    expectEditorTakesTheKeyboard (editor);
    editor.popup.openWithName ("Init", true);
    ASSERT_TRUE (editor.popup.isShowing());

    user->input.pressKey (XK_Escape);
    ASSERT_TRUE (user->waitFor ([&] { return editor.calls.contains ("cancel"); }));
    EXPECT_TRUE (editor.prompt.hasKeyboardFocus (true)) << "the card under the popup lost the focus";
    const auto hostKeys = user->host.getKeysReceived().size();
    user->input.pressKey (XK_Escape);
    EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains ("not now"); }))
        << "the card's Escape did not reach it; calls: " << editor.calls.joinIntoString (", ");
    EXPECT_EQ (user->host.getKeysReceived().size(), hostKeys) << "the card's Escape went to the host";
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
}

TEST_F (TypingInAHostWindow, AnEditorClosedWhileItsFieldHasTheKeyboardLeavesTheKeyboardWithTheHost)
{
    auto editor = std::make_unique<EmbeddedEditor> (user->host.getId(), 0);
    click (*editor, editor->saveButton);
    ASSERT_TRUE (user->waitFor ([&] { return editor->popup.isVisible(); }));
    click (*editor, editor->popup.getNameEditor());
    expectEditorTakesTheKeyboard (*editor);
    user->input.type ("a");
    ASSERT_TRUE (user->waitFor ([&] { return editor->popup.getNameEditor().getText().endsWith ("a"); }))
        << "the field holds \"" << editor->popup.getNameEditor().getText() << "\"";

    ASSERT_TRUE (user->pluginHasTheKeyboard());
    editor.reset();
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
}

TEST_F (TypingInAHostWindow, TwoEditorsEachTakeTheKeyboardForTheirOwnFieldAndNeitherTakesItBack)
{
    EmbeddedEditor first (user->host.getId(), 0), second (user->host.getId(), 600);
    waitUntilShown (second);
    auto& firstField = first.popup.getNameEditor();

    // The user opens the editor's save popup, clicks into the name and
    // types it afresh.
    const auto typeName = [this] (EmbeddedEditor& editor, const juce::String& name)
    {
        auto& field = editor.popup.getNameEditor();
        click (editor, editor.saveButton);
        ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
        click (editor, field);
        expectEditorTakesTheKeyboard (editor);
        user->input.pressKey (XK_a, true);
        user->input.type (name);
        ASSERT_TRUE (user->waitFor ([&] { return field.getText() == name; })) << field.getText();
    };
    typeName (first, "one");
    typeName (second, "two");
    EXPECT_EQ (firstField.getText(), "one");

    // The second closes: the host has its keyboard again, and the first
    // closing later does not move it.
    user->input.pressKey (XK_Escape);
    ASSERT_TRUE (user->waitFor ([&] { return second.calls.contains ("cancel"); }));
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
    first.popup.setVisible (false);
    EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
}

TEST_F (TypingInAHostWindow, AnOverlayClosingInOneEditorLeavesTheKeyboardWithTheFieldOfAnother)
{
    EmbeddedEditor first (user->host.getId(), 0), second (user->host.getId(), 600);
    waitUntilShown (second);
    for (auto* editor : { &first, &second })
    {
        click (*editor, editor->saveButton);
        ASSERT_TRUE (user->waitFor ([&] { return editor->popup.isVisible(); }));
        click (*editor, editor->popup.getNameEditor());
        expectEditorTakesTheKeyboard (*editor);
    }

    // The first editor's popup closes while the user types in the second's
    // (the host closes that editor, say): the keys still go on arriving.
    auto& field = second.popup.getNameEditor();
    const auto hostKeys = user->host.getKeysReceived().size();
    first.popup.setVisible (false);
    user->input.pressKey (XK_a, true);
    user->input.type ("two");
    EXPECT_TRUE (user->waitFor ([&] { return field.getText() == "two"; }))
        << "the field holds \"" << field.getText() << "\"";
    EXPECT_EQ (user->host.getKeysReceived().size(), hostKeys) << "keys typed into the field reached the host";
}

TEST_F (TypingInAHostWindow, AClickBesideACardThatOpenedByItselfLeavesTheKeyboardWithTheHost)
{
    struct Case
    {
        const char* what;
        PromptCard& (*card) (EmbeddedEditor&);
        const char* escapeCall;
    };
    const Case cases[] {
        { "the crash-report offer", [] (EmbeddedEditor& e) -> PromptCard& { return e.prompt; }, "not now" },
        { "the update prompt", [] (EmbeddedEditor& e) -> PromptCard& { return e.update; }, "later" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // 900 x 800: the picture at x 150 to 750, black margins beside it.
        EmbeddedEditor editor (user->host.getId(), 0, 900);
        user->setPluginWindow (editor.windowId());
        waitUntilShown (editor);
        auto& card = c.card (editor);
        EmbeddedEditor::showCard (card, false);
        ASSERT_TRUE (user->waitFor ([&] { return card.isShowing(); }));

        for (const auto margin : { juce::Point<int> (60, 400), juce::Point<int> (840, 400) })
        {
            ASSERT_TRUE (user->click (margin));
            EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after a click at " << margin.toString();
            EXPECT_FALSE (card.isHoldingKeyboard());
        }

        // A click into the card takes the keyboard, its Escape closes it and
        // gives it back.
        const auto cardBounds = card.getCardBounds() + card.getPosition();
        ASSERT_TRUE (user->click ({ cardBounds.getCentreX(), cardBounds.getY() + 8 }));
        expectEditorTakesTheKeyboard (editor);
        user->input.pressKey (XK_Escape);
        EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains (c.escapeCall); }))
            << "calls: " << editor.calls.joinIntoString (", ");
        EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after Escape closed the card";
    }
}

namespace
{
// The presses and releases the editor's window has handled.
struct ClickCounter : juce::MouseListener
{
    explicit ClickCounter (juce::Component& windowToWatch) : window (windowToWatch)
    {
        window.addMouseListener (this, true);
    }
    ~ClickCounter() override { window.removeMouseListener (this); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    juce::Component& window;
    int presses = 0, releases = 0;
};
} // namespace

TEST_F (TypingInAHostWindow, AClickBesideThePictureLeavesTheKeyboardWhereItWas)
{
    // 900 x 800: the picture at x 150 to 750, black margins beside it; the
    // host's own window beyond x 900.
    const juce::Point<int> leftMargin (60, 400), rightMargin (840, 400), hostsOwn (1050, 400);

    // A click beside the picture, done once the editor has handled it: the
    // user looks before typing on.
    const auto clickBeside = [this] (EmbeddedEditor& editor, juce::Point<int> where)
    {
        ClickCounter counter (editor.window);
        return user->click (where) && user->waitFor ([&counter] { return counter.releases > 0; });
    };

    {
        SCOPED_TRACE ("the save popup opened by a click, its name being typed");
        EmbeddedEditor editor (user->host.getId(), 0, 900);
        const auto hostKeys = user->host.getKeysReceived().size();
        ASSERT_NO_FATAL_FAILURE (openThePopupAndType (editor, "Ab"));
        auto& field = editor.popup.getNameEditor();

        ASSERT_TRUE (clickBeside (editor, leftMargin));
        expectEditorTakesTheKeyboard (editor);
        user->input.type ("c");
        EXPECT_TRUE (user->waitFor ([&] { return field.getText() == "Abc"; }))
            << "after a click in the left margin the field holds \"" << field.getText() << "\"";

        // The pointer out over the host and back, nothing clicked there: the
        // keyboard is still the popup's.
        user->input.moveTo (hostsOwn.x, hostsOwn.y);
        user->waitFor ([&] { return ! editor.window.isMouseOver (true); });
        ASSERT_TRUE (clickBeside (editor, rightMargin));
        expectEditorTakesTheKeyboard (editor);
        user->input.type ("d");
        EXPECT_TRUE (user->waitFor ([&] { return field.getText() == "Abcd"; }))
            << "after a click in the right margin the field holds \"" << field.getText() << "\"";

        expectReturnSavesWithNoKeyAtTheHost (editor, "Abcd", hostKeys);
    }
    {
        SCOPED_TRACE ("the crash-report card opened by the user");
        EmbeddedEditor editor (user->host.getId(), 0, 900);
        user->setPluginWindow (editor.windowId());
        waitUntilShown (editor);
        EmbeddedEditor::showCard (editor.prompt, true);
        expectEditorTakesTheKeyboard (editor);
        const auto hostKeys = user->host.getKeysReceived().size();

        ASSERT_TRUE (clickBeside (editor, rightMargin));
        expectEditorTakesTheKeyboard (editor);
        user->input.pressKey (XK_Escape);
        EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains ("not now"); }))
            << "Escape after a click in the margin did not close the card; calls: "
            << editor.calls.joinIntoString (", ");
        EXPECT_EQ (user->host.getKeysReceived().size(), hostKeys) << "the card's Escape reached the host";
        EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after Escape closed the card";
    }
    {
        SCOPED_TRACE ("the save popup open, the user since in the host's own window");
        EmbeddedEditor editor (user->host.getId(), 0, 900);
        click (editor, editor.saveButton);
        ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
        expectEditorTakesTheKeyboard (editor);

        ASSERT_TRUE (user->click (hostsOwn));
        ASSERT_EQ (user->checkHostGetsKeys(), juce::String()) << "after a click in the host's own window";
        for (const auto margin : { leftMargin, rightMargin })
        {
            ASSERT_TRUE (clickBeside (editor, margin));
            EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after a click at " << margin.toString();
        }
        EXPECT_TRUE (editor.popup.isVisible());

        // A click into the popup takes the keyboard again.
        click (editor, editor.popup.getNameEditor());
        expectEditorTakesTheKeyboard (editor);
        user->input.pressKey (XK_Escape);
        EXPECT_TRUE (user->waitFor ([&] { return editor.calls.contains ("cancel"); }));
        EXPECT_EQ (user->checkHostGetsKeys(), juce::String()) << "after Escape closed the popup";
    }
}

TEST_F (TypingInAHostWindow, AHostsLateAnswerToAClickInTheWindowLeavesTheKeysWithTheOverlay)
{
    // The host's toolkit takes the keyboard back for the click a moment
    // after the plug-in has handled the press, and that wins over the
    // plug-in's own ask at the press: while the button is still held, or
    // once the click is done.
    struct Case
    {
        const char* what;
        bool inThePopup;
        bool answeredAfterTheClick;
    };
    const Case cases[] {
        { "a press beside the picture, answered while held", false, false },
        { "a press in the popup's name, answered while held", true, false },
        { "a click beside the picture, answered after it", false, true },
        { "a click in the popup's name, answered after it", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmbeddedEditor editor (user->host.getId(), 0, 900);
        const auto hostKeys = user->host.getKeysReceived().size();
        ASSERT_NO_FATAL_FAILURE (openThePopupAndType (editor, "Ab"));
        auto& field = editor.popup.getNameEditor();

        const auto where = c.inThePopup ? editor.centreOf (field) : juce::Point<int> (60, 400);
        ClickCounter counter (editor.window);
        const auto answered = user->host.getLateAnswersGiven();
        const auto hostHasAnswered = [&] { return user->host.getLateAnswersGiven() > answered; };
        user->host.setAnswersPressesLate (true);
        user->input.press (where.x, where.y);
        const bool waited = c.answeredAfterTheClick ? user->waitFor ([&counter] { return counter.presses > 0; })
                                                    : user->waitFor (hostHasAnswered);
        user->input.release();
        ASSERT_TRUE (waited) << (c.answeredAfterTheClick ? "the press never arrived" : "the host never answered");
        ASSERT_TRUE (user->waitFor ([&counter] { return counter.releases > 0; }));
        ASSERT_TRUE (user->waitFor (hostHasAnswered)) << "the host never answered";
        user->host.setAnswersPressesLate (false);

        EXPECT_EQ (user->checkPluginKeepsKeys(), juce::String());
        user->input.type ("c");
        EXPECT_TRUE (user->waitFor ([&] { return field.getText() == "Abc"; }))
            << "the field holds \"" << field.getText() << "\"";
        expectReturnSavesWithNoKeyAtTheHost (editor, "Abc", hostKeys);
    }
}

TEST_F (TypingInAHostWindow, AClickInTheHostRightAfterOneInTheOverlayLeavesTheKeysWithTheHost)
{
    // Just after a click in the popup a late answer of the host's would
    // still go back to the popup; the user clicking on in the host is no
    // such answer, in the host's own window or in another editor's.
    for (const bool inOtherEditor : { false, true })
    {
        SCOPED_TRACE (inOtherEditor ? "then a click on the other editor's button" : "then a click in the host's own");
        EmbeddedEditor editor (user->host.getId(), 0);
        std::unique_ptr<EmbeddedEditor> other;
        if (inOtherEditor)
        {
            other = std::make_unique<EmbeddedEditor> (user->host.getId(), 600);
            user->setPluginWindow (other->windowId());
            waitUntilShown (*other);
        }
        click (editor, editor.saveButton);
        ASSERT_TRUE (user->waitFor ([&] { return editor.popup.isVisible(); }));
        click (editor, editor.popup.getNameEditor());
        expectEditorTakesTheKeyboard (editor);

        ASSERT_TRUE (
            user->click (other != nullptr ? other->centreOf (other->saveButton) : juce::Point<int> (900, 400)));
        if (other != nullptr)
        {
            ASSERT_TRUE (user->waitFor ([&] { return other->popup.isVisible(); }));
            user->setPluginWindow (other->windowId());
            EXPECT_EQ (user->checkPluginKeepsKeys(), juce::String()) << "the other editor's popup lost the keys";
            user->input.pressKey (XK_Escape);
            EXPECT_TRUE (user->waitFor ([&] { return other->calls.contains ("cancel"); }))
                << "calls: " << other->calls.joinIntoString (", ");
        }
        else
        {
            OverlayHost::pumpUntil ([] { return false; },
                                    3 * Lanternmoth::Testing::ClickToFocusHostWindow::takeFocusAnswerDelayMs);
            EXPECT_EQ (user->checkHostGetsKeys(), juce::String());
        }
        EXPECT_TRUE (editor.popup.isVisible());
        EXPECT_TRUE (editor.calls.isEmpty()) << editor.calls.joinIntoString (", ");
    }
}
