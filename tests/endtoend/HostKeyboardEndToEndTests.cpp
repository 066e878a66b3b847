// The built bundle's editor as a Linux host shows it (the raw view in a
// window of the host's, the host's run loop), in a host that keeps the
// keyboard in a window of its own and takes it back on every click, as a GTK
// host on a desktop with a window manager does
// (tests/support/ClickToFocusHostWindow.h). Clicks and keys go through the X
// server (XTest), as a user's do. On Linux a key that reaches the plug-in's
// window never reaches the host: the plug-in takes the keyboard only while
// the user works with something that uses keys, and gives it back after.

#include "editor/MainLayout.h"
#include "engine/ParameterIDs.h"
#include "tests/endtoend/HostedView.h"
#include "tests/support/ClickToFocusSession.h"
#include "tests/support/HostXErrorHandler.h"
#include "tests/support/RequiredDisplay.h"
#include "tests/support/TempHome.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <X11/keysym.h>

namespace
{
using Lanternmoth::Testing::ClickToFocusSession;
using Lanternmoth::Testing::HostedView;
using Lanternmoth::Testing::TempHome;
namespace Layout = Lanternmoth::MainLayout;

constexpr int editorWidth = 600, editorHeight = 800;

// The host's window lies at the screen's top left and the editor fills it:
// at 600 x 800 the editor maps the design canvas onto itself at a third.
juce::Point<int> onScreen (const Layout::DesignRect& r)
{
    const auto scale = (float) editorWidth / Layout::canvasWidth;
    return { juce::roundToInt ((r.x + r.w / 2.0f) * scale), juce::roundToInt ((r.y + r.h / 2.0f) * scale) };
}

juce::Point<int> knobOnScreen (const char* parameterId)
{
    const auto* knob = std::find_if (std::begin (Layout::knobs), std::end (Layout::knobs),
                                     [parameterId] (const auto& k) { return juce::String (k.id) == parameterId; });
    return onScreen (knob->rect);
}

// The title art across the top of the editor, where a click does nothing.
const juce::Point<int> editorTitle { 300, 60 };

// The save popup's name field runs across the middle of the card, which is
// centred on the editor: at 600 x 800 it spans x 154 to 445, y 365 to 405.
const juce::Point<int> nameField { 300, 385 };

// The browser's SAVE AS button: the browser's panel spans x 18 to 582,
// y 154 to 579 at 600 x 800, and the button lies at its right.
const juce::Point<int> browserSaveAs { 421, 375 };

// The settings window's SEND TO SUPPORT button, at the right of its
// diagnostics row.
const juce::Point<int> settingsSendToSupport { 450, 283 };

// The crash-report card's body text, where a click does nothing but reach
// the card.
const juce::Point<int> crashCardBody { 270, 340 };

juce::File presetFile (const TempHome& home, const juce::String& name)
{
    return home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth").getChildFile (name + ".preset");
}

juce::File activityLog (const TempHome& home)
{
    return home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log");
}

// The log of a session of a process that is gone, busy and never closed: the
// editor offers a crash report when it opens.
void markUncleanSession (const TempHome& home)
{
    const auto log = activityLog (home);
    log.getParentDirectory().createDirectory();
    log.replaceWithText ("2024-05-01T10:00:00.000+00:00  SESSION OPEN  [pid 99999999]\n"
                         "2024-05-01T10:00:01.000+00:00  editor opened  600x800\n");
}

// A GTK2 host ends on any X error raised in its process, the plug-in's own
// included: none may reach the process's handler from the host's window going
// up to the editor closed and the window gone.
struct NoXErrors
{
    ~NoXErrors() { EXPECT_TRUE (handler.getErrors().empty()) << "X errors:\n" << handler.describeErrors(); }

    Lanternmoth::Testing::HostXErrorHandler handler;
};

// A session: a fresh home, the host's window, the editor shown in it.
struct Session
{
    // Called before the bundle loads, with the home it will find.
    explicit Session (const std::function<void (const TempHome&)>& prepareHome = {})
        : Session (prepareHome, { editorWidth, editorHeight }, HostedView::SizeAsks::followed)
    {
    }

    // A host window of this size, the editor set to it and the host
    // following the editor's size asks or not.
    Session (const std::function<void (const TempHome&)>& prepareHome, juce::Point<int> hostSize,
             HostedView::SizeAsks sizeAsksToUse)
        : size (hostSize)
        , sizeAsks (sizeAsksToUse)
    {
        if (prepareHome)
            prepareHome (home);
        view = std::make_unique<HostedView> (juce::File (LANTERNMOTH_BUILT_BUNDLE), user.host.getId(), size.x, size.y,
                                             sizeAsks);
    }

    // The editor is shown at the host's size, or what went wrong.
    juce::String open()
    {
        if (! user.isReady())
            return "no host window, or the X server has no XTest extension";
        if (view->getError().isNotEmpty())
            return view->getError();
        if (! user.waitFor (
                [this]
                { return user.input.getShownBounds (user.pluginWindow()) == juce::Rectangle<int> (size.x, size.y); }))
            return "the editor never showed at " + juce::String (size.x) + " x " + juce::String (size.y);
        return {};
    }

    // The parameter has moved from where it was.
    bool waitForChange (const char* title, double from)
    {
        return user.waitFor ([&] { return std::abs (view->getParameter (title) - from) > 0.001; });
    }

    // Where the 600 x 800 picture lies in the host's window: centred between
    // black margins when the editor keeps the host's wider size, else at its
    // left (beside it, when the host refused the editor's size, only the
    // host's view).
    juce::Point<int> pictureOffset() const
    {
        return { sizeAsks == HostedView::SizeAsks::followedThenTakenBack ? (size.x - editorWidth) / 2 : 0, 0 };
    }

    // Whether every key the host got after it had this many was a check's
    // own (z, typed only where the host should have the keyboard).
    bool hostGotOnlyChecksSince (size_t keysBefore) const
    {
        const auto keys = user.host.getKeysReceived();
        return std::all_of (keys.begin() + (long) keysBefore, keys.end(), [] (auto k) { return k == XK_z; });
    }

    // A drag up on the Drive knob turns it: no overlay lies over it.
    bool dragTurnsDrive()
    {
        const auto drive = view->getParameter ("Drive");
        const auto knob = knobOnScreen (Lanternmoth::ParameterIDs::distDrive) + pictureOffset();
        return user.drag (knob, knob - juce::Point<int> (0, 60)) && waitForChange ("Drive", drive);
    }

    // The browser opened by a click on the preset's name has the keyboard.
    bool openTheBrowser (juce::Point<int> pictureAt = {})
    {
        return user.click (onScreen (Layout::presetNameButton.rect) + pictureAt)
               && user.waitFor ([this] { return user.pluginHasTheKeyboard(); });
    }

    const juce::Point<int> size;
    const HostedView::SizeAsks sizeAsks;
    NoXErrors noXErrors;
    TempHome home;
    ClickToFocusSession user { size.x, size.y, [this] (const std::function<bool()>& condition, int timeoutMs) {
                                  return view->runUntil (condition, timeoutMs);
                              } };
    std::unique_ptr<HostedView> view; // closed before the host's window goes
};

class HostKeyboardEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { Lanternmoth::Testing::requireDisplay(); }
};

// In a host window wider than 3:4, with the crash offer shown by itself at
// open: clicks beside the picture leave the keyboard with the host; a click
// into the card takes it, and the card's Escape closes the card and gives the
// keyboard back.
void clickBesideThePictureThenIntoTheCrashOffer (HostedView::SizeAsks sizeAsks,
                                                 const std::vector<juce::Point<int>>& besideThePicture)
{
    Session session (markUncleanSession, { 900, 800 }, sizeAsks);
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;
    const auto log = activityLog (session.home);
    ASSERT_TRUE (user.waitFor ([&log] { return log.loadFileAsString().contains ("crash report offered"); }))
        << "no crash report offered";

    for (const auto beside : besideThePicture)
    {
        ASSERT_TRUE (user.click (beside));
        EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after a click at " << beside.toString();
    }

    ASSERT_TRUE (user.click (crashCardBody + session.pictureOffset()));
    ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
        << "a click into the card left the keyboard with the host";
    user.input.pressKey (XK_Escape);
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after Escape closed the card";
    EXPECT_TRUE (session.dragTurnsDrive()) << "the card is still open";
}

class TypingEndToEnd : public HostKeyboardEndToEnd
{
protected:
    // The user clicks in the editor (on its title), then opens the save
    // popup and clicks into its name field.
    static void openThePopupAndClickIntoTheName (Session& session)
    {
        auto& user = session.user;
        ASSERT_TRUE (user.click (editorTitle));
        ASSERT_TRUE (user.click (onScreen (Layout::savePresetButton.rect)));
        ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
            << "the save popup opened by a click never took the keyboard";
        ASSERT_TRUE (user.click (nameField));
        ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
            << "a click into the name left the keyboard with the host";
    }
};
} // namespace

TEST_F (HostKeyboardEndToEnd, ClicksAndDragsOnTheEditorLeaveTheKeyboardWithTheHost)
{
    Session session;
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;

    // Each step's effect shows that the plug-in has handled it (and every
    // click before it, in order).
    const auto lowMode = session.view->getParameter ("EQ Low Mode");
    ASSERT_TRUE (user.click (editorTitle));
    ASSERT_TRUE (user.click (onScreen (Layout::eqLowMode.rect)));
    ASSERT_TRUE (session.waitForChange ("EQ Low Mode", lowMode)) << "the switch did not switch";
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after a click on the title and on a switch";

    ASSERT_TRUE (session.dragTurnsDrive()) << "the knob did not turn";
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after a drag on a knob";
}

TEST_F (HostKeyboardEndToEnd, TheBrowserOpenedByAClickTakesTheKeyboardClosesOnEscapeAndGivesItBack)
{
    Session session;
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;

    ASSERT_TRUE (session.openTheBrowser()) << "the browser opened by a click never took the keyboard";
    user.input.pressKey (XK_Escape);
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after Escape closed the browser";

    // Closed: a drag on a knob under where it lay reaches the knob.
    EXPECT_TRUE (session.dragTurnsDrive()) << "the browser is still open";
}

TEST_F (HostKeyboardEndToEnd, TheGuiScaleMenuOpenedByARightClickTakesTheKeyboardUntilItCloses)
{
    Session session;
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;

    // The menu stays open and its keys reach it: down to the first size
    // (75 %), then Return, and the host's view takes that size.
    // The framework draws the menu in a window of its own, which takes the
    // keyboard.
    ASSERT_TRUE (user.click (editorTitle, 3));
    ASSERT_TRUE (user.waitFor ([&user] { return ! user.hostHasTheKeyboard() && user.input.getKeyboardWindow() != 0; }))
        << "the menu opened by a right click never took the keyboard";
    user.input.pressKey (XK_Down);
    user.input.pressKey (XK_Return);
    EXPECT_TRUE (user.waitFor (
        [&user] { return user.input.getShownBounds (user.pluginWindow()) == juce::Rectangle<int> (450, 600); }))
        << "the menu's keys chose no size: the editor shows at "
        << user.input.getShownBounds (user.pluginWindow()).toString();
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after the menu closed";
}

TEST_F (HostKeyboardEndToEnd, TheCrashOfferShownAtOpenLeavesTheKeyboardWithTheHostUntilTheUserClicksIntoIt)
{
    Session session (markUncleanSession);
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;
    const auto log = activityLog (session.home);
    ASSERT_TRUE (user.waitFor ([&log] { return log.loadFileAsString().contains ("crash report offered"); }))
        << "no crash report offered";
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after the offer showed by itself";

    // A click into the card takes the keyboard; its Escape closes it and the
    // keyboard goes back.
    ASSERT_TRUE (user.click (crashCardBody));
    ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
        << "a click into the card left the keyboard with the host";
    user.input.pressKey (XK_Escape);
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after Escape closed the card";
}

TEST_F (HostKeyboardEndToEnd, AClickBesideTheLetterboxedPictureWhileTheCrashOfferShowsLeavesTheKeyboardWithTheHost)
{
    // The host followed the editor's ask and took its own size back: the
    // picture letterboxed at x 150 to 750.
    clickBesideThePictureThenIntoTheCrashOffer (HostedView::SizeAsks::followedThenTakenBack,
                                                { { 60, 400 }, { 840, 400 } });
}

TEST_F (HostKeyboardEndToEnd, AClickInTheHostsViewBesideTheEditorWhileTheCrashOfferShowsLeavesTheKeyboardWithTheHost)
{
    // The host refused the editor's ask: the editor at x 0 to 600, only the
    // host's view beside it.
    clickBesideThePictureThenIntoTheCrashOffer (HostedView::SizeAsks::refused, { { 750, 400 } });
}

TEST_F (HostKeyboardEndToEnd, ANameTypedAroundClicksBesideTheLetterboxedPictureIsSavedWhole)
{
    // The picture letterboxed at x 150 to 750; the host takes the keyboard
    // at every click, the margins' included.
    Session session ({}, { 900, 800 }, HostedView::SizeAsks::followedThenTakenBack);
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;

    // The save popup opens with the name all selected: what is typed
    // replaces it.
    ASSERT_TRUE (user.click (onScreen (Layout::savePresetButton.rect) + session.pictureOffset()));
    ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
        << "the save popup opened by a click never took the keyboard";
    const auto hostKeys = user.host.getKeysReceived().size();
    user.input.type ("Ab");
    for (const auto& [margin, typed] :
         { std::pair (juce::Point<int> (60, 400), "c"), std::pair (juce::Point<int> (840, 400), "d") })
    {
        ASSERT_TRUE (user.click (margin));
        ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
            << "a click at " << margin.toString() << " left the keyboard with the host";
        user.input.type (typed);
    }
    // Once more, the host's toolkit answering the click for the keyboard
    // only after the editor has handled it, in a way that wins over the
    // editor's ask at the press.
    const auto answered = user.host.getLateAnswersGiven();
    user.host.setAnswersPressesLate (true);
    ASSERT_TRUE (user.click ({ 840, 400 }));
    ASSERT_TRUE (user.waitFor ([&] { return user.host.getLateAnswersGiven() > answered; }));
    user.host.setAnswersPressesLate (false);
    ASSERT_EQ (user.checkPluginKeepsKeys(), juce::String()) << "after the host's late answer to a click in the margin";
    user.input.type ("e");
    user.input.pressKey (XK_Return);

    const auto file = presetFile (session.home, "Abcde");
    EXPECT_TRUE (user.waitFor ([&file] { return file.existsAsFile(); }))
        << "no preset file " << file.getFullPathName() << ": the name lost what was typed after a click";
    EXPECT_TRUE (session.hostGotOnlyChecksSince (hostKeys)) << "keys typed into the name reached the host";
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after Return closed the popup";
}

// Letterboxed at 900 x 800 (the picture at x 150 to 750), the host taking the
// keyboard at every click: a click on each kind of place leaves the keys
// where they were, unless it opens or closes what has them.
TEST_F (HostKeyboardEndToEnd, AClickOnEachKindOfPlaceWithTheKeysAtTheHostLeavesThemThere)
{
    Session session (markUncleanSession, { 900, 800 }, HostedView::SizeAsks::followedThenTakenBack);
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;
    const auto offset = session.pictureOffset();
    const auto log = activityLog (session.home);
    ASSERT_TRUE (user.waitFor ([&log] { return log.loadFileAsString().contains ("crash report offered"); }))
        << "no crash report offered";

    // The card that showed by itself lies over the picture: the Output knob
    // lies beside it, under its backdrop, whose click dismisses it.
    ASSERT_TRUE (user.click (knobOnScreen (Lanternmoth::ParameterIDs::outputGain) + offset));
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after a click beside the card";
    ASSERT_TRUE (session.dragTurnsDrive()) << "the card is still open";

    const struct
    {
        const char* what;
        juce::Point<int> where;
    } places[] { { "on a knob", knobOnScreen (Lanternmoth::ParameterIDs::outputGain) + offset },
                 { "on a switch", onScreen (Layout::eqLowMode.rect) + offset },
                 { "on the title", editorTitle + offset },
                 { "in the left margin", { 60, 400 } },
                 { "in the right margin", { 840, 400 } } };
    for (const auto& place : places)
    {
        ASSERT_TRUE (user.click (place.where));
        EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after a click " << place.what;
    }
}

TEST_F (HostKeyboardEndToEnd, AClickOnEachKindOfPlaceLeavesTheKeysWithTheOverlayTheUserOpenedUntilItCloses)
{
    // The settings' click areas answer once they are drawn, as the user sees them.
    const auto openTheSettings = [] (Session& session)
    {
        auto& user = session.user;
        const auto button = settingsSendToSupport + session.pictureOffset();
        const auto underTheButton = user.input.getShownColour (button.x, button.y);
        return user.click (onScreen (Layout::settingsButton.rect) + session.pictureOffset())
               && user.waitFor ([&user] { return user.pluginHasTheKeyboard(); })
               && user.waitFor ([&user, button, underTheButton]
                                { return user.input.getShownColour (button.x, button.y) != underTheButton; });
    };
    struct Overlay
    {
        const char* name;
        bool offersACrashReport;
        std::function<bool (Session&)> open; // by the user's clicks, the keys then in it
        juce::Point<int> inside;             // in the picture, where a click does nothing but reach it
    };
    // The crash offer first: a process offers it at its first editor only.
    const Overlay overlays[] {
        { "the crash-report card, clicked into", true,
          [] (Session& s)
          {
              const auto log = activityLog (s.home);
              return s.user.waitFor ([&log] { return log.loadFileAsString().contains ("crash report offered"); })
                     && s.user.click (crashCardBody + s.pictureOffset())
                     && s.user.waitFor ([&s] { return s.user.pluginHasTheKeyboard(); });
          },
          crashCardBody },
        { "the browser", false, [] (Session& s) { return s.openTheBrowser (s.pictureOffset()); }, { 460, 253 } },
        { "the save popup",
          false,
          [] (Session& s)
          {
              return s.user.click (onScreen (Layout::savePresetButton.rect) + s.pictureOffset())
                     && s.user.waitFor ([&s] { return s.user.pluginHasTheKeyboard(); });
          },
          { 300, 330 } },
        { "the settings", false, openTheSettings, { 117, 425 } },
        { "the diagnostics card", false,
          [openTheSettings] (Session& s)
          {
              // It takes the settings' place: beside it, where the settings
              // lay, the backdrop shows.
              const auto besideTheCard = juce::Point<int> (530, 500) + s.pictureOffset();
              if (! openTheSettings (s))
                  return false;
              const auto settingsShown = s.user.input.getShownColour (besideTheCard.x, besideTheCard.y);
              return s.user.click (settingsSendToSupport + s.pictureOffset())
                     && s.user.waitFor (
                         [&s, besideTheCard, settingsShown]
                         { return s.user.input.getShownColour (besideTheCard.x, besideTheCard.y) != settingsShown; })
                     && s.user.waitFor ([&s] { return s.user.pluginHasTheKeyboard(); });
          },
          crashCardBody },
    };

    for (const auto& overlay : overlays)
    {
        // Closed by Escape, and by a click beside it in the picture (on a
        // control under its backdrop); the crash offer, shown once, by the
        // click only.
        for (const bool byEscape : { false, true })
        {
            if (byEscape && overlay.offersACrashReport)
                continue;
            SCOPED_TRACE (juce::String (overlay.name)
                          + (byEscape ? ", closed by Escape" : ", closed by a click beside it"));
            Session session (overlay.offersACrashReport ? markUncleanSession : std::function<void (const TempHome&)>(),
                             { 900, 800 }, HostedView::SizeAsks::followedThenTakenBack);
            ASSERT_EQ (session.open(), juce::String());
            auto& user = session.user;
            ASSERT_TRUE (overlay.open (session)) << "it never opened with the keyboard";

            // Beside the picture and inside the overlay, each followed by a
            // key: the keys stay with the overlay.
            const auto hostKeys = user.host.getKeysReceived().size();
            const struct
            {
                const char* what;
                juce::Point<int> where;
            } places[] { { "in the left margin", { 60, 400 } },
                         { "inside it", overlay.inside + session.pictureOffset() },
                         { "in the right margin", { 840, 400 } } };
            for (const auto& place : places)
            {
                ASSERT_TRUE (user.click (place.where));
                ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
                    << "a click " << place.what << " left the keyboard with the host";
                user.input.type ("x");
            }

            if (byEscape)
                user.input.pressKey (XK_Escape);
            else
                ASSERT_TRUE (
                    user.click (knobOnScreen (Lanternmoth::ParameterIDs::outputGain) + session.pictureOffset()));
            EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after it closed";
            EXPECT_TRUE (session.hostGotOnlyChecksSince (hostKeys)) << "keys typed while it was open reached the host";
            EXPECT_TRUE (session.dragTurnsDrive()) << "it did not close";
        }
    }
}

TEST_F (HostKeyboardEndToEnd, TheDiagnosticsCardOpenedFromTheSettingsKeepsTheKeyboardTheSettingsHad)
{
    Session session;
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;
    const auto log = activityLog (session.home);

    // The card takes the settings window's place: the keyboard stays with
    // the plug-in, and the card's Escape closes it.
    // The settings' buttons answer once they are drawn, as the user sees them.
    const auto underTheButton = user.input.getShownColour (settingsSendToSupport.x, settingsSendToSupport.y);
    ASSERT_TRUE (user.click (onScreen (Layout::settingsButton.rect)));
    ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
        << "the settings opened by a click never took the keyboard";
    ASSERT_TRUE (user.waitFor (
        [&user, underTheButton]
        { return user.input.getShownColour (settingsSendToSupport.x, settingsSendToSupport.y) != underTheButton; }))
        << "the settings never showed";
    ASSERT_TRUE (user.click (settingsSendToSupport));
    ASSERT_TRUE (user.waitFor ([&log] { return log.loadFileAsString().contains ("diagnostics report opened"); }))
        << "no diagnostics card";
    EXPECT_EQ (user.checkPluginKeepsKeys(), juce::String()) << "after the card took the settings' place";
    const auto hostKeys = user.host.getKeysReceived().size();
    user.input.pressKey (XK_Escape);
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after Escape closed the card";
    EXPECT_TRUE (session.hostGotOnlyChecksSince (hostKeys)) << "the card's Escape reached the host";

    // Closed: a drag on a knob reaches the knob.
    EXPECT_TRUE (session.dragTurnsDrive()) << "the card is still open";
}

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
        ASSERT_EQ (session.open(), juce::String());
        auto& user = session.user;
        openThePopupAndClickIntoTheName (session);

        // Clear the field, type with an accent and a slip mended with
        // backspace, then close the popup with the key.
        const auto hostKeys = user.host.getKeysReceived().size();
        user.input.pressKey (XK_a, true);
        user.input.type (typed + "x");
        user.input.pressKey (XK_BackSpace);
        user.input.pressKey (c.closingKey);

        const auto file = presetFile (session.home, typed);
        if (c.saves)
        {
            EXPECT_TRUE (user.waitFor ([&file] { return file.existsAsFile(); }))
                << "no preset file " << file.getFullPathName();
        }
        EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after the name closed";
        EXPECT_EQ (file.existsAsFile(), c.saves);
        EXPECT_TRUE (session.hostGotOnlyChecksSince (hostKeys)) << "keys typed into the name reached the host";
    }
}

TEST_F (TypingEndToEnd, ANameTypedInTheSavePopupOpenedFromTheBrowserNamesThePresetAndEscapeThenClosesTheBrowser)
{
    Session session;
    ASSERT_EQ (session.open(), juce::String());
    auto& user = session.user;

    // The popup opened by a click in the browser has the focus in its name,
    // which it opens with all selected: what is typed replaces it.
    ASSERT_TRUE (session.openTheBrowser()) << "the browser opened by a click never took the keyboard";
    ASSERT_TRUE (user.click (browserSaveAs));
    ASSERT_TRUE (user.waitFor ([&user] { return user.pluginHasTheKeyboard(); }))
        << "the click in the browser left the keyboard with the host";
    const auto typed = juce::String::fromUTF8 ("Snare \xc3\xa9");
    user.input.type (typed);
    user.input.pressKey (XK_Return);
    const auto file = presetFile (session.home, typed);
    EXPECT_TRUE (user.waitFor ([&file] { return file.existsAsFile(); }))
        << "no preset file " << file.getFullPathName() << ": the typed name went elsewhere";

    // The browser is still open and has the keys: its Escape closes it, and
    // the host gets its keyboard back.
    EXPECT_FALSE (user.hostHasTheKeyboard());
    user.input.pressKey (XK_Escape);
    EXPECT_EQ (user.checkHostGetsKeys(), juce::String()) << "after Escape closed the browser";
    EXPECT_TRUE (session.dragTurnsDrive()) << "the browser is still open";
}

TEST_F (TypingEndToEnd, ClosingTheEditorWhileTheNameHasTheKeyboardGivesTheHostItsKeyboardBack)
{
    for (const bool overTheBrowser : { false, true })
    {
        SCOPED_TRACE (overTheBrowser ? "the popup opened from the browser" : "the popup opened from the editor");
        Session session;
        ASSERT_EQ (session.open(), juce::String());
        if (overTheBrowser)
        {
            ASSERT_TRUE (session.openTheBrowser());
            ASSERT_TRUE (session.user.click (browserSaveAs));
            ASSERT_TRUE (session.user.click (nameField));
            ASSERT_TRUE (session.user.waitFor ([&session] { return session.user.pluginHasTheKeyboard(); }));
        }
        else
        {
            openThePopupAndClickIntoTheName (session);
        }

        session.view->closeView();
        EXPECT_EQ (session.user.checkHostGetsKeys(), juce::String());
    }
}
