#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Diagnostics
{
class ActivityLog;

// What one crash report carries. A plain value.
struct CrashReportContent
{
    juce::String appVersion;
    juce::String host;        // the host description
    juce::String os;          // the operating-system name
    juce::String cpu;         // the processor model
    juce::String breadcrumbs; // the activity log's recent text, the user's profile path as "~"
    juce::String userNote;    // typed in the prompt
    bool afterCrash = false;  // the offer after an unclean session, not a report the user asked for
};

// Fills a report from the running system and the activity log's last
// 256 KiB (nothing when the log has no file); the note stays empty.
CrashReportContent buildCrashReportContent (const juce::String& version, bool afterCrash);
CrashReportContent buildCrashReportContent (const juce::String& version, bool afterCrash, const ActivityLog& log);

// Replaces the user's profile path ($HOME), in any letter case, by "~"
// wherever it stands as whole path segments: "/home/ann/x" and "/home/ann"
// become "~/x" and "~", while "/home/anna" and "/mnt/home/ann" stay. A
// profile path of 3 characters or fewer is left alone.
juce::String redactUserProfilePath (const juce::String& text);
juce::String redactUserProfilePath (const juce::String& text, const juce::String& profilePath);

// The text the prompt shows and COPY LOG copies.
juce::String formatCrashReportPreview (const CrashReportContent& content);
} // namespace Lanternmoth::Diagnostics
