/*
 * Gathers a crash report's fields from the running system and the activity log, and renders them
 * as preview text. Before log text enters a report, redactUserProfilePath replaces each
 * whole-segment occurrence of the profile folder with "~". Both texts are turned into code points
 * once, and the profile is lowercased. A left-to-right scan then tests each position for a
 * case-insensitive match that starts and ends on a path boundary; text between matches is copied
 * through unchanged. formatCrashReportPreview lays the fields out as labelled lines, with the log
 * last.
 */
#include "services/CrashReportContent.h"

#include "platform/SpecialFolders.h"
#include "services/ActivityLog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace Lanternmoth::Diagnostics
{
namespace
{
// A profile shorter than this, measured after trailing separators are stripped, is not redacted: a
// bare "/" would match every slash.
constexpr int minimumRedactedLength = 4;

// Characters that continue a file or folder name: a match followed or
// preceded by one is part of a longer name, not the profile folder itself.
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    // Non-ASCII code points count as name characters, so a profile followed by an accented letter
    // is taken as part of a longer name.
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '_' || c >= 0x80;
}

using CodePoints = std::vector<juce::juce_wchar>;

CodePoints toCodePoints (const juce::String& text)
{
    CodePoints points;
    // The UTF-8 byte count is at least the number of code points, so the reserve covers every
    // push_back.
    points.reserve ((size_t) text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        points.push_back (p.getAndAdvance());
    return points;
}

// Reading past the end gives 0, which is no name character, so a match that ends the text ends on
// a boundary.
juce::juce_wchar at (const CodePoints& text, size_t i) noexcept { return i < text.size() ? text[i] : 0; }

bool endsAtSegmentBoundary (const CodePoints& text, size_t end)
{
    const auto next = at (text, end);
    if (next == '.')
    {
        // "/home/ann.old" is another folder; "/home/ann." ends a sentence.
        const auto after = at (text, end + 1);
        // A second dot also continues the name, so "/home/ann.." is left as it is.
        return ! (isNameCharacter (after) || after == '.');
    }
    return ! isNameCharacter (next);
}

bool isSeparator (juce::juce_wchar c) noexcept { return c == '/' || c == '\\'; }

// The profile's path begins a path of its own: at the start of the text,
// after a character that cannot end a name, or after slashes that do not
// follow a name ("file:///home/ann", but not "/mnt//home/ann").
bool startsAtSegmentBoundary (const CodePoints& text, size_t start)
{
    auto before = start;
    while (before > 0 && isSeparator (text[before - 1]))
        --before;
    if (before == 0)
        return true;
    const auto previous = text[before - 1];
    // A dot before the slashes also blocks the match, so "./home/ann" is treated as a relative
    // path and kept.
    return ! (isNameCharacter (previous) || previous == '.');
}

bool matchesIgnoringCase (const CodePoints& text, size_t start, const CodePoints& word)
{
    // The word is already lowercased, so only the text side is lowered here.
    if (start + word.size() > text.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (juce::CharacterFunctions::toLowerCase (text[start + i]) != word[i])
            return false;
    return true;
}
} // namespace

CrashReportContent buildCrashReportContent (const juce::String& version, bool afterCrash)
{
    return buildCrashReportContent (version, afterCrash, ActivityLog::getInstance());
}

CrashReportContent buildCrashReportContent (const juce::String& version, bool afterCrash, const ActivityLog& log)
{
    CrashReportContent content;
    content.appVersion = version;
    content.afterCrash = afterCrash;
    content.host = juce::PluginHostType().getHostDescription();
    content.os = juce::SystemStats::getOperatingSystemName();
    content.cpu = juce::SystemStats::getCpuModel();

    const auto logFile = log.getLogFile();
    if (logFile.getFullPathName().isNotEmpty() && logFile.existsAsFile())
        content.breadcrumbs = redactUserProfilePath (log.readRecentText());
    return content;
}

juce::String redactUserProfilePath (const juce::String& text)
{
    return redactUserProfilePath (text, Platform::getUserProfileFolder().getFullPathName());
}

juce::String redactUserProfilePath (const juce::String& text, const juce::String& profilePath)
{
    auto profile = profilePath;
    // At least one character is kept, so "/home/ann/" matches as "/home/ann" while "/" stays "/"
    // and then falls under the length rule.
    while (profile.length() > 1 && (profile.endsWithChar ('/') || profile.endsWithChar ('\\')))
        profile = profile.dropLastCharacters (1);
    if (profile.length() < minimumRedactedLength)
        return text;

    auto word = toCodePoints (profile);
    for (auto& c : word)
        c = juce::CharacterFunctions::toLowerCase (c);
    const auto points = toCodePoints (text);

    juce::MemoryOutputStream result;
    bool replaced = false;
    size_t copied = 0;
    // After a match, i jumps past it, so matches never overlap; copied marks how much of the text
    // is already written.
    for (size_t i = 0; i + word.size() <= points.size();)
    {
        // For profile "/home/ann" and text "see /home/ann/x", the match at 4 follows a blank and
        // precedes '/', so the output is "see ~/x".
        if (matchesIgnoringCase (points, i, word) && startsAtSegmentBoundary (points, i)
            && endsAtSegmentBoundary (points, i + word.size()))
        {
            for (; copied < i; ++copied)
                result.appendUTF8Char (points[copied]);
            result << "~";
            i += word.size();
            copied = i;
            replaced = true;
        }
        else
        {
            ++i;
        }
    }

    // Without a match, the original String is returned as is rather than re-encoded.
    if (! replaced)
        return text;
    for (; copied < points.size(); ++copied)
        result.appendUTF8Char (points[copied]);
    return result.toUTF8();
}

juce::String formatCrashReportPreview (const CrashReportContent& content)
{
    // An empty version or host shows as "-"; os and cpu are written as they are, two spaces apart.
    const auto orDash = [] (const juce::String& s) { return s.isEmpty() ? juce::String ("-") : s; };

    juce::String text;
    text << "Version: " << orDash (content.appVersion) << "\n"
         << "Host: " << orDash (content.host) << "\n"
         << "System: " << content.os << "  " << content.cpu << "\n"
         << "Reason: " << (content.afterCrash ? "sent after a crash was detected" : "sent manually by you") << "\n";

    if (content.userNote.isNotEmpty())
        text << "\nYour note:\n" << content.userNote << "\n";

    // The count is of the redacted breadcrumbs, the same text that the preview shows.
    text << "\nActivity log (" << juce::String (content.breadcrumbs.length()) << " characters):\n"
         << (content.breadcrumbs.isEmpty() ? juce::String ("(empty)") : content.breadcrumbs);
    return text;
}
} // namespace Lanternmoth::Diagnostics
