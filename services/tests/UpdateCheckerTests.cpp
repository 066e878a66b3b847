/*
 * Tests the update checker end to end against a local scripted HTTP server. The tests cover the
 * request it sends, how each kind of reply maps to the shown status and fields, the reply size
 * limit under every framing, refused links and their log line, redirects, refused connections,
 * unusable endpoints, repeated starts, cancelling a hanging check and the handoff of a running
 * check to the detached work keeper. A fixture gives each test a temporary home, its own activity
 * log and its own server, and check runs one check from start to poll.
 */
#include "services/ActivityLog.h"
#include "services/DetachedWorkKeeper.h"
#include "services/UpdateChecker.h"
#include "services/UpdateLinks.h"
#include "services/tests/LocalHttpServer.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Lanternmoth;
using namespace Lanternmoth::Testing;
using Lanternmoth::Diagnostics::ActivityLog;

namespace
{
const juce::String key = "update-key-93ad";
// The exact text a refused link must log; tests count lines and match their endings against it.
const char* const refusedLine = "update link refused (untrusted host or scheme)";

// Builds a version reply of exactly totalBytes bytes by padding the notes with n, so the size
// limit can be probed at its boundary; totalBytes must be at least the fixed head and tail.
std::string paddedVersionReply (size_t totalBytes)
{
    const std::string head = R"({"version":"1.2.0","url":"https://greyfernhall.com/dl","notes":")";
    const std::string tail = "\"}";
    return head + std::string (totalBytes - head.size() - tail.size(), 'n') + tail;
}

// depth counts nesting levels: depth 1 is the plain object, and depth 2 puts it under key a inside
// another object that also has a version. Each level repeats the version, so the outermost object
// has one at any depth.
std::string nestedVersionReply (int depth)
{
    std::string text = R"({"version":"1.2.0"})";
    for (int i = 1; i < depth; ++i)
        text = "{\"a\":" + text + ",\"version\":\"1.2.0\"}";
    return text;
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    TempHome home;
    ActivityLog log { home.getHome().getChildFile ("diagnostics.log") };
    LocalHttpServer server;

    BackendEndpoint endpoint() const { return { server.getBaseUrl(), key }; }

    // Runs one check to its end and returns what the editor would show.
    UpdateCheckResult check (UpdateChecker& checker)
    {
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot be used in a
        // function returning a value; on failure the state is returned as it stands.
        EXPECT_TRUE (checker.start());
        EXPECT_TRUE (waitUntil ([&] { return checker.poll(); }, 10000));
        return checker.getState();
    }

    UpdateCheckResult checkWithReply (const ScriptedReply& reply)
    {
        server.setReply (reply);
        // A fresh checker per call, so no state carries over between cases; only the server's
        // reply persists until changed.
        UpdateChecker checker (endpoint(), log);
        return check (checker);
    }

    // Reads the file itself, so tests see exactly what reached the disk.
    juce::String logText() const { return log.getLogFile().loadFileAsString(); }
};
} // namespace

TEST_F (UpdateCheckerTest, AsksForTheVersionWithTheQueryInOrderAndTheKeyHeader)
{
    server.setReply (ScriptedReply::json (R"({"version":"1.1.4"})"));
    UpdateChecker checker (endpoint(), log);
    check (checker);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/functions/v1/version");
    // The parameters are compared as one string, so their order matters as well as their values.
    EXPECT_EQ (requests[0].query, "product_id=lanternmoth&version=1.1.4&platform=linux");
    EXPECT_EQ (requests[0].header ("apikey"), key.toStdString());
    EXPECT_EQ (requests[0].countHeaders ("apikey"), 1);
    EXPECT_TRUE (requests[0].body.empty());
    // The key must travel only in the header, never into the log.
    EXPECT_FALSE (logText().contains (key));
}

TEST_F (UpdateCheckerTest, RepliesGiveTheirStatusLinkNotesAndFlags)
{
    struct Case
    {
        std::string body;
        int status;
        const char* expectedStatus;
        bool available, knownIssue;
        const char* latest;
        const char* url;
        const char* notes;
    };

    const char* const upToDate = "Up to date";
    const char* const failed = "Couldn't check";
    // The table treats 1.1.4, with or without a v prefix or a suffix, as current and 1.2.0 as
    // newer, and a min_supported_version above the current one flags a known issue. Without a
    // usable version the result is Couldn't check even when other fields are set. A padded reply
    // of 65536 bytes passes and 65537 fails, and nesting depth 32 passes while 33 fails.
    const Case cases[] = {
        { R"({"version":"1.1.4"})", 200, upToDate, false, false, "", "", "" },
        { R"({"version":"v1.1.4"})", 200, upToDate, false, false, "", "", "" },
        { R"({"version":"1.1.4-beta"})", 200, upToDate, false, false, "", "", "" },
        { R"({"version":"1.0","url":"https://greyfernhall.com/dl","notes":"old"})", 200, upToDate, false, false, "", "",
          "" },
        { R"({"version":"1.2.0","url":"https://greyfernhall.com/dl","notes":"Faster.\nBetter."})", 200,
          "1.2.0 available", true, false, "1.2.0", "https://greyfernhall.com/dl", "Faster.\nBetter." },
        { R"({"version":"1.1.4","min_supported_version":"1.1.5"})", 200, "Known issue - update needed", false, true, "",
          "", "" },
        { R"({"version":"1.2.0","min_supported_version":"1.2.0"})", 200, "1.2.0 available", true, true, "1.2.0", "",
          "" },
        { R"({"version":"1.2.0","min_supported_version":"1.0.0","url":"https://dl.greyfernhall.com/x"})", 200,
          "1.2.0 available", true, false, "1.2.0", "https://dl.greyfernhall.com/x", "" },
        { R"({"min_supported_version":"1.1.5"})", 200, failed, false, true, "", "", "" },
        { R"({"url":"https://greyfernhall.com/dl","notes":"n"})", 200, failed, false, false, "", "", "" },
        { R"({"version":"","min_supported_version":"1.0"})", 200, failed, false, false, "", "", "" },
        { R"({"version":2})", 200, "2 available", true, false, "2", "", "" },
        { R"({"version":" 1.2.0 "})", 200, "1.2.0 available", true, false, "1.2.0", "", "" },
        { R"({"version":"1.2.0"})", 404, "1.2.0 available", true, false, "1.2.0", "",
          "" }, // the status is not examined
        { "Internal error", 500, failed, false, false, "", "", "" },
        { "", 200, failed, false, false, "", "", "" },
        { "<html>1.2.0</html>", 200, failed, false, false, "", "", "" },
        { R"([{"version":"1.2.0"}])", 200, failed, false, false, "", "", "" },
        { R"({"version":null})", 200, failed, false, false, "", "", "" },
        { R"({"version":{"major":2}})", 200, failed, false, false, "", "", "" },
        { paddedVersionReply (65536), 200, "1.2.0 available", true, false, "1.2.0", "https://greyfernhall.com/dl",
          nullptr },
        { paddedVersionReply (65537), 200, failed, false, false, "", "", "" },
        { nestedVersionReply (32), 200, "1.2.0 available", true, false, "1.2.0", "", "" },
        { nestedVersionReply (33), 200, failed, false, false, "", "", "" },
        { "{\"version\":\"1.2.0\",\"x\":" + std::string (60000, '[') + "}", 200, failed, false, false, "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto state = checkWithReply (ScriptedReply::json (c.body, c.status));
        // The first 80 characters of the body label any failure, since some bodies run to tens of
        // thousands of characters.
        const auto what = c.body.substr (0, 80);
        EXPECT_EQ (state.status, c.expectedStatus) << what;
        EXPECT_EQ (state.updateAvailable, c.available) << what;
        EXPECT_EQ (state.knownIssue, c.knownIssue) << what;
        EXPECT_EQ (state.latestVersion, c.latest) << what;
        EXPECT_EQ (state.url, c.url) << what;
        // A null notes entry skips that check; it is used for the padded reply, whose notes are
        // tens of thousands of characters.
        if (c.notes != nullptr)
        {
            EXPECT_EQ (state.notes, juce::String::fromUTF8 (c.notes)) << what;
        }
    }
}

TEST_F (UpdateCheckerTest, ChunkedAndUnframedRepliesAreBoundedAlike)
{
    // Chunked and until-close replies carry no Content-Length to reject early, yet the same
    // 65536-byte limit must hold for them.
    for (const auto framing : { ScriptedReply::Framing::chunked, ScriptedReply::Framing::untilClose })
    {
        auto fits = ScriptedReply::json (paddedVersionReply (65536));
        fits.framing = framing;
        EXPECT_EQ (checkWithReply (fits).status, "1.2.0 available");

        auto tooLarge = ScriptedReply::json (paddedVersionReply (65537));
        tooLarge.framing = framing;
        EXPECT_EQ (checkWithReply (tooLarge).status, "Couldn't check");
    }

    // A body cut at 3000 of its announced 4000 bytes ends early, and the check must fail rather
    // than use the partial reply.
    auto cut = ScriptedReply::json (paddedVersionReply (4000));
    cut.framing = ScriptedReply::Framing::truncated;
    cut.truncateAt = 3000;
    EXPECT_EQ (checkWithReply (cut).status, "Couldn't check");
}

TEST_F (UpdateCheckerTest, HostileFieldsGiveAStatusNeverAForgedLogLineOrAnUntrustedLink)
{
    const auto hundredKb = std::string (100000, 'a');
    struct Case
    {
        std::string body;
        const char* expectedStatus;
        bool linkKept;
    };
    // Control characters or line breaks in a version field, or an overlong version, fail the
    // check. A doubtful link (another host, an embedded line break, plain http or an overlong
    // path) only drops the link while the update stays available, and long notes full of control
    // characters still keep the link.
    const Case cases[] = {
        { R"({"version":"1.2.0\r\n2024-01-01T00:00:00.000Z  SESSION OPEN [pid 1]"})", "Couldn't check", false },
        { R"({"version":"1.2.0\u0007"})", "Couldn't check", false },
        { R"({"version":"1.2.0","min_supported_version":"1.1\n9"})", "Couldn't check", false },
        { "{\"version\":\"1." + std::string (40, '1') + "\"}", "Couldn't check", false },
        { R"({"version":"1.2.0","url":"https://greyfernhall.com.evil.example/dl"})", "1.2.0 available", false },
        { R"({"version":"1.2.0","url":"https://greyfernhall.com/dl\r\nSESSION CLOSE"})", "1.2.0 available", false },
        { R"({"version":"1.2.0","url":"http://greyfernhall.com/dl"})", "1.2.0 available", false },
        { R"({"version":"1.2.0","url":"https://greyfernhall.com/)" + std::string (3000, 'x') + "\"}", "1.2.0 available",
          false },
        { R"({"version":"1.2.0","url":"https://greyfernhall.com/dl","notes":"line\r\n\u0001\u001b[31m)"
              + std::string (60000, 'n') + "\"}",
          "1.2.0 available", true },
    };

    // Counts the cases where an update is shown without its link; each of them must have written
    // exactly one log line.
    int refusals = 0;
    for (const auto& c : cases)
    {
        const auto state = checkWithReply (ScriptedReply::json (c.body));
        EXPECT_EQ (state.status, c.expectedStatus) << c.body.substr (0, 80);
        EXPECT_EQ (state.url.isNotEmpty(), c.linkKept) << c.body.substr (0, 80);
        if (state.updateAvailable && ! c.linkKept)
            ++refusals;
    }

    // One plain line per refused link; nothing from the replies reaches the log.
    juce::StringArray lines;
    lines.addLines (logText());
    lines.removeEmptyStrings();
    // The log holds only refusal lines, one per refused link, each ending in the fixed text after
    // two spaces, so no text from a reply becomes a line of its own.
    ASSERT_EQ (lines.size(), refusals);
    for (const auto& line : lines)
        EXPECT_TRUE (line.endsWith (juce::String ("  ") + refusedLine)) << line;

    // 100 KB texts: over the reply limit on the wire, and safe in each field.
    const auto huge = checkWithReply (ScriptedReply::json (R"({"version":"1.2.0","notes":")" + hundredKb + "\"}"));
    EXPECT_EQ (huge.status, "Couldn't check");

    // interpretVersionReply is called directly to get past the wire limit and test each field
    // alone: an overlong version fails, while 100000-character notes are kept whole and the long
    // link is not trusted.
    const auto longVersion = interpretVersionReply (R"({"version":")" + hundredKb + "\"}");
    EXPECT_EQ (longVersion.status, "Couldn't check");
    const auto longFields = interpretVersionReply (R"({"version":"1.2.0","url":"https://greyfernhall.com/)" + hundredKb
                                                   + R"(","notes":")" + hundredKb + "\"}");
    EXPECT_EQ (longFields.status, "1.2.0 available");
    EXPECT_EQ (longFields.notes.length(), 100000);
    EXPECT_FALSE (isTrustedUpdateLink (longFields.url));
}

TEST_F (UpdateCheckerTest, ARedirectIsNeverFollowed)
{
    // The redirect points at this second server; its zero connection count shows the client never
    // even connected there.
    LocalHttpServer elsewhere;
    elsewhere.setReply (ScriptedReply::json (R"({"version":"9.9.9"})"));
    const auto state = checkWithReply (
        ScriptedReply::redirect ((elsewhere.getBaseUrl() + "/functions/v1/version").toStdString()));
    EXPECT_EQ (state.status, "Couldn't check");
    EXPECT_EQ (elsewhere.getConnectionCount(), 0);
}

TEST_F (UpdateCheckerTest, ARefusedConnectionCouldNotCheck)
{
    // Nothing listens on this port, so the connection is refused.
    UpdateChecker checker ({ "http://127.0.0.1:" + juce::String (LocalHttpServer::findUnusedPort()), key }, log);
    EXPECT_EQ (check (checker).status, "Couldn't check");
}

TEST_F (UpdateCheckerTest, WithoutAUsableEndpointTheCheckEndsAtOnceWithoutARequest)
{
    // Covers an empty endpoint, an empty key, a key containing CR LF, and the build's own
    // settings, which the test expects to be unusable here.
    for (const auto& unusable :
         { BackendEndpoint(), BackendEndpoint (server.getBaseUrl(), ""),
           BackendEndpoint (server.getBaseUrl(), "k\r\nX: 1"), BackendEndpoint::fromBuildSettings() })
    {
        UpdateChecker checker (unusable, log);
        ASSERT_TRUE (checker.start());
        EXPECT_FALSE (checker.isRunning());
        EXPECT_TRUE (checker.poll());
        EXPECT_EQ (checker.getState().status, "Couldn't check");
    }
    // Gives any stray request time to reach the server before its connection count is read.
    juce::Thread::sleep (50);
    EXPECT_EQ (server.getConnectionCount(), 0);
}

TEST_F (UpdateCheckerTest, ASecondStartWhileOneRunsChangesNothing)
{
    auto slow = ScriptedReply::json (R"({"version":"1.1.4","min_supported_version":"1.1.5"})");
    server.setReply (slow);
    UpdateChecker checker (endpoint(), log);
    EXPECT_EQ (check (checker).status, "Known issue - update needed");

    // The 300 ms delay keeps the second check in flight while the refused start and the early poll
    // below run.
    slow.delayMs = 300;
    server.setReply (slow);
    ASSERT_TRUE (checker.start());
    const auto before = checker.getState();
    EXPECT_EQ (before.status, "Checking...");
    EXPECT_TRUE (before.knownIssue); // kept until the new result arrives

    // The refused start changes neither the status nor the request in flight; the server sees two
    // requests in total, one per accepted start.
    EXPECT_FALSE (checker.start());
    EXPECT_EQ (checker.getState().status, before.status);
    EXPECT_FALSE (checker.poll());

    ASSERT_TRUE (waitUntil ([&] { return checker.poll(); }, 5000));
    EXPECT_EQ (server.getRequestCount(), 2u);
    EXPECT_FALSE (checker.poll()); // each result is taken once
}

TEST_F (UpdateCheckerTest, CancellingAHangingCheckReturnsQuicklyAndPublishesNothing)
{
    ScriptedReply hang;
    // The server keeps the connection open and never answers.
    hang.hang = true;
    server.setReply (hang);

    UpdateChecker checker (endpoint(), log);
    ASSERT_TRUE (checker.start());
    // Ensures the cancel hits a request already at the server rather than one not yet sent.
    ASSERT_TRUE (server.waitForRequests (1));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.cancel();
    // Far below the 8 s connection time-out it would otherwise sit out, even on a loaded machine.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);

    EXPECT_FALSE (checker.isRunning());
    EXPECT_FALSE (checker.poll());
    // Any thread the cancel handed to the keeper must be this checker's worker, named by
    // UpdateChecker::threadName.
    if (auto* keeper = DetachedWorkKeeper::getInstanceWithoutCreating())
    {
        for (const auto* t : keeper->getKeptThreads())
        {
            EXPECT_EQ (t->getThreadName(), UpdateChecker::threadName);
        }
    }
    // Even a handed-over worker must end by itself within the default time-out.
    EXPECT_TRUE (waitForKeptThreadsToEnd());
}

// The switch is read once per process and the keeper made once: both are
// this test's own only in a fresh process.
TEST_F (UpdateCheckerTest, WithTheTeardownSwitchARunningCheckGoesToTheKeeperAtOnce)
{
    // In the parent this reruns the test in a child process with the switch in its environment and
    // expects it to pass; only the child runs the body.
    if (! isFreshProcessRun())
        return expectPassInFreshProcess ({ { "LANTERNMOTH_TEARDOWN_FORCE_TIMEOUT", "1" } });
    ASSERT_TRUE (isTeardownForceTimeoutSet());

    ScriptedReply hang;
    hang.hang = true;
    server.setReply (hang);
    {
        UpdateChecker checker (endpoint(), log);
        ASSERT_TRUE (checker.start());
        ASSERT_TRUE (server.waitForRequests (1));
    } // the destructor cancels

    // With the switch set, the destructor's cancel hands the running worker straight to the
    // keeper, so exactly one kept thread exists.
    auto* keeper = DetachedWorkKeeper::getInstanceWithoutCreating();
    ASSERT_NE (keeper, nullptr);
    const auto kept = keeper->getKeptThreads();
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0]->getThreadName(), UpdateChecker::threadName);
    EXPECT_TRUE (waitForKeptThreadsToEnd());
}

TEST_F (UpdateCheckerTest, AFinishedCheckIsDeletedWithoutTheKeeperEvenWithTheSwitch)
{
    if (! isFreshProcessRun())
        return expectPassInFreshProcess ({ { "LANTERNMOTH_TEARDOWN_FORCE_TIMEOUT", "1" } });
    ASSERT_TRUE (isTeardownForceTimeoutSet());
    server.setReply (ScriptedReply::json (R"({"version":"1.1.4"})"));
    {
        UpdateChecker checker (endpoint(), log);
        check (checker);
        // Once the worker has stopped there is nothing to hand over, so the keeper must never be
        // created even with the switch set.
        ASSERT_TRUE (waitUntil ([&] { return ! checker.isRunning(); }));
    }
    EXPECT_EQ (DetachedWorkKeeper::getInstanceWithoutCreating(), nullptr);
}

TEST_F (UpdateCheckerTest, ARefusedLinkIsLoggedWithoutTheKeyAndTheUpdateStaysAvailable)
{
    // A link with user info before the host is refused; the log must name the refusal but contain
    // neither the key nor the user part of the link.
    const auto state = checkWithReply (
        ScriptedReply::json (R"({"version":"1.2.0","url":"https://user@greyfernhall.com/dl"})"));
    EXPECT_TRUE (state.updateAvailable);
    EXPECT_TRUE (state.url.isEmpty());
    EXPECT_TRUE (logText().contains (refusedLine));
    EXPECT_FALSE (logText().contains (key));
    EXPECT_FALSE (logText().contains ("user@"));
}
