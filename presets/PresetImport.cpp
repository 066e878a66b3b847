#include "presets/PresetImport.h"

#include "engine/StateLoader.h"
#include "platform/FileKind.h"
#include "platform/FileMove.h"
#include "platform/PathSegment.h"
#include "platform/RegularFileInputStream.h"
#include "presets/PresetFiles.h"
#include "services/AtomicFileWriter.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Lanternmoth
{
namespace
{
const char* const presetExtension = ".preset";

// What the framework's zip reader does not tell: an entry's flags and
// compression method, and where its bytes lie, from the same central
// directory it reads.
struct CentralRecord
{
    juce::uint16 flags = 0;
    juce::uint16 method = 0;
    juce::int64 compressedSize = 0;
    juce::int64 headerOffset = 0;
    juce::String name;

    bool isEncrypted() const noexcept { return (flags & (0x0001 | 0x0040)) != 0; }

    // The reader inflates every method but "stored" as deflate.
    bool hasReadableMethod() const noexcept { return method == 0 || method == 8; }
};

struct CentralDirectory
{
    juce::int64 offset = -1; // where the directory begins, as the reader finds it
    std::vector<CentralRecord> records;
};

constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr int endOfDirectoryBytes = 22;
constexpr int directoryEntryBytes = 46;
constexpr int localHeaderBytes = 30;
constexpr juce::int64 endOfDirectorySearchBytes = 1048576;

juce::uint16 readLE16 (const juce::uint8* p) noexcept { return (juce::uint16) (p[0] | (p[1] << 8)); }

juce::uint32 readLE32 (const juce::uint8* p) noexcept
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

juce::uint32 readLE32At (juce::InputStream& in, juce::int64 position)
{
    juce::uint8 b[4] = {};
    if (! in.setPosition (position) || in.read (b, 4) != 4)
        return 0;
    return readLE32 (b);
}

// The central directory's records, found as the framework's reader finds
// them (the last end-of-directory record within the final MiB, with its
// allowance for an offset that points past the first signature). The caller
// compares them with the reader's entries and refuses the archive when they
// differ.
CentralDirectory readCentralDirectory (juce::InputStream& in)
{
    CentralDirectory result;
    const auto total = in.getTotalLength();
    if (total < endOfDirectoryBytes)
        return result;

    const auto tailBytes = juce::jmin (total, endOfDirectorySearchBytes + endOfDirectoryBytes);
    juce::MemoryBlock tail;
    if (! in.setPosition (total - tailBytes)
        || in.readIntoMemoryBlock (tail, (ssize_t) tailBytes) != (size_t) tailBytes)
        return result;

    const auto* t = static_cast<const juce::uint8*> (tail.getData());
    juce::int64 end = -1;
    for (auto p = tailBytes - endOfDirectoryBytes; p >= 0; --p)
        if (readLE32 (t + p) == endOfDirectorySignature)
        {
            end = p;
            break;
        }
    if (end < 0)
        return result;

    const int count = readLE16 (t + end + 10);
    auto offset = (juce::int64) readLE32 (t + end + 16);
    if (offset >= 4 && readLE32At (in, offset) != directoryEntrySignature
        && readLE32At (in, offset - 4) == directoryEntrySignature)
        offset -= 4;
    if (offset < 0 || offset >= total)
        return result;

    juce::MemoryBlock directory;
    const auto size = (size_t) (total - offset);
    if (! in.setPosition (offset) || in.readIntoMemoryBlock (directory, (ssize_t) size) != size)
        return result;

    result.offset = offset;
    const auto* d = static_cast<const juce::uint8*> (directory.getData());
    size_t pos = 0;
    for (int i = 0; i < count; ++i)
    {
        if (pos + directoryEntryBytes > size)
            break;
        const auto* r = d + pos;
        const size_t nameBytes = readLE16 (r + 28);
        if (pos + directoryEntryBytes + nameBytes > size)
            break;

        result.records.push_back (
            { readLE16 (r + 8), readLE16 (r + 10), (juce::int64) readLE32 (r + 20), (juce::int64) readLE32 (r + 42),
              juce::String::fromUTF8 (reinterpret_cast<const char*> (r + directoryEntryBytes), (int) nameBytes) });
        pos += directoryEntryBytes + nameBytes + readLE16 (r + 30) + readLE16 (r + 32);
    }
    return result;
}

// Each entry's bytes (local header, name, extra field and data, as the
// reader will read them) lie before the directory and apart from every other
// entry's. An archive whose entries all point at the same data would make
// the inflater work through it once per entry.
bool entriesOccupySeparateRanges (juce::InputStream& in, const CentralDirectory& directory)
{
    std::vector<std::pair<juce::int64, juce::int64>> ranges;
    ranges.reserve (directory.records.size());
    for (const auto& record : directory.records)
    {
        juce::uint8 header[localHeaderBytes] = {};
        if (! in.setPosition (record.headerOffset) || in.read (header, localHeaderBytes) != localHeaderBytes
            || readLE32 (header) != localHeaderSignature)
            return false;

        const auto end = record.headerOffset + localHeaderBytes + readLE16 (header + 26) + readLE16 (header + 28)
                         + record.compressedSize;
        if (end > directory.offset)
            return false;
        ranges.emplace_back (record.headerOffset, end);
    }

    std::sort (ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return false;
    return true;
}

// The archive as the zip reader reads it. Every read looks at the cancel
// flag first, so a cancel takes effect between two pieces of input even in
// the middle of inflating one entry; and once extraction has begun, the
// bytes read are counted against the archive's own size. A refused read
// looks like the end of the data to the reader; the import then fails.
class GuardedArchiveStream : public juce::InputStream
{
public:
    GuardedArchiveStream (std::unique_ptr<juce::InputStream> archive, const std::atomic<bool>& cancelFlag)
        : source (std::move (archive))
        , cancel (cancelFlag)
    {
    }

    // From here on at most this many bytes are read in all.
    void startBudget (juce::int64 bytes) noexcept
    {
        budget = bytes;
        used = 0;
    }

    // A read was refused: cancelled, or past the budget.
    bool wasRefused() const noexcept { return refused; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return refused || source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (maxBytesToRead <= 0)
            return 0;
        if (cancel.load() || (budget >= 0 && used >= budget))
        {
            refused = true;
            return 0;
        }

        if (budget >= 0)
            maxBytesToRead = (int) juce::jmin ((juce::int64) maxBytesToRead, budget - used);
        const int n = source->read (destBuffer, maxBytesToRead);
        if (n > 0)
            used += n;
        return n;
    }

private:
    const std::unique_ptr<juce::InputStream> source;
    const std::atomic<bool>& cancel;
    juce::int64 budget = -1; // -1: not counting yet
    juce::int64 used = 0;
    bool refused = false;
};

// Every segment between slashes, the empty ones included.
juce::StringArray splitPath (const juce::String& path)
{
    juce::StringArray segments;
    int start = 0;
    for (;;)
    {
        const int slash = path.indexOfChar (start, '/');
        if (slash < 0)
        {
            segments.add (path.substring (start));
            return segments;
        }
        segments.add (path.substring (start, slash));
        start = slash + 1;
    }
}

bool isPresetFileName (const juce::String& name) { return name.endsWithIgnoreCase (presetExtension); }

// The folder's own preset files that are regular files inside the folder
// once links are followed: FIFOs, devices, dangling links and links out of
// the folder are passed over, never opened. Each comes with the resolved
// path it is read from.
bool listFolderPresets (const juce::File& folder, const std::atomic<bool>& cancel,
                        std::vector<std::pair<juce::File, juce::File>>& found)
{
    const auto realFolder = Platform::getRealPath (folder);
    if (realFolder == juce::File())
        return false;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        if (cancel.load())
            return false;
        if (! isPresetFileName (file.getFileName()))
            continue;

        const auto real = Platform::getRealPath (file);
        if (real == juce::File() || ! real.isAChildOf (realFolder) || ! Platform::isRegularFile (real))
            continue;

        found.emplace_back (file, real);
    }
    return true;
}

bool importFolder (ImportRun& run, const juce::File& folder)
{
    std::vector<std::pair<juce::File, juce::File>> presets;
    if (! listFolderPresets (folder, run.cancel, presets))
        return false;

    // Over the limit whatever the files hold: fail before writing any.
    if ((int) presets.size() > maxImportedPresets)
        return false;

    for (const auto& [file, real] : presets)
    {
        if (run.cancel.load() || run.installed >= maxImportedPresets)
            return false;

        juce::String text;
        if (! readPresetFile (real, text, &run.cancel))
            return false;
        if (! installImportedPreset (run, file.getFileName(), text, {}))
            return false;
    }
    return true;
}

bool importSingleFile (ImportRun& run, const juce::File& file)
{
    juce::String text;
    return readPresetFile (file, text, &run.cancel) && installImportedPreset (run, file.getFileName(), text, {});
}

bool importArchive (ImportRun& run, const juce::File& archive)
{
    if (! archive.getFileExtension().equalsIgnoreCase (".zip"))
        return false;

    auto in = Platform::RegularFileInputStream::open (archive);
    if (in == nullptr || in->getTotalLength() > maxImportArchiveBytes)
        return false;

    const auto directory = readCentralDirectory (*in);
    if ((int) directory.records.size() > maxImportArchiveEntries || ! entriesOccupySeparateRanges (*in, directory))
        return false;
    in->setPosition (0);

    // One opened stream for everything, so the archive cannot be swapped for
    // something else between entries.
    auto* guard = new GuardedArchiveStream (std::move (in), run.cancel);
    juce::ZipFile zip (guard, true);
    const int count = zip.getNumEntries();
    if (count > maxImportArchiveEntries)
        return false;

    const auto& records = directory.records;
    if ((int) records.size() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (records[(size_t) i].name != zip.getEntry (i)->filename)
            return false;

    bool packLayout = false;
    for (int i = 0; i < count; ++i)
    {
        if (run.cancel.load())
            return false;
        const auto path = zip.getEntry (i)->filename.replaceCharacter ('\\', '/');
        if (isPresetFileName (path) && path.startsWithIgnoreCase ("Packs/"))
            packLayout = true;
    }

    // Without pack layout the archive's own name becomes the pack's.
    if (! packLayout && ! Platform::isPlainPathSegment (run.result.name))
        return false;

    // The entries lie apart, so reading each once reads at most the archive.
    guard->startBudget (guard->getTotalLength());

    for (int i = 0; i < count; ++i)
    {
        if (run.cancel.load())
            return false;

        const auto& entry = *zip.getEntry (i);
        const auto path = entry.filename.replaceCharacter ('\\', '/');
        if (! isPresetFileName (path))
            continue;

        if (entry.uncompressedSize > maxStateTextBytes)
            return false;

        // Links and data the reader cannot decode are not presets.
        const auto& record = records[(size_t) i];
        if (entry.isSymbolicLink || record.isEncrypted() || ! record.hasReadableMethod())
            return false;

        const auto segments = splitPath (path);
        if (segments.isEmpty())
            return false;
        for (const auto& segment : segments)
            if (! isSafePathSegment (segment))
                return false;
        if (packLayout && (segments.size() != 3 || ! segments[0].equalsIgnoreCase ("Packs")))
            return false;

        // The entry's stream is owned here; it reads from the archive's.
        const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        if (stream == nullptr)
            return false;

        juce::String text;
        if (! readPresetStream (*stream, text, &run.cancel) || guard->wasRefused())
            return false;

        if (! installImportedPreset (run, segments[segments.size() - 1], text,
                                     packLayout ? segments[1] : juce::String()))
            return false;
    }
    return true;
}
} // namespace

bool isSafePathSegment (const juce::String& s)
{
    if (s.isEmpty() || s != s.trim())
        return false;
    if (s.startsWithChar ('.') || s.endsWithChar ('.') || s.contains (".."))
        return false;
    return Platform::isPlainPathSegment (s) && s == juce::File::createLegalFileName (s);
}

bool installImportedPreset (ImportRun& run, const juce::String& fileName, const juce::String& text,
                            const juce::String& pack)
{
    const auto name = fileName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (run.cancel.load() || ! isSafePathSegment (name) || (pack.isNotEmpty() && ! isSafePathSegment (pack)))
        return false;

    if (! run.keys.insert ((pack + "/" + name).toLowerCase()).second)
        return false;

    run.bytes += (juce::int64) text.getNumBytesAsUTF8();
    run.installed += 1;
    if (run.installed > maxImportedPresets || run.bytes > maxImportedBytes)
        return false;

    const auto dir = pack.isEmpty() ? run.temp : Platform::getChildByName (run.temp, pack);
    const auto target = Platform::getChildByName (dir, name);
    if (target == juce::File() || ! dir.createDirectory())
        return false;

    auto& packs = run.result.packNames;
    if (pack.isNotEmpty() && ! packs.contains (pack))
    {
        if (packs.contains (pack, true))
            return false;
        packs.add (pack);
    }

    // Written under a short name first: the writer's temporary file is named
    // after its target and longer, which would refuse names near 255 bytes.
    const auto staged = run.temp.getChildFile (".staged.preset");
    return AtomicFileWriter::writeText (staged, text, "\r\n") && Platform::moveWithoutReplacing (staged, target);
}

ImportResult importPresetSource (const juce::File& source, const juce::File& temp, const std::atomic<bool>& cancel)
{
    ImportResult result;
    result.folder = temp;
    result.name = source.getFileNameWithoutExtension();
    result.isSinglePreset = source.getFileExtension().equalsIgnoreCase (presetExtension);

    if (source.getFullPathName().isEmpty() || ! source.exists())
        return result;

    // A fresh folder of our own: never write into something already there.
    if (temp.getFullPathName().isEmpty() || temp.exists() || temp.isSymbolicLink() || ! temp.createDirectory())
        return result;

    ImportRun run (cancel, temp, result);
    bool succeeded = false;
    if (source.isDirectory())
    {
        result.isSinglePreset = false;
        result.name = source.getFileName();
        succeeded = Platform::isPlainPathSegment (result.name) && importFolder (run, source);
    }
    else if (result.isSinglePreset)
    {
        succeeded = Platform::isPlainPathSegment (result.name) && importSingleFile (run, source);
    }
    else
    {
        succeeded = importArchive (run, source);
    }

    result.ok = succeeded && run.installed > 0 && ! cancel.load();
    if (! result.ok)
        temp.deleteRecursively();
    return result;
}
} // namespace Lanternmoth
