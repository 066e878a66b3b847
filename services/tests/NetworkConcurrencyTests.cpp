/*
 * Runs the update checker and the crash reporter over and over against a local scripted server,
 * first to completion and then with a cancel after a random pause. The completed runs check that
 * each result arrives whole, and the cancelled runs check that a cancel leaves nothing published.
 * Both tests follow one pattern: twelve complete runs, then a 5 ms server delay and twelve
 * cancelled runs. The random generators have fixed seeds, so every run uses the same pauses.
 */
#include "services/ActivityLog.h"
#include "services/CrashReporter.h"
#include "services/UpdateChecker.h"
#include "services/tests/LocalHttpServer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

// Results cross from the workers to the owner through release and acquire
// stores only; cancels reach requests in flight from the owner's thread. The
// ThreadSanitizer stage runs these.

using namespace Lanternmoth;
using namespace Lanternmoth::Diagnostics;
using namespace Lanternmoth::Testing;

namespace
{
const juce::String key = "concurrency-key";
// Each phase of both tests repeats this many times.
constexpr int rounds = 12;
} // namespace

TEST (UpdateCheckConcurrency, ResultsArriveWholeAndCancelsAtAnyMomentPublishNothing)
{
    TempHome home;
    ActivityLog log (home.getHome().getChildFile ("diagnostics.log"));
    LocalHttpServer server;
    auto reply = ScriptedReply::json (R"({"version":"1.2.0","url":"https://greyfernhall.com/dl","notes":"n"})");
    server.setReply (reply);

    UpdateChecker checker ({ server.getBaseUrl(), key }, log);
    for (int i = 0; i < rounds; ++i)
    {
        ASSERT_TRUE (checker.start());
        ASSERT_TRUE (waitUntil ([&] { return checker.poll(); }, 10000));
        EXPECT_EQ (checker.getState().status, "1.2.0 available");
        EXPECT_EQ (checker.getState().url, "https://greyfernhall.com/dl");
        EXPECT_EQ (checker.getState().notes, "n");
        // Waiting for the worker to stop keeps the next start from being refused, since start
        // returns false while a check is still running.
        ASSERT_TRUE (waitUntil ([&] { return ! checker.isRunning(); }));
    }

    juce::Random random (1);
    // The 5 ms delay keeps each request in flight long enough that the pause of 0 to 149 ms can
    // fall before, during or after it.
    reply.delayMs = 5;
    server.setReply (reply);
    for (int i = 0; i < rounds; ++i)
    {
        ASSERT_TRUE (checker.start());
        juce::Thread::sleep (random.nextInt (150)); // before, during or after the request
        checker.cancel();
        // poll must be false right after cancel even when the pause outlasted the request, so a
        // cancel also discards a result that had already arrived.
        EXPECT_FALSE (checker.poll());
    }
}

TEST (CrashReporterConcurrency, StatusAndReferenceArriveTogetherAndCancelsAtAnyMomentAreSafe)
{
    TempHome home;
    ActivityLog log (home.getHome().getChildFile ("diagnostics.log"));
    LocalHttpServer server;
    auto reply = ScriptedReply::json (R"({"reference":"REF-1"})");
    server.setReply (reply);

    CrashReportContent content;
    // 500 lines of 9 characters give a 4500-character breadcrumb text, so each report carries a
    // body of some size.
    content.breadcrumbs = juce::String::repeatedString ("log line\n", 500);

    CrashReporter reporter ({ server.getBaseUrl(), key }, log);
    for (int i = 0; i < rounds; ++i)
    {
        ASSERT_TRUE (reporter.send (content));
        std::optional<CrashReportStatusChange> change;
        // Each call takes and keeps the latest change, so intermediate changes are consumed until
        // one reports sent.
        ASSERT_TRUE (waitUntil (
            [&] { return (change = reporter.takeStatusChange()).has_value() && change->status == CrashReporter::sent; },
            10000));
        EXPECT_EQ (change->reference, "REF-1");
        ASSERT_TRUE (waitUntil ([&] { return ! reporter.isSending(); }));
    }

    juce::Random random (2);
    reply.delayMs = 5;
    server.setReply (reply);
    for (int i = 0; i < rounds; ++i)
    {
        ASSERT_TRUE (reporter.send (content));
        juce::Thread::sleep (random.nextInt (150)); // before, during or after the request
        reporter.cancel();
        // After cancel the reporter must be idle again, whatever point the send had reached.
        EXPECT_EQ (reporter.getStatus(), (int) CrashReporter::idle);
    }
}
