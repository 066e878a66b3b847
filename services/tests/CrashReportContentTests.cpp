/*
 * Tests the crash-report text shown to the user and how its content is gathered.
 * formatCrashReportPreview lays out the facts, an optional note and the activity log.
 * redactUserProfilePath replaces the home path with a tilde only where it forms whole path
 * segments. buildCrashReportContent fills the version, system facts and recent log, with the
 * profile redacted.
 */
#include "services/ActivityLog.h"
#include "services/CrashReportContent.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace Lanternmoth::Diagnostics;
using Lanternmoth::Testing::TempHome;

TEST (CrashReportContent, ThePreviewListsTheFactsThenTheLogWithoutATrailingBreak)
{
    CrashReportContent content;
    content.appVersion = "1.1.4";
    content.host = "Reaper";
    content.os = "Linux";
    content.cpu = "Some CPU";
    content.breadcrumbs = juce::String::fromUTF8 ("line one\nline \xc3\xa9");
    content.afterCrash = true;

    // The count is 15 although the log is 16 bytes long: it counts characters, and the last one is
    // a two-byte UTF-8 sequence. The log closes the preview with no line break after it.
    EXPECT_EQ (formatCrashReportPreview (content),
               juce::String::fromUTF8 (
                   "Version: 1.1.4\nHost: Reaper\nSystem: Linux  Some CPU\nReason: sent after a crash was detected\n"
                   "\nActivity log (15 characters):\nline one\nline \xc3\xa9"));

    content.userNote = "It crashed when I\nloaded a preset.";
    content.afterCrash = false;
    content.host = {};
    content.appVersion = {};
    content.breadcrumbs = {};
    // Empty version and host show as a dash, the note gets its own section only when set, and an
    // empty log shows (empty) with a count of 0.
    EXPECT_EQ (formatCrashReportPreview (content),
               "Version: -\nHost: -\nSystem: Linux  Some CPU\nReason: sent manually by you\n"
               "\nYour note:\nIt crashed when I\nloaded a preset.\n"
               "\nActivity log (0 characters):\n(empty)");
}

TEST (CrashReportContent, TheProfilePathIsRedactedOnlyAsWholePathSegments)
{
    const juce::String profile = "/home/ann";
    const std::pair<const char*, const char*> cases[] = {
        { "saved /home/ann/.config/x", "saved ~/.config/x" },
        { "/home/ann", "~" },
        { "in /HOME/Ann/Music and /home/ann/Documents", "in ~/Music and ~/Documents" },
        { "folder \"/home/ann\" gone", "folder \"~\" gone" },
        { "saved to /home/ann.", "saved to ~." },
        { "/home/anna/x", "/home/anna/x" },
        { "/home/ann.old/x", "/home/ann.old/x" },
        { "/home/ann-2/x", "/home/ann-2/x" },
        { "/mnt/home/ann/x", "/mnt/home/ann/x" },
        { "/home/ann/home/ann", "~/home/ann" },
        { "link file:///home/ann/Music/x", "link file://~/Music/x" },
        { "at //home/ann", "at /~" },
        { "/mnt//home/ann/x", "/mnt//home/ann/x" },
        { "ann.//home/ann", "ann.//home/ann" },
        { "no path here", "no path here" },
        { "", "" },
    };
    for (const auto& [text, redacted] : cases)
        EXPECT_EQ (redactUserProfilePath (text, profile), redacted) << text;

    // A trailing slash on the profile is ignored when matching.
    EXPECT_EQ (redactUserProfilePath ("/home/ann/x", "/home/ann/"), "~/x");
    EXPECT_EQ (redactUserProfilePath ("/a/b", "/a"), "/a/b"); // too short to redact safely
    EXPECT_EQ (redactUserProfilePath ("/x", "/"), "/x");
    // Non-ASCII profile names match as whole characters. A profile followed by a further non-ASCII
    // letter is not a whole segment and stays.
    EXPECT_EQ (
        redactUserProfilePath (
            juce::String::fromUTF8 ("/home/\xc3\xa9mile/f and /HOME/\xc3\xa9mile/g but /home/\xc3\xa9mile\xc3\xa9"),
            juce::String::fromUTF8 ("/home/\xc3\xa9mile")),
        juce::String::fromUTF8 ("~/f and ~/g but /home/\xc3\xa9mile\xc3\xa9"));
}

TEST (CrashReportContent, BuildingAReportTakesTheRecentLogWithTheProfileRedacted)
{
    TempHome home;
    // The log file lives in the temporary home, so the logged preset path contains the home path
    // that must be redacted.
    ActivityLog log (home.getHome().getChildFile ("diagnostics.log"));
    log.writeLine ("preset saved to " + home.getHome().getChildFile ("Music/x.preset").getFullPathName());

    const auto content = buildCrashReportContent ("1.1.4", true, log);
    EXPECT_EQ (content.appVersion, "1.1.4");
    EXPECT_TRUE (content.afterCrash);
    EXPECT_EQ (content.os, juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (content.cpu, juce::SystemStats::getCpuModel());
    EXPECT_TRUE (content.userNote.isEmpty());
    // The temporary home is the profile here, so the preset path is expected to come out under ~.
    EXPECT_TRUE (content.breadcrumbs.contains ("preset saved to ~/Music/x.preset")) << content.breadcrumbs;
    EXPECT_FALSE (content.breadcrumbs.contains (home.getHome().getFullPathName()));

    // No log file: no breadcrumbs.
    ActivityLog disabled ((juce::File()));
    // The extra parentheses above keep that line from being parsed as a function declaration. A
    // log with no file must give empty breadcrumbs rather than a failure.
    EXPECT_TRUE (buildCrashReportContent ("1.1.4", false, disabled).breadcrumbs.isEmpty());
}
