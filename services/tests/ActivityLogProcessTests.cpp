// Several host processes with one user folder share one activity log: each
// test here runs two fresh processes of this program that write to one file
// at once, then reads what the file kept.

#include "services/ActivityLog.h"
#include "services/tests/LocalHttpServer.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/HeldFileSync.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Lanternmoth::Diagnostics::ActivityLog;
using Lanternmoth::Testing::HeldFileSync;
using Lanternmoth::Testing::TempHome;

namespace
{
// Set in a writer's run only.
const char* const writerVariable = "LANTERNMOTH_TEST_LOG_WRITER";
const char* const logVariable = "LANTERNMOTH_TEST_LOG_FILE";
const char* const gateVariable = "LANTERNMOTH_TEST_LOG_GATE";

constexpr int writers = 2;
constexpr int linesPerWriter = 600;

juce::String environmentValue (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); }

// A writer's run: once every writer has reached the gate, one session of
// numbered entries, odd ones as drained breadcrumbs, even ones as lines.
void writeAsOneOfTheProcesses()
{
    const int id = environmentValue (writerVariable).getIntValue();
    const juce::File logFile (environmentValue (logVariable));
    const juce::File gate (environmentValue (gateVariable));

    ASSERT_TRUE (gate.getChildFile (juce::String (id)).create().wasOk());
    ASSERT_TRUE (Lanternmoth::Testing::waitUntil (
        [&gate] { return gate.getNumberOfChildFiles (juce::File::findFiles) == writers; }, 60000))
        << "the other writer never started";

    ActivityLog log (logFile);
    log.writeSessionOpen();
    for (int n = 1; n <= linesPerWriter; ++n)
    {
        if (n % 2 == 0)
            log.writeLine ("w" + juce::String (id) + " " + juce::String (n));
        else
        {
            log.pushBreadcrumb ("n", id, n, 0, 0);
            log.drainBreadcrumbs();
        }
    }
    log.writeSessionTeardown();
    log.writeSessionClose();
}

// What a shared log holds: each writer's numbers in the order they stand in
// the file, as runs of consecutive numbers ("1-600", or "1-120 131-600" when
// lines went missing), the same for the old lines, and every line that is
// none of the expected ones.
struct SharedLogContents
{
    bool truncatedHeader = false;
    std::map<int, std::string> writerRuns;
    std::string oldRuns;
    bool oldLinesFirst = true;
    std::multiset<std::string> sessionMarkers; // "OPEN", "TEARDOWN <pid>", "CLOSE <pid>"
    std::vector<std::string> strayLines;
    bool endsWithLineBreak = false;

    static std::string runsOf (const std::vector<int>& numbers)
    {
        std::string runs;
        for (size_t i = 0; i < numbers.size();)
        {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
                ++j;
            runs += (runs.empty() ? "" : " ") + std::to_string (numbers[i]) + "-" + std::to_string (numbers[j]);
            i = j + 1;
        }
        return runs;
    }

    static SharedLogContents read (const juce::File& file)
    {
        static const std::regex timed (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:[+-]\d\d:\d\d|Z)  (.*))");
        static const std::regex writerLine (R"(w(\d) (\d+))");
        static const std::regex crumbLine (R"(n a=(\d)\.000 b=(\d+)\.000)");
        static const std::regex oldLine (R"(old (\d+))");
        static const std::regex sessionLine (R"(SESSION (OPEN|TEARDOWN|CLOSE)  \[pid (\d+)\].*)");

        SharedLogContents contents;
        const auto text = file.loadFileAsString().toStdString();
        contents.endsWithLineBreak = ! text.empty() && text.back() == '\n';

        std::map<int, std::vector<int>> numbers;
        std::vector<int> old;
        bool otherSeen = false;
        size_t start = 0;
        for (int index = 0; start < text.size(); ++index)
        {
            auto end = text.find ('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const auto line = text.substr (start, end - start);
            start = end + 1;

            std::smatch m, body;
            if (index == 0 && line.rfind ("[log truncated ", 0) == 0)
                contents.truncatedHeader = true;
            else if (! std::regex_match (line, m, timed))
                contents.strayLines.push_back (line.empty() ? "(blank line)" : line);
            else if (const auto b = m[1].str(); std::regex_match (b, body, oldLine))
            {
                old.push_back (std::stoi (body[1]));
                contents.oldLinesFirst = contents.oldLinesFirst && ! otherSeen;
            }
            else if (std::regex_match (b, body, writerLine) || std::regex_match (b, body, crumbLine))
            {
                numbers[std::stoi (body[1])].push_back (std::stoi (body[2]));
                otherSeen = true;
            }
            else if (std::regex_match (b, body, sessionLine))
            {
                contents.sessionMarkers.insert (body[1] == "OPEN" ? "OPEN" : body[1].str() + " " + body[2].str());
                otherSeen = true;
            }
            else
                contents.strayLines.push_back (line);
        }

        for (const auto& [writer, list] : numbers)
            contents.writerRuns[writer] = runsOf (list);
        contents.oldRuns = runsOf (old);
        return contents;
    }

    // Both writers' sessions were torn down and closed, each by its own process.
    bool bothSessionsEnded() const
    {
        std::set<std::string> pids;
        for (const auto& marker : sessionMarkers)
            if (marker.rfind ("CLOSE ", 0) == 0)
                pids.insert (marker.substr (6));
        if ((int) pids.size() != writers)
            return false;
        for (const auto& pid : pids)
            if (sessionMarkers.count ("CLOSE " + pid) != 1 || sessionMarkers.count ("TEARDOWN " + pid) != 1)
                return false;
        return true;
    }
};

// A fresh log in a fresh home, written by two processes at once.
class ActivityLogProcesses : public ::testing::Test
{
protected:
    TempHome home;
    juce::File logFile = home.getHome().getChildFile ("logs/diagnostics.log");
    juce::File gate = home.getHome().getChildFile ("gate");

    void SetUp() override { ASSERT_TRUE (logFile.getParentDirectory().createDirectory().wasOk()); }

    // A log of old lines ("old 00001" on), 36 bytes each.
    void writeOldLines (int count) const
    {
        juce::String old;
        for (int i = 1; i <= count; ++i)
            old << "2024-04-01T12:00:00.000Z  old " << juce::String (i).paddedLeft ('0', 5) << "\n";
        ASSERT_TRUE (logFile.replaceWithText (old, false, false, "\n"));
    }

    // Starts the current test as writers 1 and 2 of the log, at once, and
    // waits for both to pass; then reads the log.
    SharedLogContents runWriterProcesses() const
    {
        EXPECT_TRUE (gate.createDirectory().wasOk());

        std::vector<std::thread> runs;
        for (int id = 1; id <= writers; ++id)
            runs.emplace_back (
                [&, id]
                {
                    Lanternmoth::Testing::expectPassInFreshProcess ({ { writerVariable, juce::String (id) },
                                                                      { logVariable, logFile.getFullPathName() },
                                                                      { gateVariable, gate.getFullPathName() } });
                });
        for (auto& run : runs)
            run.join();
        return SharedLogContents::read (logFile);
    }

    static void expectWholeLines (const SharedLogContents& contents)
    {
        EXPECT_TRUE (contents.endsWithLineBreak);
        EXPECT_TRUE (contents.strayLines.empty())
            << contents.strayLines.size() << " torn, blank or foreign lines, the first: " << contents.strayLines[0];
    }

    // Whole lines only, and both sessions closed, so the next start finds
    // nothing unclean.
    void expectWholeLinesAndClosedSessions (const SharedLogContents& contents) const
    {
        expectWholeLines (contents);
        EXPECT_TRUE (contents.bothSessionsEnded());
        EXPECT_FALSE (ActivityLog::parsePreviousSession (logFile.loadFileAsString()).unclean);
    }
};
} // namespace

// Below the truncation size the file keeps every line of both sessions,
// whole and in each process's order.
TEST_F (ActivityLogProcesses, TwoProcessesAppendingAtOnceLoseNoLine)
{
    if (Lanternmoth::Testing::isFreshProcessRun())
        return writeAsOneOfTheProcesses();

    const auto contents = runWriterProcesses();
    expectWholeLinesAndClosedSessions (contents);
    EXPECT_FALSE (contents.truncatedHeader);
    EXPECT_EQ (contents.sessionMarkers.count ("OPEN"), (size_t) writers);
    ASSERT_EQ (contents.writerRuns.size(), (size_t) writers);
    for (const auto& [writer, runs] : contents.writerRuns)
        EXPECT_EQ (runs, "1-" + std::to_string (linesPerWriter)) << "writer " << writer;
}

// A log that starts just below the truncation size is truncated again and
// again while the other process appends. Of each process the file keeps an
// unbroken run of its newest entries; older lines go only from the front.
TEST_F (ActivityLogProcesses, TruncationsWhileAnotherProcessAppendsLoseNoLine)
{
    if (Lanternmoth::Testing::isFreshProcessRun())
        return writeAsOneOfTheProcesses();

    constexpr int oldLines = 1776; // 36 bytes each: 63936 bytes
    writeOldLines (oldLines);

    const auto contents = runWriterProcesses();
    expectWholeLinesAndClosedSessions (contents);
    EXPECT_TRUE (contents.truncatedHeader);
    EXPECT_LE (logFile.getSize(), ActivityLog::truncateAboveBytes);

    const std::regex newestRun ("\\d+-" + std::to_string (linesPerWriter));
    ASSERT_EQ (contents.writerRuns.size(), (size_t) writers);
    for (const auto& [writer, runs] : contents.writerRuns)
        EXPECT_TRUE (std::regex_match (runs, newestRun)) << "writer " << writer << " kept " << runs;

    EXPECT_TRUE (contents.oldLinesFirst);
    EXPECT_TRUE (contents.oldRuns.empty()
                 || std::regex_match (contents.oldRuns, std::regex ("\\d+-" + std::to_string (oldLines))))
        << "old lines kept: " << contents.oldRuns;
}

// The truncating process whose sync of the new file takes long, as on a slow
// or busy disk, holds the lock past the wait of the other. The other appends
// without the lock meanwhile, and while the new file takes the old one's
// name: each of its lines still ends up in the file the name leads to, once,
// in order, whole.
TEST_F (ActivityLogProcesses, ATruncationHeldPastTheWaitLosesNoLineAppendedMeanwhile)
{
    if (Lanternmoth::Testing::isFreshProcessRun())
    {
        // The truncating process: its line takes the log past the size.
        const juce::File sharedLog (environmentValue (logVariable)), sharedGate (environmentValue (gateVariable));
        ActivityLog log (sharedLog);
        HeldFileSync slowDisk (
            [&sharedGate]
            {
                EXPECT_TRUE (sharedGate.getChildFile ("syncing").create().wasOk());
                EXPECT_TRUE (Lanternmoth::Testing::waitUntil (
                    [&sharedGate] { return sharedGate.getChildFile ("synced").exists(); }, 60000))
                    << "the appending process never let the sync end";
            });
        log.writeLine ("w2 1");
        EXPECT_TRUE (slowDisk.wasHeld());
        return;
    }

    constexpr int oldLines = 1900; // 36 bytes each: 68400 bytes
    constexpr int linesWhileHeld = 3;
    writeOldLines (oldLines);
    ASSERT_TRUE (gate.createDirectory().wasOk());

    std::atomic<bool> truncated { false };
    std::thread truncating (
        [&]
        {
            Lanternmoth::Testing::expectPassInFreshProcess (
                { { logVariable, logFile.getFullPathName() }, { gateVariable, gate.getFullPathName() } });
            truncated = true;
        });

    ActivityLog log (logFile);
    int written = 0;
    if (Lanternmoth::Testing::waitUntil ([this] { return gate.getChildFile ("syncing").exists(); }, 60000))
    {
        // Each of these waits for the lock in vain.
        while (written < linesWhileHeld)
            log.writeLine ("w1 " + juce::String (++written));
    }
    else
        ADD_FAILURE() << "the truncation never began";

    // And these race the new file's taking of the name, short of the size
    // that would truncate the log again.
    EXPECT_TRUE (gate.getChildFile ("synced").create().wasOk());
    while (! truncated && written < linesWhileHeld + 300)
        log.writeLine ("w1 " + juce::String (++written));
    truncating.join();

    auto contents = SharedLogContents::read (logFile);
    expectWholeLines (contents);
    EXPECT_TRUE (contents.truncatedHeader);
    EXPECT_EQ (contents.writerRuns[1], "1-" + std::to_string (written)) << "the appending process's lines";
    EXPECT_EQ (contents.writerRuns[2], "1-1") << "the truncating process's line";
    EXPECT_TRUE (contents.oldLinesFirst);
    EXPECT_TRUE (std::regex_match (contents.oldRuns, std::regex ("\\d+-" + std::to_string (oldLines))))
        << "old lines kept: " << contents.oldRuns;
}
