#include "presets/PresetImport.h"

#include "engine/StateLoader.h"
#include "platform/FileKind.h"
#include "platform/FileMove.h"
#include "platform/RegularFileInputStream.h"
#include "presets/PresetFiles.h"
#include "services/AtomicFileWriter.h"

#include <memory>
#include <vector>

namespace Lanternmoth
{
namespace
{
const char* const presetExtension = ".preset";
constexpr int maxSegmentBytes = 255;

// What the framework's zip reader does not tell: an entry's flags and
// compression method, from the same central directory it reads.
struct CentralRecord
{
    juce::uint16 flags = 0;
    juce::uint16 method = 0;
    juce::String name;

    bool isEncrypted() const noexcept { return (flags & (0x0001 | 0x0040)) != 0; }

    // The reader inflates every method but "stored" as deflate.
    bool hasReadableMethod() const noexcept { return method == 0 || method == 8; }
};

constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
constexpr int endOfDirectoryBytes = 22;
constexpr int directoryEntryBytes = 46;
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
std::vector<CentralRecord> readCentralRecords (juce::InputStream& in)
{
    std::vector<CentralRecord> records;
    const auto total = in.getTotalLength();
    if (total < endOfDirectoryBytes)
        return records;

    const auto tailBytes = juce::jmin (total, endOfDirectorySearchBytes + endOfDirectoryBytes);
    juce::MemoryBlock tail;
    if (! in.setPosition (total - tailBytes) || in.readIntoMemoryBlock (tail, (ssize_t) tailBytes) != (size_t) tailBytes)
        return records;

    const auto* t = static_cast<const juce::uint8*> (tail.getData());
    juce::int64 end = -1;
    for (auto p = tailBytes - endOfDirectoryBytes; p >= 0; --p)
        if (readLE32 (t + p) == endOfDirectorySignature)
        {
            end = p;
            break;
        }
    if (end < 0)
        return records;

    const int count = readLE16 (t + end + 10);
    auto offset = (juce::int64) readLE32 (t + end + 16);
    if (offset >= 4 && readLE32At (in, offset) != directoryEntrySignature
        && readLE32At (in, offset - 4) == directoryEntrySignature)
        offset -= 4;
    if (offset < 0 || offset >= total)
        return records;

    juce::MemoryBlock directory;
    const auto size = (size_t) (total - offset);
    if (! in.setPosition (offset) || in.readIntoMemoryBlock (directory, (ssize_t) size) != size)
        return records;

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

        records.push_back ({ readLE16 (r + 8), readLE16 (r + 10),
                             juce::String::fromUTF8 (reinterpret_cast<const char*> (r + directoryEntryBytes),
                                                     (int) nameBytes) });
        pos += directoryEntryBytes + nameBytes + readLE16 (r + 30) + readLE16 (r + 32);
    }
    return records;
}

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

    const auto records = readCentralRecords (*in);
    in->setPosition (0);

    // One opened stream for everything, so the archive cannot be swapped for
    // something else between entries.
    juce::ZipFile zip (in.release(), true);
    const int count = zip.getNumEntries();
    if (count > maxImportArchiveEntries)
        return false;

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
        if (! readPresetStream (*stream, text, &run.cancel))
            return false;

        if (! installImportedPreset (run, segments[segments.size() - 1], text, packLayout ? segments[1] : juce::String()))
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
    if (s.containsChar ('/') || s.containsChar ('\\'))
        return false;
    if (hasControlCharacters (s) || s.getNumBytesAsUTF8() > (size_t) maxSegmentBytes)
        return false;
    return s == juce::File::createLegalFileName (s);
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

    const auto dir = pack.isEmpty() ? run.temp : run.temp.getChildFile (pack);
    if (! dir.createDirectory())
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
    return AtomicFileWriter::writeText (staged, text, "\r\n")
           && Platform::moveWithoutReplacing (staged, dir.getChildFile (name));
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
        succeeded = ! hasControlCharacters (result.name) && importFolder (run, source);
    }
    else if (hasControlCharacters (result.name))
    {
        succeeded = false;
    }
    else if (result.isSinglePreset)
    {
        succeeded = importSingleFile (run, source);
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
