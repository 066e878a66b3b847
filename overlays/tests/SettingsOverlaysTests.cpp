// The editor's side of the settings window and the prompts, against real
// files in a temporary HOME, a real HTTP server on 127.0.0.1 standing in for
// the backend, and a captured desktop opener.

#include "editor/CanvasMapping.h"
#include "overlays/SettingsOverlays.h"
#include "overlays/SupportEmail.h"
#include "overlays/tests/SettingsTestHost.h"
#include "services/ActivityLog.h"
#include "services/CrashReportConsent.h"
#include "services/UpdateSkipFile.h"
#include "services/UserFolders.h"
#include "services/tests/LocalHttpServer.h"
#include "tests/support/KeyPresses.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>

namespace
{
using namespace Lanternmoth;
using Lanternmoth::Diagnostics::ActivityLog;
using Lanternmoth::Testing::LocalHttpServer;
using Lanternmoth::Testing::pressKeyOn;
using Lanternmoth::Testing::ScriptedReply;
using Lanternmoth::Testing::SettingsTestHost;
using State = CrashReportPrompt::State;

// Every request to the backend must carry this value in its apikey header.
const juce::String apiKey ("overlay-test-key");
// The update prompt accepts this download link; the cases below vary its host and scheme around
// it.
const juce::String trustedLink ("https://greyfernhall.com/lanternmoth/download");
// Support address, manual, web site and an empty fourth entry, handed to Services::links in this
// order.
const juce::String testerLinks[] { "support@example.com", "https://example.com/manual", "https://example.com", "" };

// A session that opened in a process that is gone and never closed.
const juce::String uncleanSession ("2024-05-01T10:00:00.000Z  SESSION OPEN  [pid 99999999]\n"
                                   "2024-05-01T10:00:01.000Z  editor opened  600x800\n");
// The same, but nothing ever happened in it.
const juce::String idleSession ("2024-05-01T10:00:00.000Z  SESSION OPEN  [pid 99999999]\n");
// Ends with SESSION CLOSE for the same pid, so that previous run counts as closed.
const juce::String cleanSession ("2024-05-01T10:00:00.000Z  SESSION OPEN  [pid 99999999]\n"
                                 "2024-05-01T10:00:01.000Z  editor opened  600x800\n"
                                 "2024-05-01T10:09:00.000Z  SESSION CLOSE  [pid 99999999]\n");

// Builds the version endpoint's JSON body. Once wrapped in the var, the DynamicObject is held by
// the var's reference count, so the raw new needs no delete.
std::string versionReply (const juce::String& version, const juce::String& url, const juce::String& notes = {})
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", version);
    object->setProperty ("url", url);
    object->setProperty ("notes", notes);
    // The second argument asks for the JSON on one line.
    return juce::JSON::toString (juce::var (object), true).toStdString();
}

// A stand-in editor window that keeps its children on its 3:4 picture, as
// the editor's resized does.
struct PictureHost : Testing::SettingsTestHost
{
    using SettingsTestHost::SettingsTestHost;
    // Gives every child the 3:4 picture inside the window, which is what the overlay bounds are
    // compared with.
    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (CanvasMapping::pictureIn (getLocalBounds()));
    }
};

// One editor's worth of overlays over a stand-in editor window.
struct Editor
{
    // Members are built in declaration order, so clock, host, desktop and the records exist before
    // overlays, declared last, is constructed with hooks that capture this Editor.
    Editor (const juce::String& backendUrl, ActivityLog& log,
            std::function<Art::ArtSource (const char*)> lookup = Art::makeArtSource,
            juce::Point<int> size = { 600, 800 })
        : host (size.x, size.y)
        , overlays (host, desktop, makeHooks (*this), makeServices (backendUrl, log, std::move (lookup)))
    {
        // Run once by hand so the overlays get their picture bounds before any test reads them.
        host.resized();
        // Replaces the opener after construction. Each launch is recorded as its arguments joined
        // by "|" and reported as successful, so the tests can compare with "xdg-open|<link>".
        desktop.launch = [this] (const juce::StringArray& arguments)
        {
            launched.add (arguments.joinIntoString ("|"));
            return true;
        };
    }

    static SettingsOverlays::EditorHooks makeHooks (Editor& editor)
    {
        SettingsOverlays::EditorHooks hooks;
        // Records each width the overlays ask the editor for, as checked in the GUI-scale test.
        hooks.setEditorWidth = [&editor] (int width) { editor.widthsAsked.add (width); };
        hooks.currentArtTier = [] { return 0.35f; };
        // Counts state-change notices: one when a check starts and another when its result lands.
        hooks.updateStateChanged = [&editor] { ++editor.updateNotices; };
        // The same value is passed to SupportEmail::describeRunningPlugin in the contact-support
        // test, so the composed mail matches.
        hooks.wrapperType = 2;
        // Calls through the member at each call, not a copy, so a test can replace editor.clock
        // after construction and the overlays follow it.
        hooks.clock = [&editor] { return editor.clock(); };
        return hooks;
    }

    static SettingsOverlays::Services makeServices (const juce::String& backendUrl, ActivityLog& log,
                                                    std::function<Art::ArtSource (const char*)> lookup)
    {
        SettingsOverlays::Services services;
        // An empty backendUrl gives an endpoint with no backend, which makes checks and sends fail
        // at once.
        services.endpoint = BackendEndpoint (backendUrl, apiKey);
        services.log = &log;
        services.links = { testerLinks[0], testerLinks[1], testerLinks[2], testerLinks[3] };
        services.artLookup = std::move (lookup);
        return services;
    }

    // The editor's timer steps that concern the overlays, in its order.
    void tick()
    {
        // Same order as the editor's timer: the update check is polled first, then the prompts
        // step, then the settings window steps.
        overlays.pollUpdateCheck();
        overlays.runPromptSteps();
        overlays.runSettingsTimerSteps();
    }

    // Ticks (letting the message loop run) until the condition holds.
    template <typename Condition>
    bool tickUntil (Condition&& condition, int timeoutMs = 10000)
    {
        // Each round runs one tick and then tests the condition. The call returns false if the
        // timeout passes first, which the callers turn into ASSERT failures.
        return Lanternmoth::Testing::pumpUntil (
            [&]
            {
                tick();
                return condition();
            },
            timeoutMs);
    }

    bool finishCheck()
    {
        // A check is finished once the status leaves "Checking...", whatever it turned into.
        return tickUntil ([this] { return overlays.getUpdateState().status != "Checking..."; });
    }

    // The editor's millisecond clock: the framework's counter unless a test sets its own.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    PictureHost host;
    DesktopBridge desktop;
    juce::StringArray launched;
    juce::Array<int> widthsAsked;
    int updateNotices = 0;
    SettingsOverlays overlays;
};

class SettingsOverlaysTest : public ::testing::Test
{
protected:
    // Process-wide flags remember prompts already shown or offered. Clearing them on both sides
    // keeps one test from silencing the next.
    SettingsOverlaysTest() { SettingsOverlays::forgetProcessWideFlags(); }
    ~SettingsOverlaysTest() override { SettingsOverlays::forgetProcessWideFlags(); }

    juce::File logFile() const { return home.getHome().getChildFile ("diagnostics.log"); }

    // A log whose previous session is the given text.
    std::unique_ptr<ActivityLog> makeLog (const juce::String& previous)
    {
        // The file is deleted before an ActivityLog opens on it, so a stale file from an earlier
        // case cannot become the previous session.
        logFile().deleteFile();
        // With non-empty text, the new ActivityLog finds that text as its previous session.
        if (previous.isNotEmpty())
            logFile().replaceWithText (previous);
        return std::make_unique<ActivityLog> (logFile());
    }

    int logLinesWith (const juce::String& text) const
    {
        // Reads the whole log file back, so lines written by every Editor in the test are counted.
        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        int count = 0;
        for (const auto& line : lines)
            count += line.contains (text) ? 1 : 0;
        return count;
    }

    // Resolved through resolveUserFile; TempHome points the home at a temporary folder.
    static juce::File consentFile() { return resolveUserFile ("diagnostics-consent.txt"); }

    // Declared before log, so the temporary home exists when makeLog places the log file in it.
    Testing::TempHome home;
    LocalHttpServer server;
    // Starts with no previous session; cases that need one replace it with makeLog.
    std::unique_ptr<ActivityLog> log = makeLog ({});
};
} // namespace

//==============================================================================
// When the update prompt shows

TEST_F (SettingsOverlaysTest, TheUpdatePromptShowsOnlyForANewerUnskippedVersionWhenNothingElseIsOpen)
{
    // Which other window is open when the check ends.
    enum class Cover
    {
        none,
        settings,
        crashPrompt
    };
    struct Case
    {
        const char* name;
        juce::String version, url, skipped;
        bool userInitiated = false;
        Cover cover = Cover::none;
        bool shownBefore = false; // another editor of the process showed it
        bool expected = false;
    };
    // The installed version is 1.1.4. A skipped version at or above the latest silences it; "v1.3"
    // shows that a leading v still parses. Links with a lookalike host or plain http, user-started
    // checks and a prompt already shown in this process all keep it hidden.
    const Case cases[] {
        { "newer", "1.2.0", trustedLink, {}, false, Cover::none, false, true },
        { "same version", "1.1.4", trustedLink, {}, false, Cover::none, false, false },
        { "older", "1.0.9", trustedLink, {}, false, Cover::none, false, false },
        { "skipped this one", "1.2.0", trustedLink, "1.2.0", false, Cover::none, false, false },
        { "skipped a newer one", "1.2.0", trustedLink, "v1.3", false, Cover::none, false, false },
        { "skipped an older one", "1.2.0", trustedLink, "1.1.9", false, Cover::none, false, true },
        { "user-started check", "1.2.0", trustedLink, {}, true, Cover::none, false, false },
        { "untrusted link", "1.2.0", "https://greyfernhall.com.example.net/get", {}, false, Cover::none, false, false },
        { "plain http link", "1.2.0", "http://greyfernhall.com/get", {}, false, Cover::none, false, false },
        { "settings open", "1.2.0", trustedLink, {}, false, Cover::settings, false, true },
        { "crash prompt open", "1.2.0", trustedLink, {}, false, Cover::crashPrompt, false, true },
        { "shown by another editor", "1.2.0", trustedLink, {}, false, Cover::none, true, false },
        // A version outside the grammar (here one that would forge a log line) is no update at all.
        { "forged version",
          "1.2.0\n2024-05-01T10:00:00.000Z  SESSION CLOSE  [pid 1]",
          trustedLink,
          {},
          false,
          Cover::none,
          false,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts as a fresh process with no skip file.
        SettingsOverlays::forgetProcessWideFlags();
        getUpdateSkipFile().deleteFile();
        if (c.skipped.isNotEmpty())
        {
            ASSERT_TRUE (writeSkippedUpdateVersion (c.skipped));
        }
        if (c.shownBefore)
        {
            // Another editor of this process takes the prompt first.
            server.setReply (ScriptedReply::json (versionReply ("1.2.0", trustedLink)));
            // This Editor is destroyed at the end of the block; the process-wide flag it set is
            // what the second editor must respect.
            Editor first (server.getBaseUrl(), *log);
            first.overlays.startUpdateCheck (false);
            ASSERT_TRUE (first.tickUntil ([&] { return first.overlays.getUpdatePrompt().isVisible(); }));
        }

        // Notes are set to "Notes" so the prompt's text can be checked below.
        server.setReply (ScriptedReply::json (versionReply (c.version, c.url, "Notes")));
        Editor editor (server.getBaseUrl(), *log);
        if (c.cover == Cover::settings)
            editor.overlays.showSettings();
        if (c.cover == Cover::crashPrompt)
            editor.overlays.showDiagnosticsReport();

        editor.overlays.startUpdateCheck (c.userInitiated);
        // After the check ends, five more ticks give the prompt every chance to appear.
        ASSERT_TRUE (editor.finishCheck());
        for (int i = 0; i < 5; ++i)
            editor.tick();

        auto& prompt = editor.overlays.getUpdatePrompt();
        if (c.cover != Cover::none)
        {
            // Not over another window: it waits until that one closes.
            EXPECT_FALSE (prompt.isVisible());
            // Hiding whichever window covered it, then one tick, is all the prompt needs to appear
            // in the covered cases.
            editor.overlays.getSettingsWindow().setVisible (false);
            editor.overlays.getCrashPrompt().setVisible (false);
            editor.tick();
        }
        EXPECT_EQ (prompt.isVisible(), c.expected);
        if (c.expected)
        {
            EXPECT_EQ (prompt.getInstalledVersion(), "1.1.4");
            EXPECT_EQ (prompt.getLatestVersion(), c.version);
            EXPECT_EQ (prompt.getDownloadUrl(), c.url);
            EXPECT_EQ (prompt.getNotes(), "Notes");
            // 600 x 800 is already 3:4, so the picture fills the host.
            EXPECT_EQ (prompt.getBounds(), editor.host.getLocalBounds());
        }

        // Handled: nothing later in this editor's life brings it up (again).
        prompt.setVisible (false);
        // Flags and skip file are cleared, yet this editor must still not show the prompt again:
        // it keeps its own record of having shown it.
        SettingsOverlays::forgetProcessWideFlags();
        getUpdateSkipFile().deleteFile();
        for (int i = 0; i < 3; ++i)
            editor.tick();
        EXPECT_EQ (prompt.isVisible(), false);
    }
    // No SESSION CLOSE may appear in the log; the forged version must not have written its text
    // there as a line.
    EXPECT_EQ (logLinesWith ("SESSION CLOSE"), 0);
}

TEST_F (SettingsOverlaysTest, ACheckFromTheTimerReachesThePromptAndSkippingKeepsLaterChecksQuiet)
{
    // The newline in the notes comes back as a space in the prompt's text.
    server.setReply (ScriptedReply::json (versionReply ("1.2.0", trustedLink, "Faster\ntape.")));
    {
        Editor editor (server.getBaseUrl(), *log);
        editor.overlays.startUpdateCheck (false);
        // Starting the check sets "Checking..." and sends one notice before anything arrives.
        EXPECT_EQ (editor.overlays.getUpdateState().status, "Checking...");
        EXPECT_EQ (editor.updateNotices, 1);
        ASSERT_TRUE (editor.tickUntil ([&] { return editor.overlays.getUpdatePrompt().isVisible(); }));
        EXPECT_TRUE (editor.overlays.isUpdateAvailable());
        EXPECT_EQ (editor.updateNotices, 2);
        EXPECT_EQ (editor.overlays.getUpdatePrompt().getNotes(), "Faster tape.");

        // One GET, to the version path, carrying the key.
        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].method, "GET");
        EXPECT_EQ (requests[0].path, "/functions/v1/version");
        EXPECT_EQ (requests[0].header ("apikey"), apiKey.toStdString());
        EXPECT_EQ (logLinesWith ("update prompt shown  1.2.0"), 1);

        // Skip, as the user clicks it.
        auto& prompt = editor.overlays.getUpdatePrompt();
        editor.host.snapshot();
        editor.host.click (prompt.getSkipBounds().getCentre());
        EXPECT_FALSE (prompt.isVisible());
        // The skip file holds exactly the version text, nothing more.
        EXPECT_EQ (readSkippedUpdateVersion(), "1.2.0");
        EXPECT_EQ (getUpdateSkipFile().loadFileAsString(), "1.2.0");
        EXPECT_EQ (logLinesWith ("update skipped  1.2.0"), 1);
        // Skipping launches nothing through the opener.
        EXPECT_TRUE (editor.launched.isEmpty());
    }

    // A later process checks again: the skipped version stays quiet.
    SettingsOverlays::forgetProcessWideFlags();
    Editor later (server.getBaseUrl(), *log);
    later.overlays.startUpdateCheck (false);
    ASSERT_TRUE (later.finishCheck());
    for (int i = 0; i < 10; ++i)
        later.tick();
    EXPECT_FALSE (later.overlays.getUpdatePrompt().isVisible());
    EXPECT_EQ (logLinesWith ("update prompt shown"), 1);
    // The second process still asked the server; only the prompt stays quiet.
    EXPECT_EQ (server.getRequestCount(), 2u);

    // And the settings still show it as available, with its link.
    const auto state = later.overlays.makeSettingsState();
    EXPECT_EQ (state.updateStatus, "1.2.0 available");
    EXPECT_EQ (state.updateUrl, trustedLink);
}

TEST_F (SettingsOverlaysTest, DownloadOpensOnlyATrustedLinkAndAlwaysClosesThePrompt)
{
    server.setReply (ScriptedReply::json (versionReply ("1.2.0", trustedLink)));
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.startUpdateCheck (false);
    ASSERT_TRUE (editor.tickUntil ([&] { return editor.overlays.getUpdatePrompt().isVisible(); }));

    auto& prompt = editor.overlays.getUpdatePrompt();
    editor.host.snapshot();
    editor.host.click (prompt.getDownloadBounds().getCentre());
    EXPECT_FALSE (prompt.isVisible());
    // The opener gets two arguments, xdg-open and the link.
    EXPECT_EQ (editor.launched, juce::StringArray ({ "xdg-open|" + trustedLink }));

    // Whatever reaches the choice, only the trusted domain opens.
    for (const auto* link : { "https://greyfernhall.com.evil.net/x", "https://evil.net/greyfernhall.com",
                              "https://user@greyfernhall.com/x", "http://greyfernhall.com/x", "javascript:alert(1)" })
    {
        editor.launched.clear();
        prompt.setVisible (true);
        prompt.onDownload (link);
        EXPECT_TRUE (editor.launched.isEmpty()) << link;
        EXPECT_FALSE (prompt.isVisible());
    }

    // LATER only closes.
    prompt.setVisible (true);
    // LATER hides the prompt without writing a skip file.
    prompt.onLater();
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_EQ (getUpdateSkipFile().existsAsFile(), false);
}

TEST_F (SettingsOverlaysTest, AUserStartedCheckShowsItsProgressInTheSettingsAndNeverThePrompt)
{
    server.setReply (ScriptedReply::json (versionReply ("1.2.0", trustedLink)));
    Editor editor (server.getBaseUrl(), *log);
    auto& window = editor.overlays.getSettingsWindow();
    editor.overlays.showSettings();

    // The settings' button starts a user-started check; its progress shows in the window's state,
    // and no link is shown while it runs.
    window.getCallbacks().onCheckForUpdates();
    EXPECT_EQ (window.getState().updateStatus, "Checking...");
    EXPECT_TRUE (window.getState().updateUrl.isEmpty());

    // A second press while it runs changes nothing.
    window.getCallbacks().onCheckForUpdates();

    // Only one request reaches the server (checked at the end), so the second press started
    // nothing.
    ASSERT_TRUE (editor.finishCheck());
    EXPECT_EQ (window.getState().updateStatus, "1.2.0 available");
    EXPECT_EQ (window.getState().updateUrl, trustedLink);
    // Even with the settings closed, a user-started check never raises the prompt.
    window.setVisible (false);
    for (int i = 0; i < 10; ++i)
        editor.tick();
    EXPECT_FALSE (editor.overlays.getUpdatePrompt().isVisible());
    EXPECT_EQ (server.getRequestCount(), 1u);
}

TEST_F (SettingsOverlaysTest, WithoutABackendTheCheckEndsAtOnceAsCouldNotCheck)
{
    // With no backend, the check ends as "Couldn't check" and no request is made.
    Editor editor ({}, *log);
    editor.overlays.startUpdateCheck (false);
    ASSERT_TRUE (editor.finishCheck());
    EXPECT_EQ (editor.overlays.getUpdateState().status, "Couldn't check");
    EXPECT_FALSE (editor.overlays.isUpdateAvailable());
    EXPECT_EQ (server.getRequestCount(), 0u);
}

//==============================================================================
// When a crash report is offered

TEST_F (SettingsOverlaysTest, ACrashReportIsOfferedOnceAfterAnUncleanBusySessionUnlessTheUserSaidNever)
{
    struct Case
    {
        const char* name;
        juce::String previous;
        // Null means no consent file at all.
        const char* consent; // file text; null: no file
        bool offeredBefore;  // another editor of the process checked first
        bool expected;
    };
    // Only "never", with spaces and case ignored, suppresses the offer; other words do not. A
    // session that did nothing after opening is not offered, and neither is a closed session or a
    // missing log.
    const Case cases[] {
        { "unclean", uncleanSession, nullptr, false, true },
        { "unclean, declined before", uncleanSession, "declined", false, true },
        { "unclean, never", uncleanSession, "  NEVER\n", false, false },
        { "unclean, other word", uncleanSession, "always", false, true },
        { "unclean but idle", idleSession, nullptr, false, false },
        { "clean", cleanSession, nullptr, false, false },
        { "no log", {}, nullptr, false, false },
        { "second editor", uncleanSession, nullptr, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsOverlays::forgetProcessWideFlags();
        log = makeLog (c.previous);
        consentFile().deleteFile();
        if (c.consent != nullptr)
        {
            ASSERT_TRUE (consentFile().replaceWithText (c.consent));
        }

        if (c.offeredBefore)
        {
            // The first editor takes the offer at its first tick; the second editor in the process
            // must not offer it again.
            Editor first (server.getBaseUrl(), *log);
            first.tick();
            EXPECT_TRUE (first.overlays.getCrashPrompt().isVisible());
        }

        Editor editor (server.getBaseUrl(), *log);
        editor.tick();
        auto& prompt = editor.overlays.getCrashPrompt();
        EXPECT_EQ (prompt.isVisible(), c.expected);
        // The offer is logged once per process, whichever editor showed it.
        EXPECT_EQ (logLinesWith ("crash report offered"), c.expected || c.offeredBefore ? 1 : 0);
        if (c.expected)
        {
            EXPECT_EQ (prompt.getState(), State::Offer);
            EXPECT_EQ (prompt.getTitleText(), "UNEXPECTED SHUTDOWN");
            EXPECT_TRUE (prompt.hasArt());
            // The preview carries the reason line and the previous session's text.
            EXPECT_TRUE (prompt.getPreviewText().contains ("Reason: sent after a crash was detected\n"));
            EXPECT_TRUE (prompt.getPreviewText().contains ("SESSION OPEN  [pid 99999999]"));
        }

        // Asked once per editor and per process: later ticks change nothing.
        prompt.setVisible (false);
        for (int i = 0; i < 3; ++i)
            editor.tick();
        EXPECT_FALSE (prompt.isVisible());
    }
}

TEST_F (SettingsOverlaysTest, DismissingTheOfferStoresDeclinedButDismissingTheDiagnosticsWindowDoesNot)
{
    log = makeLog (uncleanSession);
    Editor editor (server.getBaseUrl(), *log);
    editor.tick();
    auto& prompt = editor.overlays.getCrashPrompt();
    ASSERT_TRUE (prompt.isVisible());

    editor.host.snapshot();
    // NOT NOW stores "declined" as the consent text.
    editor.host.click (prompt.getSecondaryBounds().getCentre()); // NOT NOW
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_EQ (consentFile().loadFileAsString(), "declined");

    consentFile().deleteFile();
    editor.overlays.showSettings();
    // Opening the report from the settings hides the settings window and retitles the card for a
    // manual send.
    editor.overlays.showDiagnosticsReport();
    EXPECT_FALSE (editor.overlays.getSettingsWindow().isVisible());
    EXPECT_EQ (prompt.getTitleText(), "SEND DIAGNOSTICS");
    EXPECT_TRUE (prompt.getPreviewText().contains ("Reason: sent manually by you\n"));
    EXPECT_EQ (logLinesWith ("diagnostics report opened from settings"), 1);
    editor.host.snapshot();
    // Escape closes the manual card and writes no consent.
    EXPECT_TRUE (pressKeyOn (prompt, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_FALSE (consentFile().exists());

    editor.overlays.showDiagnosticsReport();
    editor.host.snapshot();
    // The never-ask button stores consentNever.
    editor.host.click (prompt.getNeverAskBounds().getCentre());
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_EQ (Diagnostics::getCrashReportConsent(), Diagnostics::consentNever);
}

TEST_F (SettingsOverlaysTest, AReportWithTheUsersNoteReachesTheServerAndItsReferenceIsShown)
{
    server.setReply (ScriptedReply::json (R"({"reference":"LM-7781"})"));
    // A breadcrumb carrying the full home path; the report body must show it as ~.
    log->writeLine ("knob turned in " + home.getHome().getFullPathName() + "/project");
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.showSettings();
    editor.overlays.showDiagnosticsReport();
    auto& prompt = editor.overlays.getCrashPrompt();
    // Surrounding blanks are trimmed in the body sent, yet kept in the editor's text.
    prompt.getNoteEditor().setText ("  it crackled on bar 12  ");

    editor.host.snapshot();
    editor.host.click (prompt.getSendBounds().getCentre());
    // The click moves the card to Sending at once; Sent comes only through ticks.
    EXPECT_EQ (prompt.getState(), State::Sending);
    ASSERT_TRUE (editor.tickUntil ([&] { return prompt.getState() == State::Sent; }));
    EXPECT_EQ (prompt.getReference(), "LM-7781");
    EXPECT_TRUE (prompt.getBodyText().endsWith ("  Reference: LM-7781"));
    EXPECT_EQ (logLinesWith ("crash report sent"), 1);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/functions/v1/crash-report");
    const auto json = juce::JSON::parse (
        juce::String::fromUTF8 (requests[0].body.data(), (int) requests[0].body.size()));
    EXPECT_EQ (json["user_note"].toString(), "it crackled on bar 12");
    // Opened by hand, so after_crash is false.
    EXPECT_EQ ((bool) json["after_crash"], false);
    EXPECT_EQ (json["app_version"].toString(), "1.1.4");
    EXPECT_TRUE (json["breadcrumbs"].toString().contains ("knob turned in ~/project"));
    EXPECT_FALSE (json["breadcrumbs"].toString().contains (home.getHome().getFullPathName()));

    // CLOSE hides it; the next opening from the settings starts over.
    editor.host.snapshot();
    editor.host.click (prompt.getSecondaryBounds().getCentre());
    EXPECT_FALSE (prompt.isVisible());
    // Reopening starts over at Offer but keeps the note the user typed.
    editor.overlays.showDiagnosticsReport();
    EXPECT_EQ (prompt.getState(), State::Offer);
    EXPECT_EQ (prompt.getNoteEditor().getText(), "  it crackled on bar 12  ");
}

TEST_F (SettingsOverlaysTest, AServerFailureShowsFailedAndTryAgainSendsTheSameNoteAgain)
{
    // A 500 status counts as a failure even though the body has a reference, and the reference is
    // not shown.
    server.setReply (ScriptedReply::json (R"({"reference":"ignored"})", 500));
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.showDiagnosticsReport();
    auto& prompt = editor.overlays.getCrashPrompt();
    prompt.getNoteEditor().setText ("hum after reload");
    editor.host.snapshot();
    editor.host.click (prompt.getSendBounds().getCentre());
    ASSERT_TRUE (editor.tickUntil ([&] { return prompt.getState() == State::Failed; }));
    EXPECT_TRUE (prompt.getReference().isEmpty());
    EXPECT_EQ (logLinesWith ("crash report failed to send"), 1);

    // The retry's reply gives its reference under "id", with blanks around it that the card trims.
    server.setReply (ScriptedReply::json (R"({"id":"  R-2  "})"));
    editor.host.snapshot();
    editor.host.click (prompt.getSecondaryBounds().getCentre()); // TRY AGAIN
    ASSERT_TRUE (editor.tickUntil ([&] { return prompt.getState() == State::Sent; }));
    EXPECT_EQ (prompt.getReference(), "R-2");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    // Both sends carried the same note.
    for (const auto& request : requests)
    {
        const auto json = juce::JSON::parse (juce::String::fromUTF8 (request.body.data(), (int) request.body.size()));
        EXPECT_EQ (json["user_note"].toString(), "hum after reload");
    }
}

// Every send ends on the card as sent or failed: a failure that repeats the
// previous one (at once without a backend) as well, and whether the card was
// showing that failure (TRY AGAIN) or was opened afresh.
TEST_F (SettingsOverlaysTest, EverySendEndsOnTheCardAsSentOrFailedEvenWhenItRepeatsTheLastOutcome)
{
    // Without a backend each send fails at once; with the server, it fails with a 500.
    for (const bool withServer : { false, true })
    {
        SCOPED_TRACE (withServer ? "loopback server" : "no backend");
        server.setReply (ScriptedReply::json ("{}", 500));
        Editor editor (withServer ? server.getBaseUrl() : juce::String(), *log);
        auto& prompt = editor.overlays.getCrashPrompt();
        // The log persists across both rounds, so failures are counted from the lines already
        // there.
        int failures = logLinesWith ("crash report failed to send");

        // Waits for the Failed state and one more failure line together, so a failure that repeats
        // the previous Failed state still counts as a new outcome.
        const auto sendAndEndFailed = [&] (juce::Rectangle<int> button)
        {
            editor.host.snapshot();
            editor.host.click (button.getCentre());
            ++failures;
            return editor.tickUntil (
                [&] {
                    return prompt.getState() == State::Failed
                           && logLinesWith ("crash report failed to send") == failures;
                });
        };

        editor.overlays.showDiagnosticsReport();
        ASSERT_TRUE (sendAndEndFailed (prompt.getSendBounds()));
        ASSERT_TRUE (sendAndEndFailed (prompt.getSecondaryBounds())); // TRY AGAIN

        // Closed and opened again: the next failure shows too.
        editor.host.snapshot();
        editor.host.click (prompt.getCloseBounds().getCentre());
        ASSERT_FALSE (prompt.isVisible());
        editor.overlays.showDiagnosticsReport();
        ASSERT_EQ (prompt.getState(), State::Offer);
        ASSERT_TRUE (sendAndEndFailed (prompt.getSendBounds()));

        if (withServer)
        {
            server.setReply (ScriptedReply::json (R"({"reference":"R-5"})"));
            editor.host.snapshot();
            editor.host.click (prompt.getSecondaryBounds().getCentre()); // TRY AGAIN
            ASSERT_TRUE (editor.tickUntil ([&] { return prompt.getState() == State::Sent; }));
            EXPECT_EQ (prompt.getReference(), "R-5");
            // Three failed sends plus the final one that went through.
            EXPECT_EQ (server.getRequestCount(), 4u);
        }
        EXPECT_EQ (logLinesWith ("crash report failed to send"), failures);
    }
}

// SEND REPORT on a slow network, CLOSE while it sends, and the report opened
// again: the card shows that send (sending, with the note that went) until
// its own outcome and reference arrive, and offers no second SEND meanwhile.
// Once it has ended, the next opening offers a new send, which goes with its
// own note. Every note the user sent reaches the server.
TEST_F (SettingsOverlaysTest, ACardOpenedWhileASendRunsShowsThatSendUntilItsOwnOutcome)
{
    struct Case
    {
        const char* name;
        bool fromCrashOffer;
        ScriptedReply firstReply;
        State firstOutcome;
        const char* firstReference;
    };
    const Case cases[] {
        { "diagnostics, sent", false, ScriptedReply::json (R"({"reference":"R-first"})"), State::Sent, "R-first" },
        { "diagnostics, failed", false, ScriptedReply::json (R"({"reference":"R-first"})", 500), State::Failed, "" },
        { "crash offer, sent", true, ScriptedReply::json (R"({"reference":"R-first"})"), State::Sent, "R-first" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsOverlays::forgetProcessWideFlags();
        log = makeLog (c.fromCrashOffer ? uncleanSession : juce::String());
        const auto requestsBefore = server.getRequestCount();
        // A held reply makes the server keep the request open until releaseHeldReplies.
        auto held = c.firstReply;
        held.held = true;
        server.setReply (held);

        Editor editor (server.getBaseUrl(), *log);
        auto& prompt = editor.overlays.getCrashPrompt();
        juce::StringArray notesSent;
        const auto sendWithNote = [&] (const juce::String& note)
        {
            prompt.getNoteEditor().setText (note);
            editor.host.snapshot();
            editor.host.click (prompt.getSendBounds().getCentre());
            notesSent.add (note);
        };

        if (c.fromCrashOffer)
            editor.tick();
        else
            editor.overlays.showDiagnosticsReport();
        ASSERT_TRUE (prompt.isVisible());
        sendWithNote ("first note");
        // Waiting for the request ensures the send is really in flight before CLOSE is pressed.
        ASSERT_TRUE (server.waitForRequests (requestsBefore + 1));
        editor.tick();
        ASSERT_EQ (prompt.getState(), State::Sending);

        // CLOSE while it sends, then the report again from the settings.
        editor.host.snapshot();
        // While sending, the secondary button closes the card.
        editor.host.click (prompt.getSecondaryBounds().getCentre());
        ASSERT_FALSE (prompt.isVisible());
        editor.overlays.showSettings();
        editor.overlays.showDiagnosticsReport();
        ASSERT_TRUE (prompt.isVisible());
        // The reopened card shows the running send, with the note that went, and has no SEND
        // button (its bounds are empty).
        EXPECT_EQ (prompt.getTitleText(), juce::String ("SENDING..."));
        EXPECT_TRUE (prompt.getPreviewText().contains ("\nYour note:\nfirst note\n")) << prompt.getPreviewText();
        EXPECT_TRUE (prompt.getSendBounds().isEmpty());

        // Whatever the card offers now is what the user can do.
        if (! prompt.getSendBounds().isEmpty())
            sendWithNote ("second note");

        // Releasing the held reply lets the first send end; five more ticks show the outcome stays
        // put.
        server.releaseHeldReplies();
        ASSERT_TRUE (editor.tickUntil ([&] { return prompt.getState() == c.firstOutcome; }));
        for (int i = 0; i < 5; ++i)
            editor.tick();
        EXPECT_EQ (prompt.getState(), c.firstOutcome);
        EXPECT_EQ (prompt.getReference(), c.firstReference);

        // Ended: the next opening offers a new send, and it goes.
        server.setReply (ScriptedReply::json (R"({"reference":"R-second"})"));
        editor.host.snapshot();
        editor.host.click (prompt.getCloseBounds().getCentre());
        // Once the send has ended, reopening offers a fresh send.
        editor.overlays.showDiagnosticsReport();
        ASSERT_EQ (prompt.getState(), State::Offer);
        sendWithNote ("second note");
        ASSERT_TRUE (editor.tickUntil ([&] { return prompt.getState() == State::Sent; }));
        EXPECT_EQ (prompt.getReference(), "R-second");

        juce::StringArray notesReceived;
        const auto requests = server.getRequests();
        // The server keeps requests across cases, so counting starts after those made before this
        // case.
        for (auto r = requests.begin() + (std::ptrdiff_t) requestsBefore; r != requests.end(); ++r)
            notesReceived.add (juce::JSON::parse (juce::String::fromUTF8 (r->body.data(), (int) r->body.size()))
                                   .getProperty ("user_note", {})
                                   .toString());
        EXPECT_EQ (notesReceived.joinIntoString (" | "), notesSent.joinIntoString (" | "));
        // Exactly two notes went, one per finished send.
        EXPECT_EQ (notesSent.joinIntoString (" | "), "first note | second note");
    }
}

// The editor closing while a reopened card shows a running send ends the
// upload as it does any other: at once, the thread stopped or handed over.
TEST_F (SettingsOverlaysTest, ClosingTheEditorWhileAReopenedCardShowsItsSendEndsTheUpload)
{
    // This reply is never released, so the upload can only end by being cancelled.
    auto held = ScriptedReply::json (R"({"reference":"R-1"})");
    held.held = true;
    server.setReply (held);
    double closedIn = 0.0;
    {
        Editor editor (server.getBaseUrl(), *log);
        auto& prompt = editor.overlays.getCrashPrompt();
        editor.overlays.showDiagnosticsReport();
        editor.host.snapshot();
        editor.host.click (prompt.getSendBounds().getCentre());
        ASSERT_TRUE (server.waitForRequests (1));
        // Closing mid-send, then reopening, brings back the running send.
        prompt.onNotNow();
        editor.overlays.showDiagnosticsReport();
        ASSERT_EQ (prompt.getState(), State::Sending);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Timed, because cancelling must return promptly even though the server never answers.
        editor.overlays.cancelBackgroundWork();
        closedIn = juce::Time::getMillisecondCounterHiRes() - start;
    }
    // Far below the reply that never comes, even on a loaded machine.
    EXPECT_LT (closedIn, 3000.0);
    // Threads stopped or handed over by the cancel must still finish, and no send may be logged as
    // done.
    EXPECT_TRUE (Testing::waitForKeptThreadsToEnd());
    EXPECT_EQ (logLinesWith ("crash report sent"), 0);
}

// SENDING... shows for half a second of the editor's clock however fast the
// outcome comes (a refused connection, a server error at once), and no
// longer than the send itself takes: a later outcome shows at the tick that
// takes it. Pinned against the rule shown = max (answered, pressed + 500 ms).
TEST_F (SettingsOverlaysTest, SendingShowsForHalfASecondAndALaterOutcomeAtTheTickThatTakesIt)
{
    struct Case
    {
        const char* name;
        bool refusedConnection;
        ScriptedReply reply;
        double answeredAfterMs;
        State outcome;
        const char* reference;
    };
    // The answer times sit around the 500 ms minimum: before it, on it and well after it.
    const Case cases[] {
        { "refused connection", true, {}, 0.0, State::Failed, "" },
        { "server error at once", false, ScriptedReply::json ("{}", 500), 0.0, State::Failed, "" },
        { "sent after 0.3 s", false, ScriptedReply::json (R"({"reference":"R-3"})"), 300.0, State::Sent, "R-3" },
        { "sent after 0.5 s", false, ScriptedReply::json (R"({"reference":"R-5"})"), 500.0, State::Sent, "R-5" },
        { "failed after 2 s", false, ScriptedReply::json ("{}", 404), 2000.0, State::Failed, "" },
        { "sent after 9 s", false, ScriptedReply::json (R"({"reference":"R-9"})"), 9000.0, State::Sent, "R-9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto held = c.reply;
        held.held = true;
        server.setReply (held);
        const auto requestsBefore = server.getRequestCount();
        // An unused local port refuses the connection, so no request reaches the server.
        const auto backend = c.refusedConnection
                                 ? "http://127.0.0.1:" + juce::String (LocalHttpServer::findUnusedPort())
                                 : server.getBaseUrl();
        Editor editor (backend, *log);
        // The editor's clock is pinned and moved only by hand.
        double now = 40000.0;
        editor.clock = [&now] { return now; };
        auto& prompt = editor.overlays.getCrashPrompt();
        const auto outcomesTaken = [this]
        { return logLinesWith ("crash report sent") + logLinesWith ("crash report failed to send"); };
        const int outcomesBefore = outcomesTaken();

        editor.overlays.showDiagnosticsReport();
        editor.host.snapshot();
        const double pressedAt = now;
        editor.host.click (prompt.getSendBounds().getCentre());
        EXPECT_EQ (prompt.getTitleText(), juce::String ("SENDING..."));

        // The clock is set to the answer time before the reply is released, so the outcome arrives
        // with the clock there.
        now = pressedAt + c.answeredAfterMs;
        if (! c.refusedConnection)
        {
            ASSERT_TRUE (server.waitForRequests (requestsBefore + 1));
            server.releaseHeldReplies();
        }
        // The editor's clock stands still while the outcome arrives.
        ASSERT_TRUE (editor.tickUntil ([&] { return outcomesTaken() == outcomesBefore + 1; }));

        // Example: answered after 300 ms, shownAt = pressed + 500, so SENDING... stays at 499 and
        // the outcome shows at 500. Answered after 2000 ms, now already equals shownAt, so the
        // outcome is already showing at the tick that took it.
        const double shownAt = std::max (pressedAt + c.answeredAfterMs,
                                         pressedAt + CrashReportPrompt::minSendingShownMs);
        if (now < shownAt)
        {
            EXPECT_EQ (prompt.getTitleText(), juce::String ("SENDING..."));
            now = shownAt - 1.0;
            editor.tick();
            EXPECT_EQ (prompt.getTitleText(), juce::String ("SENDING..."));
            now = shownAt;
            editor.tick();
        }
        EXPECT_EQ (prompt.getState(), c.outcome);
        EXPECT_EQ (prompt.getReference(), c.reference);
    }
}

//==============================================================================
// The settings window's actions

TEST_F (SettingsOverlaysTest, LinksOpenWithoutAShellAndOnlyHttpsOrMailto)
{
    Editor editor (server.getBaseUrl(), *log);
    const auto open = editor.overlays.getSettingsWindow().getCallbacks().onOpenLink;

    // Shell characters, an uppercase scheme and a mailto query are accepted, because the link is
    // passed whole as one argument and no shell runs.
    const juce::String accepted[] { "https://example.com/manual", "HTTPS://EXAMPLE.COM/A?b=1&c=$(reboot)",
                                    "mailto:help@example.com?subject=x%20y", "https://example.com/`id`;rm" };
    // Refused: schemes other than https and mailto, blanks, newlines, a leading space or dash, a
    // control character and the empty string.
    const juce::String refused[] { "http://example.com",      "file:///etc/passwd",
                                   "javascript:alert(1)",     "ftp://x",
                                   "https://example.com/a b", "https://example.com/\n--help",
                                   " https://example.com",    "-https://example.com",
                                   "mailto:a@b.c?body=x\ny",  "",
                                   "https://x.com/\x7f",      "smb://host/share" };
    for (const auto& link : accepted)
        open (link);
    for (const auto& link : refused)
        open (link);

    juce::StringArray expected;
    for (const auto& link : accepted)
        expected.add ("xdg-open|" + link);
    EXPECT_EQ (editor.launched, expected);

    // Exactly two arguments each: the opener and the whole link.
    editor.launched.clear();
    // A second opener checks that the link arrives as exactly one argument after xdg-open.
    editor.desktop.launch = [&] (const juce::StringArray& arguments)
    {
        EXPECT_EQ (arguments.size(), 2);
        EXPECT_EQ (arguments[0], "xdg-open");
        EXPECT_EQ (arguments[1], accepted[1]);
        return true;
    };
    open (accepted[1]);
}

TEST_F (SettingsOverlaysTest, ContactSupportComposesTheMailThroughTheOpener)
{
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.showSettings();
    auto& window = editor.overlays.getSettingsWindow();
    editor.host.snapshot();
    // Region 8 is Contact Support; 9 and 10 are the manual and the web site.
    editor.host.click (window.getClickRegions()[8].bounds.getCentre()); // Contact Support

    const auto facts = SupportEmail::describeRunningPlugin (2);
    EXPECT_EQ (editor.launched,
               juce::StringArray ({ "xdg-open|" + SupportEmail::makeLink ("support@example.com", facts) }));
    // The mail is a mailto link whose subject carries the installed version, followed by a body.
    EXPECT_TRUE (editor.launched[0].startsWith (
        "xdg-open|mailto:support@example.com?subject=Lanternmoth%20support%20(1.1.4)&body="));

    // Manual and web site open their links.
    editor.launched.clear();
    editor.host.snapshot();
    editor.host.click (window.getClickRegions()[9].bounds.getCentre());
    editor.host.click (window.getClickRegions()[10].bounds.getCentre());
    EXPECT_EQ (editor.launched,
               juce::StringArray ({ "xdg-open|https://example.com/manual", "xdg-open|https://example.com" }));
}

TEST_F (SettingsOverlaysTest, WithoutASupportAddressContactSupportIsSwitchedOff)
{
    SettingsOverlays::Services services;
    services.log = log.get();
    services.links = { {}, "https://example.com/manual", {}, {} };
    SettingsTestHost host;
    DesktopBridge desktop;
    int launches = 0;
    desktop.launch = [&launches] (const juce::StringArray&) { return ++launches > 0; };
    // Default hooks and no support address: neither the direct call nor the window's callback may
    // launch anything.
    SettingsOverlays overlays (host, desktop, {}, services);
    overlays.composeSupportEmail();
    overlays.showSettings();
    overlays.getSettingsWindow().getCallbacks().onContactSupport();
    EXPECT_EQ (launches, 0);
}

TEST_F (SettingsOverlaysTest, CopyLogPutsTheReportPreviewOnTheClipboard)
{
    log->writeLine ("preset loaded  Tight Room");
    log->writeLine ("saved to " + home.getHome().getFullPathName() + "/Music/a.preset");
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.showSettings();
    // The clipboard is set beforehand so a leftover value cannot pass the check.
    juce::SystemClipboard::copyTextToClipboard ("before");

    editor.host.snapshot();
    const auto regions = editor.overlays.getSettingsWindow().getClickRegions();
    // COPY LOG is the second-to-last region.
    editor.host.click (regions[regions.size() - 2].bounds.getCentre()); // COPY LOG

    // The clipboard must hold exactly the preview of a manual report, with home paths shown as ~.
    const auto expected = Diagnostics::formatCrashReportPreview (
        Diagnostics::buildCrashReportContent ("1.1.4", false, *log));
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (copied, expected);
    EXPECT_TRUE (copied.startsWith ("Version: 1.1.4\nHost: "));
    EXPECT_TRUE (copied.contains ("Reason: sent manually by you\n"));
    EXPECT_TRUE (copied.contains ("preset loaded  Tight Room"));
    EXPECT_TRUE (copied.contains ("saved to ~/Music/a.preset"));
}

TEST_F (SettingsOverlaysTest, TheCrashReportSwitchStoresTheConsentAndTheLabelFollows)
{
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.showSettings();
    auto& window = editor.overlays.getSettingsWindow();
    // With no consent file, crash reports are on.
    EXPECT_TRUE (window.getState().crashReportsOn);

    auto clickSwitch = [&]
    {
        editor.host.snapshot();
        const auto regions = window.getClickRegions();
        // The switch is the third-to-last region. Switching it off writes "never"; switching it
        // back on deletes the file.
        editor.host.click (regions[regions.size() - 3].bounds.getCentre());
    };
    clickSwitch();
    EXPECT_EQ (consentFile().loadFileAsString(), "never");
    EXPECT_FALSE (window.getState().crashReportsOn);
    clickSwitch();
    EXPECT_FALSE (consentFile().exists());
    EXPECT_TRUE (window.getState().crashReportsOn);

    // A change made elsewhere shows at the sixth tick's refresh.
    ASSERT_TRUE (Diagnostics::setCrashReportConsent (Diagnostics::consentNever));
    for (int i = 0; i < 5; ++i)
        editor.tick();
    EXPECT_TRUE (window.getState().crashReportsOn);
    editor.tick();
    EXPECT_FALSE (window.getState().crashReportsOn);
}

TEST_F (SettingsOverlaysTest, TheGuiScaleShownIsTheNearestWidthAndAChoiceAsksForItsWidth)
{
    Editor editor (server.getBaseUrl(), *log);
    editor.overlays.showSettings();
    // A 600-pixel-wide picture reads as 100 %.
    EXPECT_EQ (editor.overlays.getSettingsWindow().getState().guiScalePercent, 100);
    EXPECT_EQ (editor.overlays.getSettingsWindow().getState().installedVersion, "1.1.4");
    editor.host.snapshot();
    editor.host.click (editor.overlays.getSettingsWindow().getClickRegions()[5].bounds.getCentre()); // 125
    // Choosing 125 % asks for 600 x 1.25 = 750.
    EXPECT_EQ (editor.widthsAsked, juce::Array<int> ({ 750 }));
}

TEST_F (SettingsOverlaysTest, EveryWindowShowsOnTheEditorsPictureAndTheScaleRowMarksThePicturesWidth)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> picture;
        int percent;
    };
    // 900 x 840 gives a 630 x 840 picture centred at x 135, since (900 - 630) / 2 = 135, and 630
    // is nearest to 600, so 100 %. 780 x 1120 gives 780 x 1040 at y 40, and 780 is nearest to 750,
    // so 125 %.
    for (const auto& c : { Case { 600, 800, { 0, 0, 600, 800 }, 100 }, Case { 900, 840, { 135, 0, 630, 840 }, 100 },
                           Case { 780, 1120, { 0, 40, 780, 1040 }, 125 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        SettingsOverlays::forgetProcessWideFlags();
        log = makeLog (uncleanSession);
        server.setReply (ScriptedReply::json (versionReply ("1.2.0", trustedLink)));
        Editor editor (server.getBaseUrl(), *log, Art::makeArtSource, { c.width, c.height });
        auto& settings = editor.overlays.getSettingsWindow();
        auto& crash = editor.overlays.getCrashPrompt();
        auto& update = editor.overlays.getUpdatePrompt();

        // The crash offer, at the first tick.
        editor.tick();
        ASSERT_TRUE (crash.isVisible());
        EXPECT_EQ (crash.getBounds(), c.picture) << "crash offer";
        crash.setVisible (false);

        editor.overlays.showSettings();
        EXPECT_EQ (settings.getBounds(), c.picture) << "settings";
        EXPECT_EQ (settings.getState().guiScalePercent, c.percent);

        editor.overlays.showDiagnosticsReport();
        EXPECT_EQ (crash.getBounds(), c.picture) << "diagnostics";
        crash.setVisible (false);

        editor.overlays.startUpdateCheck (false);
        ASSERT_TRUE (editor.tickUntil ([&] { return update.isVisible(); }));
        EXPECT_EQ (update.getBounds(), c.picture) << "update prompt";
    }
}

TEST_F (SettingsOverlaysTest, OpeningAlwaysShowsTheGeneralTab)
{
    Editor editor (server.getBaseUrl(), *log);
    auto& window = editor.overlays.getSettingsWindow();
    editor.overlays.showSettings();
    EXPECT_TRUE (window.isVisible());
    // Leaving the window on another tab must not carry over: the next opening shows General.
    window.setTab (SettingsWindow::Tab::About);
    window.getCallbacks().onClose();
    EXPECT_FALSE (window.isVisible());
    editor.overlays.showSettings();
    EXPECT_EQ (window.getCurrentTab(), SettingsWindow::Tab::General);
}

TEST_F (SettingsOverlaysTest, TheArtOfAHiddenWindowGoesAfter1200TicksAndComesBackAtTheNextOpening)
{
    Editor editor (server.getBaseUrl(), *log);
    auto& window = editor.overlays.getSettingsWindow();
    editor.overlays.showSettings();
    EXPECT_TRUE (window.hasBackgroundArt() && window.hasGeneralArt());
    EXPECT_EQ (window.getLinks().manualUrl, "https://example.com/manual");

    // Visible time does not count.
    for (int i = 0; i < 2000; ++i)
        editor.overlays.runSettingsTimerSteps();
    EXPECT_TRUE (editor.overlays.isSettingsArtLoaded());

    window.setVisible (false);
    // Hidden, the 1199th step still keeps the art; the 1200th releases it and logs once.
    for (int i = 0; i < 1199; ++i)
        editor.overlays.runSettingsTimerSteps();
    EXPECT_TRUE (window.hasBackgroundArt());
    EXPECT_EQ (logLinesWith ("settings art released"), 0);
    editor.overlays.runSettingsTimerSteps();
    EXPECT_FALSE (window.hasBackgroundArt() || window.hasGeneralArt());
    EXPECT_FALSE (editor.overlays.isSettingsArtLoaded());
    EXPECT_EQ (logLinesWith ("settings art released"), 1);
    // Links and typeface stay for the drawn form.
    EXPECT_EQ (window.getLinks().manualUrl, "https://example.com/manual");

    // Releasing again when nothing is loaded adds no log line.
    editor.overlays.releaseSettingsArt();
    EXPECT_EQ (logLinesWith ("settings art released"), 1);

    editor.overlays.showSettings();
    EXPECT_TRUE (window.hasBackgroundArt() && window.hasGeneralArt());
}

TEST_F (SettingsOverlaysTest, TheForcedOpeningAtFirstShowOpensAndWithTwoReleasesAndReopens)
{
    Editor editor (server.getBaseUrl(), *log);
    // 0 does not open the window; 1 opens it and releases nothing.
    editor.overlays.openAtFirstShow (0);
    EXPECT_FALSE (editor.overlays.getSettingsWindow().isVisible());
    editor.overlays.openAtFirstShow (1);
    EXPECT_TRUE (editor.overlays.getSettingsWindow().isVisible());
    EXPECT_EQ (logLinesWith ("settings art released"), 0);

    Editor second (server.getBaseUrl(), *log);
    // 2 opens the window, releases its art (one log line) and reopens it with the art loaded.
    second.overlays.openAtFirstShow (2);
    EXPECT_TRUE (second.overlays.getSettingsWindow().isVisible());
    EXPECT_TRUE (second.overlays.getSettingsWindow().hasBackgroundArt());
    EXPECT_EQ (logLinesWith ("settings art released"), 1);
}

TEST_F (SettingsOverlaysTest, RunningOutOfMemoryForTheArtLeavesTheDrawnWindowAndTheNextOpeningTriesAgain)
{
    bool failing = true;
    // While failing, looking up one named resource throws bad_alloc; every other name loads
    // normally.
    Editor editor (server.getBaseUrl(), *log,
                   [&failing] (const char* name) -> Art::ArtSource
                   {
                       if (failing && juce::String (name) == "_150_png")
                           throw std::bad_alloc();
                       return Art::makeArtSource (name);
                   });
    auto& window = editor.overlays.getSettingsWindow();

    editor.overlays.showSettings();
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (window.hasBackgroundArt() || window.hasGeneralArt());
    EXPECT_FALSE (editor.overlays.isSettingsArtLoaded());
    // The drawn form works: tabs, scale, support, updates.
    editor.host.snapshot();
    // Without art the drawn form still offers all eleven click regions.
    EXPECT_EQ (window.getClickRegions().size(), 11u);

    // The crash prompt's art fails alike and its card is drawn plain.
    editor.overlays.showDiagnosticsReport();
    // The crash prompt's art fails the same way, yet its card still shows.
    EXPECT_TRUE (editor.overlays.getCrashPrompt().isVisible());

    failing = false;
    editor.overlays.getCrashPrompt().setVisible (false);
    // With failing cleared, the next opening loads the art again.
    editor.overlays.showSettings();
    EXPECT_TRUE (window.hasBackgroundArt() && window.hasGeneralArt());
}
