/*
 * Tests CrashReporter end to end against a loopback HTTP server. The tests cover the request it
 * posts and how the reply's status and body become an outcome and a reference. They also cover
 * refusing a send while one runs, the poll that hands out each status change once, cancelling a
 * hung upload and failing at once without a usable endpoint. Each fixture owns a temporary home,
 * an activity log inside it and a fresh server. sendAndWait starts a send and polls until it ends,
 * and sendWithReply runs a fresh reporter against one scripted reply. Several tests also check
 * that the key never reaches the log or the request body.
 */
#include "services/ActivityLog.h"
#include "services/BackendJson.h"
#include "services/CrashReporter.h"
#include "services/DetachedWorkKeeper.h"
#include "services/tests/LocalHttpServer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace Lanternmoth;
using namespace Lanternmoth::Diagnostics;
using namespace Lanternmoth::Testing;

namespace
{
// A distinctive value, so the tests can search the log and the request body for it.
const juce::String key = "crash-key-77e1";

CrashReportContent fullContent()
{
    CrashReportContent content;
    content.appVersion = "1.1.4";
    content.host = "Host 1";
    content.os = "OS 2";
    content.cpu = "CPU 3";
    content.breadcrumbs = "line one\nline two";
    content.userNote = juce::String ("note \"quoted\" ") + juce::String::charToString (7);
    content.afterCrash = true;
    return content;
}

class CrashReporterTest : public ::testing::Test
{
protected:
    TempHome home;
    ActivityLog log { home.getHome().getChildFile ("diagnostics.log") };
    LocalHttpServer server;

    // The base URL comes from this fixture's server, so each test talks to its own port.
    BackendEndpoint endpoint() const { return { server.getBaseUrl(), key }; }

    // Sends and waits for the outcome; the status and reference it ended with.
    static std::pair<int, juce::String> sendAndWait (CrashReporter& reporter, const CrashReportContent& content)
    {
        EXPECT_TRUE (reporter.send (content));
        // Every status from sent upward is treated as an end state. Failure cases also come
        // through here, so failed must rank at or above sent for this wait to end.
        EXPECT_TRUE (waitUntil ([&] { return reporter.getStatus() >= CrashReporter::sent; }, 10000));
        return { reporter.getStatus(), reporter.getReference() };
    }

    std::pair<int, juce::String> sendWithReply (const ScriptedReply& reply)
    {
        server.setReply (reply);
        CrashReporter reporter (endpoint(), log);
        return sendAndWait (reporter, fullContent());
    }

    juce::String logText() const { return log.getLogFile().loadFileAsString(); }

    // Counts matching lines, not occurrences, so a test can check that each send logged exactly
    // one more outcome line.
    int countLogLines (const juce::String& text) const
    {
        juce::StringArray lines;
        lines.addLines (logText());
        int count = 0;
        for (const auto& line : lines)
            count += line.contains (text) ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F (CrashReporterTest, PostsTheReportsKeysInOrderWithTheIdsAndPlatform)
{
    server.setReply (ScriptedReply::json (R"({"reference":"R-1"})"));
    CrashReporter reporter (endpoint(), log);
    // The reference is taken from the reply's reference field and the status becomes sent.
    EXPECT_EQ (sendAndWait (reporter, fullContent()), std::make_pair ((int) CrashReporter::sent, juce::String ("R-1")));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.target, "/functions/v1/crash-report");
    EXPECT_EQ (r.header ("Content-Type"), "application/json");
    // The key travels only in the apikey header. The two checks at the end confirm it appears in
    // neither the log nor the body.
    EXPECT_EQ (r.header ("apikey"), key.toStdString());
    // Fields come in a fixed order with the note's quote and character 7 escaped. The client and
    // product ids and the platform follow, and the expected platform value is linux.
    EXPECT_EQ (
        r.body,
        R"({"app_version":"1.1.4","host":"Host 1","os":"OS 2","cpu":"CPU 3","breadcrumbs":"line one\nline two",)"
        R"("user_note":"note \"quoted\" \u0007","after_crash":true,"client_id":"lanternmoth","product_id":"lanternmoth",)"
        R"("platform":"linux"})");

    EXPECT_FALSE (logText().contains (key));
    EXPECT_EQ (r.body.find (key.toStdString()), std::string::npos);
}

TEST_F (CrashReporterTest, EmptyTextsAreLeftOutAndTheBackendKeysFillTheGaps)
{
    server.setReply (ScriptedReply::json ("{}"));
    CrashReporter reporter (endpoint(), log);
    CrashReportContent content;
    content.cpu = "CPU";
    sendAndWait (reporter, content);

    ASSERT_EQ (server.getRequestCount(), 1u);
    // With only cpu set, empty texts are dropped but after_crash is always sent. The missing
    // app_version and os are then added after the ids and platform, with os passed through
    // toStrictJson so the texts match exactly.
    EXPECT_EQ (
        juce::String (server.getRequests()[0].body),
        R"({"cpu":"CPU","after_crash":false,"client_id":"lanternmoth","product_id":"lanternmoth","app_version":"1.1.4","platform":"linux","os":)"
            + toStrictJson (juce::SystemStats::getOperatingSystemName()) + "}");
}

TEST_F (CrashReporterTest, TheOutcomeAndReferenceFollowTheReply)
{
    // 100000 characters, far past the 64-character cap on the reference.
    const auto hundredKb = std::string (100000, 'r');
    struct Case
    {
        std::string body;
        int status;
        int expectedStatus;
        juce::String reference;
    };
    // The cases fix the lookup order as reference, then report_id, then id, skipping values that
    // are blank after trimming. Numbers become text, the result is capped at 64 characters, and
    // control and non-ASCII characters are dropped. A missing field, a non-JSON body or a
    // top-level array still counts as sent, with no reference.
    const Case cases[] = {
        { R"({"reference":"R-1","report_id":"X","id":"Y"})", 200, CrashReporter::sent, "R-1" },
        { R"({"report_id":"  rep 42  "})", 201, CrashReporter::sent, "rep 42" },
        { R"({"reference":"","id":"id-7"})", 200, CrashReporter::sent, "id-7" },
        { R"({"reference":"   ","report_id":"\r\n","id":"last"})", 200, CrashReporter::sent, "last" },
        { R"({"id":123})", 200, CrashReporter::sent, "123" },
        { "{\"reference\":\"" + std::string (100, 'a') + "\"}", 200, CrashReporter::sent,
          juce::String::repeatedString ("a", 64) },
        { "{\"reference\":\"" + hundredKb + "\"}", 200, CrashReporter::sent, juce::String::repeatedString ("r", 64) },
        { R"({"reference":"ab\r\n2024-01-01T00:00:00Z  SESSION OPEN\u0000"})", 200, CrashReporter::sent, "" },
        { R"({"reference":"ab\r\nc\u0007d\u00e9e"})", 200, CrashReporter::sent, "abcde" },
        { R"({"other":"x"})", 200, CrashReporter::sent, "" },
        { "thanks", 200, CrashReporter::sent, "" },
        { R"([{"reference":"R"}])", 200, CrashReporter::sent, "" },
        { R"({"reference":"R-404"})", 404, CrashReporter::failed, "" },
        { R"({"reference":"R-500"})", 500, CrashReporter::failed, "" },
        { "{}", 199, CrashReporter::failed, "" },
        { "{}", 300, CrashReporter::failed, "" },
    };

    // Any 2xx status counts as sent whatever the body holds. 199, 300 and error statuses fail and
    // keep no reference, even when the body names one.
    for (const auto& c : cases)
        EXPECT_EQ (sendWithReply (ScriptedReply::json (c.body, c.status)),
                   std::make_pair (c.expectedStatus, c.reference))
            << c.body.substr (0, 80) << " / " << c.status;
}

TEST_F (CrashReporterTest, ARedirectARefusalAndAHugeReplyAreHandledAsTheyShouldBe)
{
    LocalHttpServer elsewhere;
    elsewhere.setReply (ScriptedReply::json (R"({"reference":"followed"})"));
    // The redirect points at a second server that would answer with a reference. The reporter must
    // fail instead of following it.
    EXPECT_EQ (
        sendWithReply (ScriptedReply::redirect ((elsewhere.getBaseUrl() + "/functions/v1/crash-report").toStdString()))
            .first,
        (int) CrashReporter::failed);
    // The second server must not even be connected to.
    EXPECT_EQ (elsewhere.getConnectionCount(), 0);

    const std::string head = R"({"reference":"R","p":")";
    // The body totals 262145 bytes, one past 256 KiB: the padding is 262145 minus the head minus
    // the two closing characters. The status still counts as sent, but the oversized body is not
    // read, so there is no reference.
    const auto huge = sendWithReply (ScriptedReply::json (head + std::string (262145 - head.size() - 2, 'p') + "\"}"));
    EXPECT_EQ (huge, std::make_pair ((int) CrashReporter::sent, juce::String()));

    // A port found unused has no listener, so the connection is refused and the send ends as
    // failed.
    CrashReporter refused ({ "http://127.0.0.1:" + juce::String (LocalHttpServer::findUnusedPort()), key }, log);
    EXPECT_EQ (sendAndWait (refused, fullContent()).first, (int) CrashReporter::failed);
}

TEST_F (CrashReporterTest, ASecondSendWhileOneRunsIsRefused)
{
    auto slow = ScriptedReply::json (R"({"reference":"first"})");
    // A 300 ms delay keeps the first upload running while the second send is tried.
    slow.delayMs = 300;
    server.setReply (slow);

    CrashReporter reporter (endpoint(), log);
    ASSERT_TRUE (reporter.send (fullContent()));
    // The refused call must leave the running upload alone: the status stays sending and no
    // reference exists yet.
    EXPECT_FALSE (reporter.send (fullContent()));
    EXPECT_EQ (reporter.getStatus(), (int) CrashReporter::sending);
    EXPECT_EQ (reporter.getReference(), "");

    ASSERT_TRUE (waitUntil ([&] { return reporter.getStatus() == CrashReporter::sent; }));
    EXPECT_EQ (reporter.getReference(), "first");
    // The server saw only one request, so the refused send made none.
    EXPECT_EQ (server.getRequestCount(), 1u);

    // Once it has ended, sending again (TRY AGAIN) starts a fresh upload.
    server.setReply (ScriptedReply::json (R"({"reference":"second"})"));
    // The same reporter is reused once its upload has ended.
    EXPECT_EQ (sendAndWait (reporter, fullContent()).second, "second");
}

// TRY AGAIN the moment an outcome shows: the job that gave it has only to
// return (here it still frees a long reply as it does), and the new send
// starts instead of being refused as one still running.
TEST_F (CrashReporterTest, ASendTheMomentAnOutcomeShowsStarts)
{
    // 30000 zeros give 59999 characters of padding, long enough to take time to free yet well
    // under the size cap, so the reply is still parsed.
    std::string padding = "0";
    for (int i = 1; i < 30000; ++i)
        padding += ",0";
    server.setReply (ScriptedReply::json (R"({"reference":"R","padding":[)" + padding + "]}"));

    CrashReporter reporter (endpoint(), log);
    ASSERT_TRUE (reporter.send (fullContent()));
    constexpr int rounds = 5;
    for (int round = 1; round <= rounds; ++round)
    {
        // Watched without a pause, and sent again as soon as it shows.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;
        // Busy-waits without sleeping so the next send follows the outcome as closely as possible.
        // The 10 s bound stops a stuck upload from hanging the test.
        while (reporter.getStatus() == CrashReporter::sending && juce::Time::getMillisecondCounter() < giveUpAt)
        {
        }
        // Both the outcome and the new send are taken before any assertion, so nothing delays the
        // send.
        const int outcome = reporter.getStatus();
        const bool started = reporter.send (fullContent());
        ASSERT_EQ (outcome, (int) CrashReporter::sent) << "round " << round;
        ASSERT_TRUE (started) << "round " << round;
    }
    ASSERT_TRUE (waitUntil ([&] { return reporter.getStatus() == CrashReporter::sent; }, 10000));
    // One request for each round plus the first send.
    EXPECT_EQ (server.getRequestCount(), (size_t) rounds + 1);
}

TEST_F (CrashReporterTest, ThePollReportsEachChangeOnceAndLogsTheOutcome)
{
    CrashReporter reporter (endpoint(), log);
    // Nothing has happened since construction, so there is no change to take.
    EXPECT_FALSE (reporter.takeStatusChange().has_value());

    auto slow = ScriptedReply::json (R"({"reference":"R-9"})");
    slow.delayMs = 200;
    server.setReply (slow);
    ASSERT_TRUE (reporter.send (fullContent()));

    // The move to sending is reported at once, before any reply arrives.
    auto change = reporter.takeStatusChange();
    ASSERT_TRUE (change.has_value());
    EXPECT_EQ (change->status, (int) CrashReporter::sending);
    EXPECT_EQ (change->reference, "");
    EXPECT_FALSE (reporter.takeStatusChange().has_value());

    // Each call consumes the change, so the lambda keeps it in change for the checks that follow.
    ASSERT_TRUE (waitUntil ([&] { return (change = reporter.takeStatusChange()).has_value(); }));
    EXPECT_EQ (change->status, (int) CrashReporter::sent);
    EXPECT_EQ (change->reference, "R-9");
    EXPECT_TRUE (logText().contains ("crash report sent"));

    server.setReply (ScriptedReply::json ("{}", 500));
    ASSERT_TRUE (reporter.send (fullContent()));
    // Waits for failed in particular, passing over the sending change this send reports first.
    ASSERT_TRUE (waitUntil (
        [&] { return (change = reporter.takeStatusChange()).has_value() && change->status == CrashReporter::failed; }));
    EXPECT_EQ (change->reference, "");
    EXPECT_TRUE (logText().contains ("crash report failed to send"));

    // Cancelling after an upload has ended still reports a change back to idle.
    reporter.cancel();
    change = reporter.takeStatusChange();
    ASSERT_TRUE (change.has_value());
    EXPECT_EQ (change->status, (int) CrashReporter::idle);
    EXPECT_FALSE (logText().contains (key));
}

// An upload that ends before the next poll, as the one before it ended
// (always so without a backend; within a tick when the server refuses or
// answers at once): its outcome is still taken, and logged, once.
TEST_F (CrashReporterTest, EverySendsOutcomeIsTakenOnceEvenWhenItRepeatsThePreviousOne)
{
    // Without a backend every send fails at once, and a 500 from the loopback server fails
    // quickly. Two failures in a row therefore repeat the previous status, and each must still be
    // reported and logged once.
    const struct
    {
        const char* backend;
        bool usable;
    } backends[] { { "no backend", false }, { "loopback server", true } };

    for (const auto& backend : backends)
    {
        SCOPED_TRACE (backend.backend);
        CrashReporter reporter (backend.usable ? endpoint() : BackendEndpoint(), log);

        std::vector<std::pair<int, juce::String>> outcomes { { CrashReporter::failed, "" },
                                                             { CrashReporter::failed, "" } };
        if (backend.usable)
            outcomes.push_back ({ CrashReporter::sent, "R-3" });

        // Starting counts are taken because both backends write to the same log.
        int failures = countLogLines ("crash report failed to send"), sent = countLogLines ("crash report sent");
        for (const auto& [status, reference] : outcomes)
        {
            server.setReply (status == CrashReporter::sent ? ScriptedReply::json (R"({"reference":"R-3"})")
                                                           : ScriptedReply::json ("{}", 500));
            ASSERT_TRUE (reporter.send (fullContent()));
            // No poll while it runs: only its outcome is there to be taken.
            ASSERT_TRUE (waitUntil ([&] { return ! reporter.isSending(); }, 10000));

            const auto change = reporter.takeStatusChange();
            ASSERT_TRUE (change.has_value()) << "a send ended unseen";
            EXPECT_EQ (change->status, status);
            EXPECT_EQ (change->reference, reference);
            EXPECT_FALSE (reporter.takeStatusChange().has_value()) << "taken once";

            (status == CrashReporter::sent ? sent : failures) += 1;
            EXPECT_EQ (countLogLines ("crash report failed to send"), failures);
            EXPECT_EQ (countLogLines ("crash report sent"), sent);
        }
    }
}

TEST_F (CrashReporterTest, CancellingAHangingUploadReturnsQuickly)
{
    ScriptedReply hang;
    // The server never answers, so the upload waits on the connection until it is cancelled.
    hang.hang = true;
    server.setReply (hang);

    CrashReporter reporter (endpoint(), log);
    ASSERT_TRUE (reporter.send (fullContent()));
    // Waits until the request has arrived, so cancel meets an upload that is really in progress.
    ASSERT_TRUE (server.waitForRequests (1));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    reporter.cancel();
    // Far below the 10 s connection time-out it would otherwise sit out, even on a loaded machine.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
    EXPECT_EQ (reporter.getStatus(), (int) CrashReporter::idle);
    EXPECT_FALSE (reporter.isSending());

    // A worker that could not stop in time is handed to the keeper. Every kept thread must carry
    // the reporter's thread name.
    if (auto* keeper = DetachedWorkKeeper::getInstanceWithoutCreating())
    {
        for (const auto* t : keeper->getKeptThreads())
        {
            EXPECT_EQ (t->getThreadName(), CrashReporter::threadName);
        }
    }
    // Kept threads must still end by themselves within the wait.
    EXPECT_TRUE (waitForKeptThreadsToEnd());
}

TEST_F (CrashReporterTest, WithoutAUsableEndpointASendFailsAtOnceWithoutARequest)
{
    for (const auto& unusable :
         { BackendEndpoint(), BackendEndpoint (server.getBaseUrl(), ""), BackendEndpoint::fromBuildSettings() })
    {
        CrashReporter reporter (unusable, log);
        // send still returns true, but the status is failed at once and nothing is left sending.
        ASSERT_TRUE (reporter.send (fullContent()));
        EXPECT_FALSE (reporter.isSending());
        EXPECT_EQ (reporter.getStatus(), (int) CrashReporter::failed);
    }
    // A short pause lets any stray connection reach the server before the count is checked.
    juce::Thread::sleep (50);
    EXPECT_EQ (server.getConnectionCount(), 0);
}
