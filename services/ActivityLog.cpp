#include "services/ActivityLog.h"

#include "platform/HighResolutionCounter.h"
#include "platform/ProcessInfo.h"
#include "platform/RegularFileInputStream.h"
#include "platform/SharedAppendFile.h"
#include "services/AtomicFileWriter.h"
#include "services/SaturatingDecimalParser.h"
#include "services/UserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#ifndef LANTERNMOTH_VERSION_STRING
#define LANTERNMOTH_VERSION_STRING "1.1.4"
#endif

namespace Lanternmoth::Diagnostics
{
namespace
{
constexpr std::int32_t slotFree = 0;
constexpr std::int32_t slotWriting = 1;
constexpr std::int32_t slotReady = 2;
constexpr std::int32_t slotDraining = 3;

const char* const logFileName = "diagnostics.log";

// How long a write waits for another process's append or truncation; a
// process that holds the lock longer is not waited for.
constexpr int fileLockWaitMs = 200;

struct DrainedBreadcrumb
{
    Breadcrumb crumb;
    juce::int64 sequence = 0;
};

// By stamp; pushes within one tick of the counter keep the order in which
// they took their places.
bool breadcrumbStampLess (const DrainedBreadcrumb& x, const DrainedBreadcrumb& y) noexcept
{
    return x.crumb.stamp != y.crumb.stamp ? x.crumb.stamp < y.crumb.stamp : x.sequence < y.sequence;
}

// No text from outside may forge a line of its own: every control character
// becomes a blank.
juce::String withoutControlCharacters (const juce::String& text)
{
    auto p = text.getCharPointer();
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            return text;
        if (c < 0x20)
            break;
    }

    juce::String clean;
    clean.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto q = text.getCharPointer(); ! q.isEmpty();)
    {
        const auto c = q.getAndAdvance();
        clean += c < 0x20 ? (juce::juce_wchar) ' ' : c;
    }
    return clean;
}

// Three decimals; very large magnitudes in exponent form, which stays short.
juce::String formatValue (double v) { return std::abs (v) >= 1.0e20 ? juce::String (v, 3, true) : juce::String (v, 3); }

// Turns raw bytes into valid UTF-8: each byte of a broken or overlong
// sequence, and each NUL, becomes U+FFFD. A read that began inside a
// character skips that character's remaining bytes first.
juce::String decodeLeniently (const char* data, size_t size, bool startsMidFile)
{
    const auto* s = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;
    if (startsMidFile)
        while (i < size && i < 3 && (s[i] & 0xc0) == 0x80)
            ++i;

    static const char replacement[] = "\xef\xbf\xbd";
    std::string out;
    out.reserve (size - i);
    while (i < size)
    {
        const unsigned char b = s[i];
        if (b < 0x80)
        {
            if (b == 0)
                out.append (replacement, 3);
            else
                out.push_back ((char) b);
            ++i;
            continue;
        }

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (b >= 0xc2 && b <= 0xdf)
            length = 2;
        else if (b >= 0xe0 && b <= 0xef)
        {
            length = 3;
            low = b == 0xe0 ? 0xa0 : 0x80;
            high = b == 0xed ? 0x9f : 0xbf;
        }
        else if (b >= 0xf0 && b <= 0xf4)
        {
            length = 4;
            low = b == 0xf0 ? 0x90 : 0x80;
            high = b == 0xf4 ? 0x8f : 0xbf;
        }

        bool valid = length > 0 && i + length <= size && s[i + 1] >= low && s[i + 1] <= high;
        for (size_t k = 2; valid && k < length; ++k)
            valid = (s[i + k] & 0xc0) == 0x80;

        if (valid)
        {
            out.append (data + i, length);
            i += length;
        }
        else
        {
            out.append (replacement, 3);
            ++i;
        }
    }
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

// The last maxBytes of a regular file as valid UTF-8. False when the file
// cannot be read: callers then leave it alone. With wholeLinesEnd, the text
// stops after the last line break read, whose offset in the file it gives: a
// line another process is still appending is left out whole.
bool readTail (const juce::File& file, juce::int64 maxBytes, juce::String& text, juce::int64* wholeLinesEnd = nullptr)
{
    text = {};

    // Opened once and then checked, so a FIFO put in its place after a look
    // at the name can neither block the read nor pass as the log.
    const auto in = Platform::RegularFileInputStream::open (file);
    if (in == nullptr)
        return false;

    const auto total = in->getTotalLength();
    const auto start = juce::jmax ((juce::int64) 0, total - maxBytes);
    if (start > 0 && ! in->setPosition (start))
        return false;

    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes, (ssize_t) (total - start));
    if (in->hasFailed())
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (wholeLinesEnd != nullptr)
    {
        if (const auto lastBreak = std::string_view (data, size).rfind ('\n'); lastBreak != std::string_view::npos)
            size = lastBreak + 1;
        *wholeLinesEnd = start + (juce::int64) size;
    }

    text = decodeLeniently (data, size, start > 0);
    return true;
}

juce::String hostDescription() { return juce::PluginHostType().getHostDescription(); }

// The time text every written line begins with (digits, "-", ":", ".", "T",
// and "Z" or a "+" or "-" offset).
bool isTimeText (const juce::String& text)
{
    return text.isNotEmpty() && juce::CharacterFunctions::isDigit (text[0]) && text.containsOnly ("0123456789-+:.TZ");
}

// A line's own text, after its time and the two blanks that follow it; the
// whole line when it does not begin with a time.
juce::String lineBody (const juce::String& line)
{
    const int gap = line.indexOf ("  ");
    return gap > 0 && isTimeText (line.substring (0, gap)) ? line.substring (gap + 2) : line;
}
} // namespace

ActivityLog& ActivityLog::getInstance()
{
    static ActivityLog instance;
    return instance;
}

ActivityLog::ActivityLog() : ActivityLog (resolveUserFile (logFileName)) {}

ActivityLog::ActivityLog (const juce::File& file)
    : logFile (file)
    , verdict (readPreviousSession (file))
    , previousSessionUnclean (verdict.unclean)
    , previousSessionIdle (verdict.idle)
    , enabled (file.getFullPathName().isNotEmpty())
{
}

PreviousSessionVerdict ActivityLog::readPreviousSession (const juce::File& file)
{
    juce::String text;
    if (file.getFullPathName().isEmpty() || ! readTail (file, readLimitBytes, text))
        return {};
    return parsePreviousSession (text);
}

void ActivityLog::pushBreadcrumb (const char* message, double a, double b, double c, double d) noexcept
{
    const auto stamp = Platform::readHighResolutionCounter();
    const auto sequence = writeCounter.fetch_add (1, std::memory_order_relaxed);
    auto& slot = slots[(size_t) (sequence & (ringSize - 1))];

    // One attempt only: a busy slot is never waited for nor overwritten.
    auto expected = slotFree;
    if (! slot.state.compare_exchange_strong (expected, slotWriting, std::memory_order_acquire,
                                              std::memory_order_relaxed))
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    slot.crumb = { message, a, b, c, d, stamp };
    slot.sequence = sequence;
    slot.state.store (slotReady, std::memory_order_release);
}

void ActivityLog::drainBreadcrumbs()
{
    const juce::ScopedLock lock (fileLock);

    DrainedBreadcrumb records[ringSize];
    int count = 0;
    for (auto& slot : slots)
    {
        auto expected = slotReady;
        if (slot.state.compare_exchange_strong (expected, slotDraining, std::memory_order_acquire,
                                                std::memory_order_relaxed))
        {
            records[count++] = { slot.crumb, slot.sequence };
            slot.state.store (slotFree, std::memory_order_release);
        }
    }

    const auto lost = dropped.exchange (0, std::memory_order_relaxed);
    if (count == 0 && lost == 0)
        return;

    std::sort (records, records + count, breadcrumbStampLess);

    const double ticksPerMs = (double) Platform::getHighResolutionCounterFrequency() / 1000.0;
    const auto counterNow = Platform::readHighResolutionCounter();
    const auto nowMs = juce::Time::currentTimeMillis();

    juce::String block;
    block.preallocateBytes ((size_t) (count + 1) * 96);
    if (lost > 0)
        block << "[" << juce::String (lost) << " breadcrumb(s) dropped - queue full or busy]\n";

    for (int i = 0; i < count; ++i)
    {
        const auto& r = records[i].crumb;
        if (r.message == nullptr)
            continue;

        const auto elapsed = ticksPerMs > 0.0 ? (juce::int64) ((double) (counterNow - r.stamp) / ticksPerMs) : 0;
        juce::String line = juce::Time (nowMs - elapsed).toISO8601 (true) + "  " + juce::String::fromUTF8 (r.message);

        const double values[] = { r.a, r.b, r.c, r.d };
        const char letters[] = { 'a', 'b', 'c', 'd' };
        for (int k = 0; k < 4; ++k)
            if (values[k] != 0.0) // NaN is written, 0 and -0 are not
                line << " " << letters[k] << "=" << formatValue (values[k]);

        block << withoutControlCharacters (line) << "\n";
    }

    if (block.isNotEmpty())
        appendToFile (block);
}

void ActivityLog::flushIfDue()
{
    const juce::ScopedLock lock (fileLock);
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastFlushMs < flushIntervalMs) // unsigned: safe across the counter's wrap
        return;
    lastFlushMs = now;
    drainBreadcrumbs();
}

void ActivityLog::writeLine (const juce::String& text)
{
    const juce::ScopedLock lock (fileLock);
    appendToFile (withoutControlCharacters (currentTimeIso() + "  " + text) + "\n");
}

void ActivityLog::appendToFile (const juce::String& text)
{
    if (! enabled)
        return;

    const juce::ScopedLock lock (fileLock);
    // Other processes append to the same file: the text goes in one write to
    // a file opened for appending, so no process's lines overwrite or split
    // another's. Its lines are already free of control characters.
    const auto file = Platform::SharedAppendFile::open (logFile, fileLockWaitMs);
    if (file == nullptr)
        return; // skipped silently: logging never fails its caller
    file->append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // A truncation renames a new file over the log: it runs under the lock
    // others wait for, and while another process keeps that lock, at a later
    // append. (A file system without locks cannot keep them apart.)
    if (file->getLock() != Platform::SharedAppendFile::Lock::busy)
        truncateIfTooLarge (*file);
}

void ActivityLog::truncateIfTooLarge (Platform::SharedAppendFile& file)
{
    if (file.getSize() <= truncateAboveBytes)
        return;

    // The kept part lies well inside the tail that is read. An unreadable log
    // is left as it is rather than replaced by nothing.
    juce::String text;
    juce::int64 readEnd = 0;
    if (! readTail (logFile, readLimitBytes, text, &readEnd))
        return;

    if (text.getNumBytesAsUTF8() > (size_t) keptBytes)
    {
        text = text.substring (text.length() - keptBytes);
        while (text.getNumBytesAsUTF8() > (size_t) keptBytes && text.length() >= 2)
            text = text.substring (juce::jmax (text.length() / 8, 1));
    }

    const int firstBreak = text.indexOfChar ('\n');
    if (firstBreak >= 0)
        text = text.substring (firstBreak + 1);

    // Through a temporary file: when the disk is full the old log stays. What
    // others append past the part read, without the lock while this one
    // syncs the new file, goes over with it.
    AtomicFileWriter::writeText (logFile, "[log truncated " + currentTimeIso() + "]\n" + text, "\n",
                                 [&file, readEnd] (const juce::File& temporary)
                                 { return file.replaceWith (temporary, readEnd); });
}

void ActivityLog::writeSessionOpen()
{
    if (! enabled)
        return;

    const juce::ScopedLock lock (fileLock);
    if (previousSessionUnclean)
        writeLine (previousSessionIdle ? "!! previous session did not close cleanly, but was idle (never prepared or "
                                         "opened) - host exit, no report offered"
                                       : "!! previous session did not close cleanly (crash or force-quit)");

    writeLine ("SESSION OPEN  " + makePidTag()
               + "  Lanternmoth " LANTERNMOTH_VERSION_STRING " | host: " + hostDescription() + " | "
               + juce::SystemStats::getOperatingSystemName() + " | " + juce::SystemStats::getCpuModel());
}

void ActivityLog::writeSessionTeardown()
{
    if (! enabled)
        return;

    const juce::ScopedLock lock (fileLock);
    drainBreadcrumbs();
    writeLine ("SESSION TEARDOWN  " + makePidTag());
}

void ActivityLog::writeSessionClose()
{
    if (! enabled)
        return;

    const juce::ScopedLock lock (fileLock);
    drainBreadcrumbs();
    writeLine ("SESSION CLOSE  " + makePidTag());
}

juce::String ActivityLog::readRecentText() const
{
    const juce::ScopedLock lock (fileLock);
    juce::String text;
    readTail (logFile, readLimitBytes, text);
    return text;
}

PreviousSessionVerdict ActivityLog::parsePreviousSession (const juce::String& text)
{
    // Markers count only where the log puts them, at the start of a line's
    // text: a name or a reply quoted inside a line cannot open or close a
    // session.
    juce::StringArray bodies;
    bodies.addLines (text);
    for (auto& line : bodies)
        line = lineBody (line);

    int open = -1;
    for (int i = bodies.size(); --i >= 0;)
        if (bodies[i].startsWith ("SESSION OPEN"))
        {
            open = i;
            break;
        }
    if (open < 0)
        return {};

    juce::int64 pid = 0;
    const auto& openLine = bodies[open];
    if (const int tag = openLine.indexOf ("[pid "); tag >= 0)
        pid = parseSaturatingDecimal (openLine.substring (tag + 5));

    const auto marker = [pid] (const char* what)
    { return pid > 0 ? juce::String (what) + "  [pid " + juce::String (pid) + "]" : juce::String (what); };

    // From the open line to the end.
    const auto anyLineStartsWith = [&bodies, open] (const juce::String& start)
    {
        for (int i = open; i < bodies.size(); ++i)
            if (bodies[i].startsWith (start))
                return true;
        return false;
    };

    if (anyLineStartsWith (marker ("SESSION CLOSE")))
        return {};

    // Still running: another host has that session open.
    if (pid > 0 && Platform::isProcessAlive (pid))
        return {};

    const bool tornDown = anyLineStartsWith (marker ("SESSION TEARDOWN"));
    const bool idle = ! tornDown && ! anyLineStartsWith ("prepareToPlay") && ! anyLineStartsWith ("editor opened");
    return { true, idle };
}

juce::String ActivityLog::makePidTag() { return "[pid " + juce::String (Platform::getCurrentProcessId()) + "]"; }

juce::String ActivityLog::currentTimeIso() { return juce::Time (juce::Time::currentTimeMillis()).toISO8601 (true); }
} // namespace Lanternmoth::Diagnostics
