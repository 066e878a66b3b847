#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace Lanternmoth::Platform
{
class SharedAppendFile;
}

namespace Lanternmoth::Diagnostics
{
// One breadcrumb: a static text, four numbers and the counter reading taken
// when it was pushed.
struct Breadcrumb
{
    const char* message = nullptr; // a literal: never copied or freed; null writes no line
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    juce::int64 stamp = 0;
};

struct PreviousSessionVerdict
{
    bool unclean = false;
    bool idle = false;
};

// The process-wide activity log "diagnostics.log". Breadcrumbs may be pushed
// from any thread, the audio thread included, into a lock-free ring; the
// message thread drains them into the file. Lines and session markers are
// written straight to the file.
class ActivityLog
{
public:
    static constexpr int ringSize = 128;
    static constexpr juce::int64 truncateAboveBytes = 65536;
    static constexpr int keptBytes = 32768;
    static constexpr juce::int64 readLimitBytes = 256 * 1024; // reads of the old file look at its tail only
    static constexpr juce::uint32 flushIntervalMs = 500;

    // The process's log, created on first use; it lives until the process ends.
    static ActivityLog& getInstance();

    // A log in "diagnostics.log" of the user folder.
    ActivityLog();

    // A log in this file; an empty path turns writing off.
    explicit ActivityLog (const juce::File& file);

    // Wait-free: no lock, no allocation, no file access. The message must be a
    // literal with static storage. When its slot is still busy the entry is
    // dropped and counted.
    void pushBreadcrumb (const char* message, double a, double b, double c, double d) noexcept;

    // Writes every ready breadcrumb, in stamp order, after a line that counts
    // the dropped ones.
    void drainBreadcrumbs();

    // Drains when at least 500 ms have passed since the last timed drain.
    void flushIfDue();

    // Appends one timestamped line. Control characters become blanks.
    void writeLine (const juce::String& text);

    void writeSessionOpen();
    void writeSessionTeardown();
    void writeSessionClose();

    juce::File getLogFile() const { return logFile; }
    bool isEnabled() const noexcept { return enabled; }

    // The end of the log (its last 256 KiB) as valid UTF-8, for a report.
    juce::String readRecentText() const;

    // How the session before this process's first use of the log ended.
    static PreviousSessionVerdict parsePreviousSession (const juce::String& text);

    // "[pid " + this process's id + "]"
    static juce::String makePidTag();

    // Local time as YYYY-MM-DDTHH:MM:SS.mmm+HH:MM (or Z).
    static juce::String currentTimeIso();

private:
    struct BreadcrumbSlot
    {
        // 0 free, 1 being written, 2 ready, 3 being drained.
        std::atomic<std::int32_t> state { 0 };
        Breadcrumb crumb;
        juce::int64 sequence = 0; // the push's place in writeCounter: orders equal stamps
    };

    static PreviousSessionVerdict readPreviousSession (const juce::File& file);
    void appendToFile (const juce::String& text);
    void truncateIfTooLarge (Platform::SharedAppendFile& file);

    BreadcrumbSlot slots[ringSize];

    // Pushes ever made; a push's slot is the count before it, masked.
    std::atomic<juce::int64> writeCounter { 0 };

    // Pushes lost since the last drain; pushers add, the drain takes.
    std::atomic<juce::int64> dropped { 0 };

    // Held for every append, every rewrite and every drain, so that the host's
    // thread and the plug-in's timer never interleave their writes. Other
    // processes are kept apart by the file's own lock (SharedAppendFile).
    juce::CriticalSection fileLock;

    const juce::File logFile;
    const PreviousSessionVerdict verdict;

public:
    // Fixed at construction: the file as it stood when the log was created.
    const bool previousSessionUnclean;
    const bool previousSessionIdle;

private:
    const bool enabled;

    juce::uint32 lastFlushMs = 0; // guarded by fileLock

    JUCE_DECLARE_NON_COPYABLE (ActivityLog)
};
} // namespace Lanternmoth::Diagnostics
