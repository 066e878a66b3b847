/*
 * Stress-tests ActivityLog from several threads at once. The first test races breadcrumb pushes
 * against drains and checks that each push is written exactly once or counted as dropped, in order
 * within each drained block. The second runs two line writers against a thread that pushes,
 * flushes and drains, and checks that every line arrives whole and in its writer's order.
 */
#include "services/ActivityLog.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using Lanternmoth::Diagnostics::ActivityLog;
using Lanternmoth::Testing::TempHome;

namespace
{
// A breadcrumb line as the first test pushes it: a leading token captured as its time, the label
// "t", then thread and sequence numbers in a and b.
const std::regex crumbLine (R"((\S+)  t a=(\d+)\.000 b=(\d+)\.000)");
const std::regex droppedLine (R"(\[(\d+) breadcrumb\(s\) dropped - queue full or busy\])");
// A timestamped line: date, time with milliseconds, a zone offset or "Z", two spaces, then the
// captured body.
const std::regex timedLine (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:[+-]\d\d:\d\d|Z)  (.*))");
} // namespace

// Many threads push at once while the message thread drains. Every push is
// either written once or counted as dropped, and each drained block is in
// time order (and so in each thread's own order).
TEST (ActivityLogConcurrency, PushesFromManyThreadsAreWrittenOnceOrCountedAsDropped)
{
    TempHome home;
    const auto logFile = home.getHome().getChildFile ("diagnostics.log");
    ActivityLog log (logFile);

    constexpr int threads = 6;
    constexpr int pushesPerThread = 180; // the whole run stays below the truncation size
    // Holding every pusher at the gate until go is set makes them start together.
    std::atomic<bool> go { false };
    std::atomic<int> running { threads };

    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back (
            [&, t]
            {
                while (! go.load())
                    std::this_thread::yield();
                for (int i = 0; i < pushesPerThread; ++i)
                {
                    // Thread and sequence numbers start at 1, so each is above the 0 that
                    // lastInBlock gives a thread not yet seen in a block.
                    log.pushBreadcrumb ("t", t + 1, i + 1, 0, 0);
                    if (i % 8 == 0)
                        std::this_thread::yield();
                }
                running.fetch_sub (1);
            });

    std::vector<juce::int64> blockEnds;
    go.store (true);
    while (running.load() > 0)
    {
        log.drainBreadcrumbs();
        // The test takes the file's size after each drain as the end of that drain's block.
        blockEnds.push_back (logFile.getSize());
        std::this_thread::yield();
    }
    for (auto& p : pushers)
        p.join();
    log.drainBreadcrumbs();
    blockEnds.push_back (logFile.getSize());

    const auto content = logFile.loadFileAsString().toStdString();
    ASSERT_EQ ((juce::int64) content.size(), blockEnds.back());
    // rfind with position 0 tests for the prefix: a truncated log would have lost lines and broken
    // the count.
    ASSERT_NE (content.rfind ("[log truncated", 0), 0u);

    long long dropped = 0;
    int written = 0;
    std::set<std::pair<int, int>> seen;
    juce::int64 blockStart = 0;
    for (const auto end : blockEnds)
    {
        // A drain that wrote nothing leaves an empty block.
        if (end == blockStart)
            continue;

        std::map<int, int> lastInBlock;
        std::string lastTime;
        bool first = true;
        std::istringstream block (content.substr ((size_t) blockStart, (size_t) (end - blockStart)));
        for (std::string line; std::getline (block, line); first = false)
        {
            std::smatch m;
            if (std::regex_match (line, m, droppedLine))
            {
                EXPECT_TRUE (first) << "the dropped count opens its block";
                dropped += std::stoll (m[1]);
                continue;
            }
            ASSERT_TRUE (std::regex_match (line, m, crumbLine)) << line;
            const int thread = std::stoi (m[2]), sequence = std::stoi (m[3]);
            EXPECT_TRUE (seen.insert ({ thread, sequence }).second) << "duplicate " << line;
            EXPECT_GE (m[1].str(), lastTime) << "out of time order: " << line;
            // Per-thread order is checked within a block only, since lastInBlock starts afresh for
            // each block; seen catches duplicates across blocks.
            EXPECT_GT (sequence, lastInBlock[thread]) << "out of the thread's order: " << line;
            lastTime = m[1].str();
            lastInBlock[thread] = sequence;
            ++written;
        }
        blockStart = end;
    }

    EXPECT_GT (written, 0);
    // Here 6 × 180 = 1080 pushes must all be accounted for.
    EXPECT_EQ (written + dropped, (long long) threads * pushesPerThread);
}

// On Linux the host's thread and the plug-in's timer thread both write: lines,
// session markers and drains must never interleave within a line.
TEST (ActivityLogConcurrency, WritersOnSeveralThreadsNeverSplitALine)
{
    TempHome home;
    const auto logFile = home.getHome().getChildFile ("diagnostics.log");
    ActivityLog log (logFile);

    constexpr int linesPerWriter = 250;
    std::atomic<bool> done { false };
    std::thread timer (
        [&]
        {
            for (int n = 0; ! done.load(); ++n)
            {
                if (n < 100) // few enough that the log stays below its truncation size
                    log.pushBreadcrumb ("timer crumb", 1, 0, 0, 0);
                // The timer thread flushes and drains while the writers write, so these calls
                // contend with writeLine.
                log.flushIfDue();
                log.drainBreadcrumbs();
                std::this_thread::yield();
            }
        });

    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back (
            [&, w]
            {
                for (int i = 0; i < linesPerWriter; ++i)
                    log.writeLine ("writer " + juce::String (w) + " line " + juce::String (i));
            });
    for (auto& w : writers)
        w.join();
    done.store (true);
    timer.join();
    log.writeSessionClose();

    juce::StringArray lines;
    lines.addLines (logFile.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_FALSE (lines[0].startsWith ("[log truncated"));

    std::map<juce::String, int> nextPerWriter;
    int writerLines = 0;
    for (const auto& line : lines)
    {
        std::smatch m;
        const auto text = line.toStdString();
        // Dropped-count lines carry no timestamp and are skipped.
        if (std::regex_match (text, m, droppedLine))
            continue;
        ASSERT_TRUE (std::regex_match (text, m, timedLine)) << text;
        const juce::String body (m[1].str());
        if (body.startsWith ("writer "))
        {
            const auto writer = body.upToFirstOccurrenceOf (" line", false, false);
            // Each writer's lines must come in order from 0 to 249 with exact text, so a split or
            // merged line breaks the match.
            EXPECT_EQ (body, writer + " line " + juce::String (nextPerWriter[writer]++));
            ++writerLines;
        }
        else
            EXPECT_TRUE (body == "timer crumb a=1.000" || body.startsWith ("SESSION CLOSE  [pid ")) << text;
    }
    EXPECT_EQ (writerLines, 2 * linesPerWriter);
}
