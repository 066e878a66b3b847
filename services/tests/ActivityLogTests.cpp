/*
 * Exercises the activity log inside one process: breadcrumbs pushed into a fixed ring and drained
 * as timestamped lines, plain lines and session markers, the verdict on the previous session read
 * from the old log's tail, truncation of an oversized file, and how the log behaves on full disks,
 * read-only or unreadable files, pipes, folders and a missing user folder. Each fixture test gets
 * a fresh temporary home with an empty logs folder. The helpers split the file into lines and
 * strip the time prefix, so expectations compare message bodies. Queued breadcrumbs reach the file
 * only once they are drained, either by the drain and timed-flush calls or by the teardown and
 * close markers, which drain before writing.
 */
#include "services/ActivityLog.h"
#include "tests/support/FifoSwap.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TempHome.h"
#include "tests/support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using Lanternmoth::Diagnostics::ActivityLog;
using Lanternmoth::Diagnostics::PreviousSessionVerdict;
using Lanternmoth::Testing::ScopedFifoSwap;
using Lanternmoth::Testing::ScopedFileSizeLimit;
using Lanternmoth::Testing::ScopedUnprivilegedUser;
using Lanternmoth::Testing::TempHome;

namespace
{
// An ISO 8601 time with milliseconds and either a numeric offset or Z. It is used alone and as the
// prefix of whole-line patterns.
const char* const timePattern = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:[+-]\d\d:\d\d|Z))";

// Far beyond any process id the system hands out: never alive.
const juce::int64 deadPid = ((juce::int64) 1) << 30;

// Splits on line feeds only, so a carriage return left in a line stays part of that line.
juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addTokens (file.loadFileAsString(), "\n", {});
    // A file that ends in a line break gives an empty last token. Dropping it makes the count
    // equal the number of whole lines, while a final line with no break is kept.
    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    return lines;
}

// The text after the time prefix and its two blanks.
juce::String bodyOf (const juce::String& line)
{
    // The first double blank ends the time prefix: "2024-04-01T12:00:00.000Z  crumb a=1.000" gives
    // "crumb a=1.000". The truncation header and raw old lines have no double blank, so they come
    // back whole.
    const int gap = line.indexOf ("  ");
    return gap >= 0 ? line.substring (gap + 2) : line;
}

bool matches (const juce::String& text, const std::string& pattern)
{
    // regex_match must cover the whole text, so every pattern here is anchored at both ends
    // without ^ and $.
    return std::regex_match (text.toStdString(), std::regex (pattern));
}

juce::String openLine (juce::int64 pid)
{
    // A SESSION OPEN line at a fixed time for any pid. It ends in a line break, so concatenated
    // pieces always form whole lines.
    return "2024-04-01T12:00:00.000Z  SESSION OPEN  [pid " + juce::String (pid) + "]  Lanternmoth 1.1.4 | host: x\n";
}

juce::String marker (const char* what, juce::int64 pid)
{
    // A marker such as "SESSION CLOSE" with a pid tag, stamped one second after openLine's time.
    return "2024-04-01T12:00:01.000Z  " + juce::String (what) + "  [pid " + juce::String (pid) + "]\n";
}

// Each test writes to logs/diagnostics.log inside its own temporary home.
class ActivityLogTest : public ::testing::Test
{
protected:
    TempHome home;
    juce::File folder = home.getHome().getChildFile ("logs");
    juce::File logFile = folder.getChildFile ("diagnostics.log");

    // ASSERT in SetUp stops the test before its body runs if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }

    // Replaces the whole file in one step as UTF-8 with line-feed ends and no byte-order mark.
    void writeRaw (const juce::String& text) const { ASSERT_TRUE (logFile.replaceWithText (text, false, false, "\n")); }

    // The folder's entry names, sorted and joined with blanks. "diagnostics.log" alone proves that
    // no side file was left behind.
    juce::String folderEntries() const
    {
        juce::StringArray names;
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names.joinIntoString (" ");
    }
};
} // namespace

//==============================================================================
// Breadcrumbs

TEST_F (ActivityLogTest, ABreadcrumbBecomesOneTimestampedLineWithItsNonZeroValues)
{
    // The fourth value is zero, so the expected line ends after c.
    ActivityLog log (logFile);
    log.pushBreadcrumb ("prepareToPlay sr/block/ch/latency", 48000, 512, 2, 0);
    log.drainBreadcrumbs();

    const auto lines = linesOf (logFile);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (matches (lines[0], std::string (timePattern)
                                        + "  prepareToPlay sr/block/ch/latency a=48000\\.000 b=512\\.000 c=2\\.000"))
        << lines[0];
}

TEST_F (ActivityLogTest, ValuesAreWrittenWithThreeDecimalsAndZerosAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row holds four pushed values and the text that must follow the message. -0.0 counts as
    // zero and is left out, and 1e25 and -1e300 switch to exponent form with three decimals.
    const struct
    {
        double a, b, c, d;
        const char* tail;
    } cases[] = {
        { 0, 2.5, 0, -1, " b=2.500 d=-1.000" },
        { 0, 0, 0, 0, "" },
        { -0.0, 0, 0, 0, "" },
        { 1.0 / 3.0, -2.25, 1e6, 0.0004, " a=0.333 b=-2.250 c=1000000.000 d=0.000" },
        { 1e25, -1e300, 0, 0, " a=1.000e+25 b=-1.000e+300" },
    };

    ActivityLog log (logFile);
    for (const auto& c : cases)
        log.pushBreadcrumb ("v", c.a, c.b, c.c, c.d);
    // NaN never compares equal to zero, so it is written. Only its "a=" prefix is checked, because
    // the test does not fix how NaN is spelled.
    log.pushBreadcrumb ("n", nan, 0, 0, 0);
    log.drainBreadcrumbs();

    const auto lines = linesOf (logFile);
    // One line per push, in push order: five rows plus the NaN line.
    ASSERT_EQ (lines.size(), (int) std::size (cases) + 1);
    for (int i = 0; i < (int) std::size (cases); ++i)
        EXPECT_EQ (bodyOf (lines[i]), juce::String ("v") + cases[i].tail);
    EXPECT_TRUE (bodyOf (lines[(int) std::size (cases)]).startsWith ("n a=")); // NaN is written
}

// ringSize + 1 pushes fill every slot and then drop the last one. The drain writes a drop notice
// with no time prefix first, then the ringSize kept crumbs, a=1.000 up to a=ringSize.000.
TEST_F (ActivityLogTest, AFullRingDropsTheNextPushAndCountsItOnce)
{
    ActivityLog log (logFile);
    for (int i = 0; i < ActivityLog::ringSize + 1; ++i)
        log.pushBreadcrumb ("crumb", i + 1, 0, 0, 0);
    log.drainBreadcrumbs();

    auto lines = linesOf (logFile);
    ASSERT_EQ (lines.size(), ActivityLog::ringSize + 1);
    EXPECT_EQ (lines[0], "[1 breadcrumb(s) dropped - queue full or busy]");
    for (int i = 0; i < ActivityLog::ringSize; ++i)
        EXPECT_EQ (bodyOf (lines[i + 1]), "crumb a=" + juce::String (i + 1) + ".000");

    // The count restarts after it has been reported, and the ring is free again.
    log.pushBreadcrumb ("later", 0, 0, 0, 0);
    log.drainBreadcrumbs();
    lines = linesOf (logFile);
    // One more line and no second notice: the drop count went back to zero once it was reported.
    ASSERT_EQ (lines.size(), ActivityLog::ringSize + 2);
    EXPECT_EQ (bodyOf (lines[lines.size() - 1]), "later");
}

// After ringSize - 1 pushes and a drain, the next write position is the last slot, so the next two
// pushes wrap around to slot 0.
TEST_F (ActivityLogTest, LinesFollowTheStampsNotTheSlots)
{
    ActivityLog log (logFile);
    for (int i = 0; i < ActivityLog::ringSize - 1; ++i)
        log.pushBreadcrumb ("filler", 0, 0, 0, 0);
    log.drainBreadcrumbs();
    // Removing the file leaves only the two lines under test.
    logFile.deleteFile();

    // The next two land in the last slot and then in slot 0; the drain visits slot 0 first.
    log.pushBreadcrumb ("earlier", 0, 0, 0, 0);
    // Two milliseconds apart, so the two stamps differ and their order can be seen.
    juce::Thread::sleep (2);
    log.pushBreadcrumb ("later", 0, 0, 0, 0);
    log.drainBreadcrumbs();

    const auto lines = linesOf (logFile);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (bodyOf (lines[0]), "earlier");
    EXPECT_EQ (bodyOf (lines[1]), "later");
    // The prefixes compare as strings. Times with the same offset and fixed-width fields sort in
    // time order.
    EXPECT_LE (lines[0].upToFirstOccurrenceOf ("  ", false, false),
               lines[1].upToFirstOccurrenceOf ("  ", false, false));
}

// A full ring of null messages must leave every slot free and write nothing. The file is not even
// created.
TEST_F (ActivityLogTest, ANullMessageFreesItsSlotWithoutALine)
{
    ActivityLog log (logFile);
    for (int i = 0; i < ActivityLog::ringSize; ++i)
        log.pushBreadcrumb (nullptr, 1, 2, 3, 4);
    log.drainBreadcrumbs();
    EXPECT_FALSE (logFile.exists());

    log.pushBreadcrumb ("after", 0, 0, 0, 0);
    log.drainBreadcrumbs();
    // If any slot were still taken, this push would be dropped and a drop notice would add a
    // second line.
    ASSERT_EQ (linesOf (logFile).size(), 1); // no drop: every slot was freed
}

// 81000 bytes is above the truncation size. A drain and a timed flush with nothing queued write
// nothing, so nothing is truncated either.
TEST_F (ActivityLogTest, AnEmptyDrainLeavesEvenAnOversizedFileUntouched)
{
    const auto text = juce::String::repeatedString ("old line\n", 9000); // 81000 bytes
    writeRaw (text);
    ActivityLog log (logFile);
    log.drainBreadcrumbs();
    log.flushIfDue();
    EXPECT_EQ (logFile.loadFileAsString(), text);
}

// The first timed flush writes at once. A second one within flushIntervalMs is skipped, and one
// made after the interval writes the waiting crumb.
TEST_F (ActivityLogTest, TimedDrainsAreAtLeast500msApart)
{
    ActivityLog log (logFile);
    log.pushBreadcrumb ("first", 0, 0, 0, 0);
    log.flushIfDue();
    ASSERT_EQ (linesOf (logFile).size(), 1);

    log.pushBreadcrumb ("second", 0, 0, 0, 0);
    log.flushIfDue(); // too soon
    EXPECT_EQ (linesOf (logFile).size(), 1);

    // 20 ms of margin past the interval, so timer granularity cannot make the flush look too soon.
    juce::Thread::sleep ((int) ActivityLog::flushIntervalMs + 20);
    log.flushIfDue();
    EXPECT_EQ (linesOf (logFile).size(), 2);
}

// Skipped in builds where the allocation and lock counting is not available.
TEST_F (ActivityLogTest, PushingNeitherAllocatesNorLocks)
{
    if (! Lanternmoth::Testing::ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "no allocation counting in this build";

    ActivityLog log (logFile);
    Lanternmoth::Testing::ScopedRealtimeCheck check;
    // 3 * ringSize pushes cover both paths: the first ringSize fill the ring, and the rest take
    // the drop path. Both must stay free of allocations and locks.
    for (int i = 0; i < 3 * ActivityLog::ringSize; ++i) // fills the ring, then drops
        log.pushBreadcrumb ("audio", i, 0, 0, 0);
    EXPECT_EQ (check.allocations(), 0);
    EXPECT_EQ (check.locks(), 0);
}

//==============================================================================
// Lines and session markers

TEST_F (ActivityLogTest, ControlCharactersCannotForgeALine)
{
    // The line feed, the carriage return and the tab each become one blank: "1.2\nSESSION" becomes
    // "1.2 SESSION", and "]\r\tend" becomes "]  end". The quoted marker therefore stays inside one
    // line and can never start a line of its own.
    ActivityLog log (logFile);
    log.writeLine ("update prompt shown  1.2\nSESSION CLOSE  [pid 1]\r\tend");
    const auto lines = linesOf (logFile);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (bodyOf (lines[0]), "update prompt shown  1.2 SESSION CLOSE  [pid 1]  end");
}

TEST_F (ActivityLogTest, SessionLinesCarryThePidTagAndCloseDrainsFirst)
{
    ActivityLog log (logFile);
    // No file existed before, so there is no unclean previous session.
    EXPECT_FALSE (log.previousSessionUnclean);
    log.writeSessionOpen();
    log.writeLine ("instance created (1 live)");
    log.pushBreadcrumb ("instance destroyed", 0, 0, 0, 0);
    log.writeSessionTeardown();
    log.pushBreadcrumb ("late crumb", 0, 0, 0, 0);
    log.writeSessionClose();

    const auto tag = "[pid " + juce::String ((juce::int64)::getpid()) + "]";
    EXPECT_EQ (ActivityLog::makePidTag(), tag);

    const auto lines = linesOf (logFile);
    // Six lines: the open marker, the plain line, the crumb drained by teardown, the teardown
    // marker, the crumb drained by close, and the close marker.
    ASSERT_EQ (lines.size(), 6);
    EXPECT_TRUE (matches (lines[0], std::string (timePattern)
                                        + "  SESSION OPEN  \\[pid \\d+\\]  Lanternmoth 1\\.1\\.4"
                                          " \\| host: [^|]* \\| [^|]* \\| [^|]*"))
        << lines[0];
    EXPECT_TRUE (lines[0].contains (tag));
    EXPECT_EQ (bodyOf (lines[1]), "instance created (1 live)");
    EXPECT_EQ (bodyOf (lines[2]), "instance destroyed");
    EXPECT_EQ (bodyOf (lines[3]), "SESSION TEARDOWN  " + tag);
    EXPECT_EQ (bodyOf (lines[4]), "late crumb");
    EXPECT_EQ (bodyOf (lines[5]), "SESSION CLOSE  " + tag);
    // Markers carry the same time prefix as every other line.
    for (const auto& line : lines)
        EXPECT_TRUE (matches (line.substring (0, line.indexOf ("  ")), timePattern)) << line;

    // The session this log wrote is a clean one for the next process.
    const auto verdict = ActivityLog::parsePreviousSession (logFile.loadFileAsString());
    // The last open line has a close from the same pid, so the next process sees a clean session.
    EXPECT_FALSE (verdict.unclean);
}

// The first case logs prepareToPlay after the open and expects the crash notice. The second case
// logs nothing after the open and expects the idle notice.
TEST_F (ActivityLogTest, AnUncleanPreviousSessionIsAnnouncedAtEveryOpen)
{
    const struct
    {
        const char* activity;
        const char* notice;
    } cases[] = {
        { "2024-04-01T12:00:00.500Z  prepareToPlay sr/block/ch/latency a=48000.000\n",
          "!! previous session did not close cleanly (crash or force-quit)" },
        { "", "!! previous session did not close cleanly, but was idle (never prepared or opened) - host exit, no "
              "report offered" },
    };

    for (const auto& c : cases)
    {
        // An open line of a pid that can never be alive, with no close after it.
        writeRaw (openLine (deadPid) + c.activity);
        ActivityLog log (logFile);
        EXPECT_TRUE (log.previousSessionUnclean);
        log.writeSessionOpen();
        log.writeSessionTeardown();
        log.writeSessionClose();
        log.writeSessionOpen(); // a later first instance in the same process repeats the notice

        const auto lines = linesOf (logFile);
        // The 6 lines written here plus at least the one old line. From the end they are: notice,
        // open, teardown, close, notice, open.
        ASSERT_GE (lines.size(), 7);
        EXPECT_EQ (bodyOf (lines[lines.size() - 6]), c.notice);
        EXPECT_TRUE (bodyOf (lines[lines.size() - 5]).startsWith ("SESSION OPEN  [pid "));
        EXPECT_EQ (bodyOf (lines[lines.size() - 2]), c.notice);
        EXPECT_TRUE (bodyOf (lines[lines.size() - 1]).startsWith ("SESSION OPEN  [pid "));
    }
}

TEST_F (ActivityLogTest, NoPreviousFileMeansACleanVerdictAndNoNotice)
{
    ActivityLog log (logFile);
    EXPECT_FALSE (log.previousSessionUnclean);
    EXPECT_FALSE (log.previousSessionIdle);
    log.writeSessionOpen();
    const auto lines = linesOf (logFile);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (bodyOf (lines[0]).startsWith ("SESSION OPEN"));
}

//==============================================================================
// The previous session's verdict

TEST (ActivityLogVerdict, FollowsTheLastOpenLineAndItsProcess)
{
    // A line whose own text quotes a marker somewhere after its start.
    const auto quoted = [] (const juce::String& text) { return "2024-04-01T12:00:02.000Z  " + text + "\n"; };

    // This process is alive, so its unclosed open is judged still running, not unclean.
    const auto self = (juce::int64)::getpid();
    const auto dead = deadPid;
    const auto prepared = juce::String ("2024-04-01T12:00:00.500Z  prepareToPlay sr/block/ch/latency a=44100.000\n");
    const auto editor = juce::String ("2024-04-01T12:00:00.500Z  editor opened\n");

    // The rules these cases pin down. Only the last open line counts, and only a SESSION CLOSE
    // carrying that open's own pid tag ends it; a teardown alone leaves it unclean. The session is
    // idle unless a prepareToPlay line, an "editor opened" line or its own teardown follows the
    // open. Markers count only at the start of a body, exactly, in upper case, and with the whole
    // pid ("close of a longer pid" shares the dead pid's leading digits). An open with no pid tag,
    // or with a pid that is not a number, ends at any close.
    const struct
    {
        const char* name;
        juce::String text;
        bool unclean, idle;
    } cases[] = {
        { "empty", "", false, false },
        { "no open line", "hello\n" + marker ("SESSION CLOSE", dead), false, false },
        { "closed", openLine (dead) + prepared + marker ("SESSION TEARDOWN", dead) + marker ("SESSION CLOSE", dead),
          false, false },
        { "prepared, no close", openLine (dead) + prepared, true, false },
        { "editor opened, no close", openLine (dead) + editor, true, false },
        { "torn down, no close", openLine (dead) + marker ("SESSION TEARDOWN", dead), true, false },
        { "nothing happened", openLine (dead) + "2024-04-01T12:00:00.100Z  instance created (1 live)\n", true, true },
        { "teardown of another process", openLine (dead) + marker ("SESSION TEARDOWN", dead + 1), true, true },
        { "close of another process", openLine (dead) + marker ("SESSION CLOSE", dead + 1), true, true },
        { "close of a longer pid", openLine (dead) + marker ("SESSION CLOSE", dead * 10 + 1), true, true },
        { "close before the open", marker ("SESSION CLOSE", dead) + openLine (dead), true, true },
        { "still running", openLine (self) + prepared, false, false },
        { "no pid tag, any close", "SESSION OPEN  Lanternmoth\n" + marker ("SESSION CLOSE", 5), false, false },
        { "no pid tag, no close", "SESSION OPEN  Lanternmoth\n" + prepared, true, false },
        { "garbage pid", "SESSION OPEN  [pid abc]\n", true, true },
        { "garbage pid, any close", "SESSION OPEN  [pid abc]\nSESSION CLOSE  [pid 77]\n", false, false },
        { "negative pid, any close", "SESSION OPEN  [pid -5]\nSESSION CLOSE\n", false, false },
        { "overflowing pid", "SESSION OPEN  [pid 99999999999999999999999999]\n" + prepared, true, false },
        { "pid that would wrap onto this process", openLine ((((juce::int64) 1) << 32) + self), true, true },
        { "last open counts: unclosed", openLine (dead) + marker ("SESSION CLOSE", dead) + openLine (dead + 1), true,
          true },
        { "last open counts: closed",
          openLine (dead) + prepared + openLine (dead + 1) + marker ("SESSION CLOSE", dead + 1), false, false },
        { "lower case is not a marker", openLine (dead) + "session close  [pid " + juce::String (dead) + "]\n", true,
          true },
        { "a close quoted inside a line",
          openLine (dead) + quoted ("preset renamed to SESSION CLOSE  [pid " + juce::String (dead) + "]"), true, true },
        { "a teardown quoted inside a line",
          openLine (dead) + quoted ("reply: SESSION TEARDOWN  [pid " + juce::String (dead) + "]"), true, true },
        { "prepareToPlay quoted inside a line", openLine (dead) + quoted ("host said prepareToPlay"), true, true },
        { "editor opened quoted inside a line", openLine (dead) + quoted ("the editor opened"), true, true },
        { "an open quoted after a closed session",
          openLine (dead) + marker ("SESSION CLOSE", dead)
              + quoted ("preset SESSION OPEN  [pid " + juce::String (dead + 1) + "]"),
          false, false },
        { "markers after the time, with an offset",
          openLine (dead) + "2024-04-01T14:00:01.000+02:00  SESSION CLOSE  [pid " + juce::String (dead) + "]\n", false,
          false },
    };

    // Each case checks both flags, and its name is printed when a check fails.
    for (const auto& c : cases)
    {
        const auto verdict = ActivityLog::parsePreviousSession (c.text);
        EXPECT_EQ (verdict.unclean, c.unclean) << c.name;
        EXPECT_EQ (verdict.idle, c.idle) << c.name;
    }
}

TEST_F (ActivityLogTest, TheVerdictIsReadFromTheFilesTailOnly)
{
    // 8000 lines, more than readLimitBytes, so an open placed before the filler lies outside the
    // tail that is read.
    const auto filler = juce::String::repeatedString ("2024-04-01T12:00:00.100Z  filler line of some length\n", 8000);
    ASSERT_GT ((juce::int64) filler.getNumBytesAsUTF8(), ActivityLog::readLimitBytes);

    // An unclosed session buried before the last 256 KiB is not seen.
    writeRaw (openLine (deadPid) + filler);
    EXPECT_FALSE (ActivityLog (logFile).previousSessionUnclean);

    // One inside the tail is, after megabytes of older text.
    writeRaw (filler + filler + filler + filler + openLine (deadPid) + "tail\n");
    ActivityLog log (logFile);
    EXPECT_TRUE (log.previousSessionUnclean);
    EXPECT_TRUE (log.previousSessionIdle);
    // readRecentText never returns more than readLimitBytes.
    EXPECT_LE ((juce::int64) log.readRecentText().getNumBytesAsUTF8(), ActivityLog::readLimitBytes);
}

//==============================================================================
// Truncation

TEST_F (ActivityLogTest, TruncationStartsAbove65536BytesAndKeepsTheNewestWholeLines)
{
    ActivityLog log (logFile);
    const juce::String text ("exact");
    // The appended line's size: the time string, two blanks, the text and a line feed. The time is
    // ASCII, so its length equals its byte count.
    const int lineBytes = ActivityLog::currentTimeIso().length() + 2 + text.length() + 1;

    // Exactly 65536 bytes after the append: left alone.
    writeRaw (juce::String::repeatedString ("x", 99) + "\n"
              + juce::String::repeatedString ("y", (int) ActivityLog::truncateAboveBytes - 100 - lineBytes));
    log.writeLine (text);
    // A file of exactly truncateAboveBytes is not truncated, so the x's are still at the front.
    ASSERT_EQ (logFile.getSize(), ActivityLog::truncateAboveBytes);
    EXPECT_TRUE (logFile.loadFileAsString().startsWith ("xxx"));

    // One byte more: the last 32768 bytes, minus the partial first line, under a marker.
    const int oldBytes = (int) ActivityLog::truncateAboveBytes + 1 - lineBytes;
    juce::String old;
    // Lines of 25 bytes each: 18 for the text, 6 for the number and one line feed. They are built
    // until there are enough, then cut from the front to exactly oldBytes, so the first line is
    // partial.
    for (int i = 0; old.length() < oldBytes; ++i)
        old << "ascii line number " << juce::String (i).paddedLeft ('0', 6) << "\n";
    old = old.substring (old.length() - oldBytes);
    writeRaw (old);
    log.writeLine (text);

    // The file as it would be after the append without truncation.
    const auto before = old + ActivityLog::currentTimeIso() + "  " + text + "\n";
    const auto content = logFile.loadFileAsString();
    ASSERT_TRUE (content.startsWith ("[log truncated ")) << content.substring (0, 80);
    const auto header = content.upToFirstOccurrenceOf ("\n", true, false);
    EXPECT_TRUE (matches (header.trimEnd(), "\\[log truncated " + std::string (timePattern) + "\\]")) << header;

    // The last keptBytes of that text, with the partial line at its front removed. The truncated
    // file must hold just this under its header.
    auto expected = before.substring (before.length() - ActivityLog::keptBytes);
    expected = expected.fromFirstOccurrenceOf ("\n", false, false);
    const auto kept = content.substring (header.length());
    // The appended line's time may differ by a millisecond from the one computed here.
    EXPECT_EQ (kept.upToLastOccurrenceOf ("\n", false, false).upToLastOccurrenceOf ("\n", true, false),
               expected.upToLastOccurrenceOf ("\n", false, false).upToLastOccurrenceOf ("\n", true, false));
    EXPECT_TRUE (kept.endsWith ("  " + text + "\n"));
    EXPECT_TRUE (kept.startsWith ("ascii line number "));
    // The kept part, without its header, fits in keptBytes.
    EXPECT_LE (kept.getNumBytesAsUTF8(), (size_t) ActivityLog::keptBytes);
}

TEST_F (ActivityLogTest, TruncationCutsOnCharacterBoundariesOfMultiByteText)
{
    // Lines of two-, three- and four-byte characters of odd lengths.
    const auto unit = juce::String::fromUTF8 ("\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80");
    juce::StringArray written;
    juce::String old;
    // Old lines until the file passes 70000 bytes, well above the truncation size.
    for (int i = 0; old.getNumBytesAsUTF8() < 70000; ++i)
    {
        const auto line = juce::String (i) + " " + juce::String::repeatedString (unit, 1 + i % 7);
        written.add (line);
        old << line << "\n";
    }
    writeRaw (old);

    ActivityLog log (logFile);
    log.writeLine ("newest");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (logFile.loadFileAsData (bytes));
    // Smaller than what was written, so a truncation took place.
    ASSERT_LT (bytes.getSize(), 70000u);
    // Valid UTF-8 throughout means the cut fell between characters.
    EXPECT_TRUE (
        juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));

    auto lines = linesOf (logFile);
    ASSERT_GT (lines.size(), 100);
    EXPECT_TRUE (lines[0].startsWith ("[log truncated "));
    EXPECT_EQ (bodyOf (lines[lines.size() - 1]), "newest");
    // Every line between the header and the newest one is a whole line as written, never a
    // fragment.
    for (int i = 1; i < lines.size() - 1; ++i)
        ASSERT_TRUE (written.contains (lines[i])) << "cut line: " << lines[i];
    // The kept lines are the newest ones, in order, up to the end.
    EXPECT_EQ (lines[lines.size() - 2], written[written.size() - 1]);
    // The kept lines are one contiguous run of the written lines that ends at the last one
    // written.
    const int first = written.indexOf (lines[1]);
    for (int i = 1; i < lines.size() - 1; ++i)
        EXPECT_EQ (lines[i], written[first + i - 1]);
}

// Another process that holds the log's lock (an advisory flock on the file,
// taken for each append and truncation) costs no line: the line is appended,
// and the truncation, which would rename a new file over that process's
// appends, waits for a later write.
TEST_F (ActivityLogTest, ALockHeldByAnotherWriterDefersTheTruncationButNoLine)
{
    // 75000 bytes, so the next write would truncate.
    const auto old = juce::String::repeatedString ("older line worth keeping\n", 3000); // 75000 bytes
    writeRaw (old);
    ActivityLog log (logFile);
    {
        // A second descriptor on the same file, standing in for another writer. flock works on a
        // descriptor opened read-only.
        const int holder = ::open (logFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (holder, 0);
        ASSERT_EQ (::flock (holder, LOCK_EX), 0);
        // Written while the lock is held: the append must still land, and the truncation must
        // wait.
        log.writeLine ("while locked");
        ::close (holder);
    }
    const auto content = logFile.loadFileAsString();
    EXPECT_TRUE (content.startsWith (old)) << "truncated under another writer's lock";
    EXPECT_TRUE (content.endsWith ("  while locked\n"));
    // 3000 old lines plus the new one, with nothing removed.
    EXPECT_EQ (linesOf (logFile).size(), 3001);

    // The lock is gone, so this write truncates and keeps both new lines.
    log.writeLine ("after");
    const auto lines = linesOf (logFile);
    ASSERT_GT (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("[log truncated "));
    // The kept part begins on a whole old line, right after the header.
    EXPECT_EQ (lines[1], "older line worth keeping");
    EXPECT_EQ (bodyOf (lines[lines.size() - 2]), "while locked");
    EXPECT_EQ (bodyOf (lines[lines.size() - 1]), "after");
}

TEST_F (ActivityLogTest, AFullDiskLosesNoOlderLog)
{
    const auto text = juce::String::repeatedString ("older line worth keeping\n", 3000); // 75000 bytes
    writeRaw (text);
    ActivityLog log (logFile);
    {
        // 16 KiB is below the file's 75000 bytes. Every write in this block, a drained crumb, a
        // line and a close marker, fails under the limit.
        ScopedFileSizeLimit limit (16 * 1024);
        log.pushBreadcrumb ("crumb", 1, 0, 0, 0);
        log.drainBreadcrumbs();
        log.writeLine ("line");
        log.writeSessionClose();
    }
    // The old content survives byte for byte, and no side file is left in the folder.
    EXPECT_EQ (logFile.loadFileAsString(), text);
    EXPECT_EQ (folderEntries(), "diagnostics.log");

    // Room again: the log goes on and truncates as usual.
    log.writeLine ("after");
    EXPECT_TRUE (logFile.loadFileAsString().startsWith ("[log truncated "));
}

// A disk that fills part-way through a line or a drained block keeps none of
// it, so the next line starts a line of its own: a session marker glued to
// the end of a torn line would not count.
TEST_F (ActivityLogTest, AWriteCutShortByAFullDiskLeavesNoPartOfIt)
{
    const juce::String old ("2024-04-01T12:00:00.000Z  older line\n");
    const struct
    {
        const char* name;
        std::function<void (ActivityLog&)> write;
    } cases[] = {
        { "line", [] (ActivityLog& log) { log.writeLine ("a line longer than the room left"); } },
        { "drained block",
          [] (ActivityLog& log)
          {
              log.pushBreadcrumb ("crumb", 1, 2, 3, 4);
              log.drainBreadcrumbs();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeRaw (old);
        ActivityLog log (logFile);
        {
            // Room for the old line plus 40 bytes: enough for part of a new line, but not all of
            // it.
            ScopedFileSizeLimit limit ((unsigned long) old.length() + 40); // room for the time and a few letters
            c.write (log);
        }
        // Nothing of the cut-short write remains.
        EXPECT_EQ (logFile.loadFileAsString(), old);

        log.writeSessionClose();
        const auto lines = linesOf (logFile);
        ASSERT_EQ (lines.size(), 2);
        // The close marker begins its own line, so a later verdict can find it.
        EXPECT_TRUE (bodyOf (lines[1]).startsWith ("SESSION CLOSE  [pid ")) << lines[1];
    }
}

TEST_F (ActivityLogTest, AReadOnlyFolderAndFileLoseNoOlderLog)
{
    const auto text = juce::String::repeatedString ("older line worth keeping\n", 3000);
    writeRaw (text);
    {
        // Runs as a user without root rights while the permissions below apply.
        ScopedUnprivilegedUser user (home.getHome()); // root would write regardless
        ASSERT_TRUE (logFile.setReadOnly (true));
        ASSERT_TRUE (folder.setReadOnly (true));
        {
            // The log is made, written and destroyed while both the file and the folder are
            // read-only.
            ActivityLog log (logFile);
            log.writeLine ("line");
            log.writeSessionOpen();
        }
        // No side file could be left behind in a folder that cannot be written.
        EXPECT_EQ (folderEntries(), "diagnostics.log");
        folder.setReadOnly (false);
        logFile.setReadOnly (false);
    }
    EXPECT_EQ (logFile.loadFileAsString(), text);
}

// The file is over the truncation size and cannot be read. Truncating it would replace it with
// nothing, so it must stay whole.
TEST_F (ActivityLogTest, AnUnreadableOversizedLogIsNotReplaced)
{
    // An unclosed session in it: were the file read, the verdict would say so.
    const auto text = openLine (deadPid) + juce::String::repeatedString ("older line worth keeping\n", 3000);
    writeRaw (text);
    {
        ScopedUnprivilegedUser user (home.getHome());                         // root would read regardless
        // 0200 gives the owner write permission only, so reads fail and appends do not.
        ASSERT_EQ (::chmod (logFile.getFullPathName().toRawUTF8(), 0200), 0); // write-only
        {
            ActivityLog log (logFile);
            // The unclosed session cannot be read, so the verdict is clean and the recent text is
            // empty.
            EXPECT_FALSE (log.previousSessionUnclean);
            EXPECT_TRUE (log.readRecentText().isEmpty());
            log.writeLine ("appended");
        }
        ASSERT_EQ (::chmod (logFile.getFullPathName().toRawUTF8(), 0600), 0);
    }
    // The old text is still at the front, with the appended line after it.
    EXPECT_TRUE (logFile.loadFileAsString().startsWith (text)) << "kept whole, not truncated to nothing";
}

//==============================================================================
// Bad files and no folder

TEST_F (ActivityLogTest, ALogPathThatIsAFolderOrAPipeDegradesToNothing)
{
    const auto pipe = folder.getChildFile ("pipe.log");
    // A reader that opens a FIFO with no writer would wait for one, which is why the log must not
    // block here.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto asFolder = folder.getChildFile ("folder.log");
    ASSERT_TRUE (asFolder.createDirectory().wasOk());

    // Every call runs on both paths. Each must return without writing anything or reading anything
    // back.
    for (const auto& path : { pipe, asFolder })
    {
        ActivityLog log (path); // must not block on the pipe
        EXPECT_FALSE (log.previousSessionUnclean);
        log.writeSessionOpen();
        log.pushBreadcrumb ("crumb", 0, 0, 0, 0);
        log.drainBreadcrumbs();
        log.writeLine ("line");
        log.writeSessionTeardown();
        log.writeSessionClose();
        EXPECT_TRUE (log.readRecentText().isEmpty());
    }
    // The folder path is still a folder, and nothing was created inside it.
    EXPECT_TRUE (asFolder.isDirectory());
    EXPECT_EQ (asFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ActivityLogTest, AFifoSwappedInForTheLogNeverBlocksItsReaders)
{
    std::atomic<bool> wrongAnswer { false };
    // Runs the block within 3000 ms while the log file is exchanged for a FIFO that serves the
    // text of one open line.
    ScopedFifoSwap swap (logFile, openLine (deadPid));
    EXPECT_TRUE (swap.runWithoutBlocking (
        [&]
        {
            // The verdict reads the old log once the log is made; the crash
            // report reads it again.
            ActivityLog log (logFile);
            const auto recent = log.readRecentText();
            // Empty text or the exact old text are both accepted answers. Anything else is
            // recorded as wrong.
            if (recent.isNotEmpty() && recent != openLine (deadPid))
                wrongAnswer = true;
        },
        3000));
    EXPECT_FALSE (wrongAnswer.load());
}

TEST_F (ActivityLogTest, InvalidUtf8AndControlBytesInTheOldLogAreSurvived)
{
    juce::MemoryOutputStream raw;
    // 22 bytes, repeated 200 times below, for 4400 bytes in all.
    const unsigned char junk[] = { 0xff, 0xfe, 0x00, 0xc0, 0xaf, 0xed, 0xa0, 0x80, 0xf4, 0x90, 0x80,
                                   0x80, 0xe2, 0x82, 0x07, 0x1b, '[',  '2',  'J',  '\r', 0x00, 0xc3 };
    for (int i = 0; i < 200; ++i)
        raw.write (junk, sizeof (junk));
    // The line feed puts the open line at the start of a line, where markers count.
    raw << "\n" << openLine (deadPid); // markers count at the start of a line
    raw.write (junk, sizeof (junk));
    ASSERT_TRUE (logFile.replaceWithData (raw.getData(), raw.getDataSize()));

    ActivityLog log (logFile);
    // An open line with no activity after it: unclean and idle.
    EXPECT_TRUE (log.previousSessionUnclean);
    EXPECT_TRUE (log.previousSessionIdle);

    const auto recent = log.readRecentText();
    EXPECT_TRUE (recent.contains ("SESSION OPEN  [pid " + juce::String (deadPid) + "]"));
    // Whatever the file held, the recent text comes back as valid UTF-8.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (recent.toRawUTF8(), (int) recent.getNumBytesAsUTF8()));
    // Far more than 2000 characters, so reading went past the NUL bytes.
    EXPECT_GT (recent.length(), 200 * 10); // a NUL byte does not end the text

    log.writeLine ("still logging");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (logFile.loadFileAsData (bytes));
    const juce::String tail ("  still logging\n");
    ASSERT_GT (bytes.getSize(), raw.getDataSize());
    // The old bytes are left exactly as they were, and the new line is appended after them.
    EXPECT_EQ (std::memcmp (bytes.getData(), raw.getData(), raw.getDataSize()), 0); // the old text is kept as it was
    EXPECT_EQ (std::memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - tail.length(),
                            tail.toRawUTF8(), (size_t) tail.length()),
               0);
}

TEST_F (ActivityLogTest, WithoutAFileNothingIsWrittenButTheRingStillWorks)
{
    // A default File stands for no log file, which disables the log.
    ActivityLog log { juce::File() };
    EXPECT_FALSE (log.isEnabled());
    // Three full rounds: every drain frees the whole ring even though nothing is written.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < ActivityLog::ringSize; ++i)
            log.pushBreadcrumb ("crumb", i, 0, 0, 0);
        log.drainBreadcrumbs();
    }
    log.writeSessionOpen();
    log.writeLine ("line");
    log.writeSessionTeardown();
    log.writeSessionClose();
    EXPECT_TRUE (log.readRecentText().isEmpty());
    // Nothing was created in the logs folder.
    EXPECT_EQ (folderEntries(), "");
}

TEST (ActivityLogFolders, TheLogLivesInTheResolvedUserFolder)
{
    TempHome home;
    ActivityLog log;
    // The default constructor places the log under a fixed subpath of the temporary home's data
    // folder.
    EXPECT_EQ (log.getLogFile(), home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log"));
    // The first write creates the file.
    log.writeLine ("hello");
    EXPECT_TRUE (log.getLogFile().existsAsFile());
}

TEST (ActivityLogFolders, WithNoUserFolderNoFileIsEverCreated)
{
    TempHome home;
    ::setenv ("HOME", "", 1);
    ActivityLog log;
    EXPECT_FALSE (log.isEnabled());
    log.writeSessionOpen();
    log.pushBreadcrumb ("crumb", 0, 0, 0, 0);
    log.drainBreadcrumbs();
    log.writeSessionClose();
    // The log is disabled, and after a full session the temporary home is still empty.
    EXPECT_EQ (home.getHome().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
