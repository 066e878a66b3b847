// The framework's listener list points at its local iterator while it calls
// the listeners, which GCC takes for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include "presets/PresetManager.h"
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "engine/StateLoader.h"
#include "platform/FileMove.h"
#include "platform/PathSegment.h"
#include "platform/RegularFileInputStream.h"
#include "platform/SpecialFolders.h"
#include "presets/BuiltInPresets.h"
#include "presets/ImportJob.h"
#include "presets/PresetFiles.h"
#include "services/AtomicFileWriter.h"
#include "services/DetachedWorkKeeper.h"

#include <algorithm>

namespace Lanternmoth
{
namespace
{
// Group given to presets that lie directly in the root folder. It is also a reserved name in
// isGroupNameTaken, so no pack can take it.
const char* const userPresetsGroup = "User Presets";
// Sub-folder of the root that holds one folder per pack. Each pack folder's name is the group its
// presets are listed under.
const char* const packsFolderName = "Packs";
const char* const presetExtension = ".preset";
// Mark files kept in the root folder. Both are read through readMarkFile, so the 1 MiB cap and the
// handling of a cut-off last line apply to them.
const char* const favouritesFileName = "favorites.txt";
const char* const startupFileName = "startup.txt";
// Line break given to every preset and mark file this manager writes.
const char* const lineBreak = "\r\n";

// UTF-8 byte limit on a preset name. isValidPresetName checks it, and makeExportBaseName shortens
// names to fit it.
constexpr size_t maxPresetNameBytes = 200;
constexpr size_t maxMarkFileBytes = 1024 * 1024;
// Highest deflate level the zip builder accepts.
constexpr int exportCompressionLevel = 9;

// The part of an export entry's name before " 2" and ".preset", so that the
// whole name stays within the import's 128 characters.
constexpr int maxExportBaseCharacters = 116;

// Case-insensitive ordering, shared by the file, entry and pack-name sorts below.
bool lessIgnoringCase (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; }

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    // Sorting by full path ignoring case gives the same order whatever order the file system lists
    // children in; for example, "b.preset" comes after "A.preset".
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return lessIgnoringCase (a.getFullPathName(), b.getFullPathName()); });
}

// The folder's own ".preset" files (the extension in any case), sorted.
// Names that begin with "." are left out: they are temporary files of an
// interrupted write, not presets.
juce::Array<juce::File> findPresetFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    // Non-recursive search, so the root scan never picks up presets that sit inside the Packs
    // sub-folders.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        const auto name = file.getFileName();
        // For example, "Pad.PRESET" is kept and ".Pad.preset" is skipped.
        if (name.endsWithIgnoreCase (presetExtension) && ! name.startsWithChar ('.'))
            found.add (file);
    }
    sortByPathIgnoringCase (found);
    return found;
}

// Exact, case-sensitive match, so group names that differ only in case count as different here.
bool containsExactly (const std::vector<juce::String>& names, const juce::String& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

// The plain value a parameter holds itself (the tree's copy is derived from
// the normalised value and can sit a step away from it).
bool isReservedDeviceName (const juce::String& stem)
{
    // Compares the stem, ignoring case, with the Windows device names; "con" and "Lpt3" both
    // match.
    static const char* const reserved[] = { "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                            "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                            "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    for (auto* name : reserved)
        if (stem.equalsIgnoreCase (name))
            return true;
    return false;
}

// A small text file of ours, read only when it is a regular file and only up
// to its first MiB; a cut-off last line is dropped. False, with no text,
// when something is there that cannot be read so (a FIFO, a folder, a file
// without read permission); a missing file reads as empty.
bool readMarkFile (const juce::File& file, juce::String& text)
{
    // Cleared first, so every false return leaves the text empty.
    text = {};
    const auto in = Platform::RegularFileInputStream::open (file);
    // An open failure is a success with empty text only when nothing is there at all, not even a
    // dangling symbolic link. Anything present but unopenable returns false.
    if (in == nullptr)
        return ! Platform::getFileStamp (file).exists && ! file.isSymbolicLink();

    juce::MemoryBlock data;
    in->readIntoMemoryBlock (data, (ssize_t) maxMarkFileBytes);
    // A total length beyond what was read means the first MiB ended mid-file. The bytes are cut
    // back to the last line break, so data ending "Pad\nLe" keeps only "Pad\n". With no line break
    // at all, keep falls to zero and the text is empty.
    if (in->getTotalLength() > (juce::int64) data.getSize())
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        auto keep = data.getSize();
        while (keep > 0 && bytes[keep - 1] != '\n' && bytes[keep - 1] != '\r')
            --keep;
        data.setSize (keep);
    }
    text = juce::MemoryInputStream (data, false).readEntireStreamAsString();
    return true;
}

// Overload that drops the read status: an unreadable file reads as empty text.
juce::String readMarkFile (const juce::File& file)
{
    juce::String text;
    readMarkFile (file, text);
    return text;
}

// Each non-empty trimmed line becomes one name. addLines splits on both "\n" and "\r\n", and the
// set merges duplicate lines.
std::set<juce::String> parseFavourites (const juce::String& text)
{
    std::set<juce::String> names;
    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& line : lines)
    {
        const auto name = line.trim();
        if (name.isNotEmpty())
            names.insert (name);
    }
    return names;
}

// An export entry's name (without ".preset") that the import takes as one
// safe path segment.
juce::String makeExportBaseName (const juce::String& fileStem)
{
    auto base = juce::File::createLegalFileName (fileStem).trim();

    juce::String printable;
    // Drops control characters (below 0x20, and DEL), which the import's path-segment rule
    // refuses.
    for (auto p = base.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            printable += juce::String::charToString (*p);
    base = printable;

    // The loop repeats because one pass can leave a pair behind: "a...b" becomes "a..b", then
    // "a.b".
    while (base.contains (".."))
        base = base.replace ("..", ".");

    // Repeats until stable, because removing dots or "~" can expose blanks and the reverse. For
    // example, "~ .Pad" becomes " .Pad" on the first pass and "Pad" on the second.
    const auto tidyEnds = [] (juce::String s)
    {
        for (;;)
        {
            const auto t = s.trim().trimCharactersAtStart (".~").trimCharactersAtEnd (".");
            if (t == s)
                return s;
            s = t;
        }
    };
    base = tidyEnds (base);

    // Caps the characters first, so a numbering suffix such as " 2" plus ".preset" still fits in
    // 128 characters.
    if (base.length() > maxExportBaseCharacters)
        base = base.substring (0, maxExportBaseCharacters);
    // Multi-byte characters can pass the byte limit with fewer characters, so characters are then
    // dropped one at a time until the UTF-8 size fits.
    while (base.getNumBytesAsUTF8() > maxPresetNameBytes)
        base = base.dropLastCharacters (1);
    // Cutting can leave a trailing blank or dot, so the ends are tidied again.
    base = tidyEnds (base);

    // A name that tidies down to nothing becomes "Preset"; the export then numbers any repeats.
    return base.isEmpty() ? juce::String ("Preset") : base;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params, const juce::String& makerFolder,
                              const juce::String& productFolder)
    : importWork (importPresetSource)
    , parameters (params)
{
    // A failed createDirectory is ignored. The scans below check isDirectory and simply find no
    // user presets.
    rootFolder = Platform::getRoamingAppDataFolder().getChildFile (makerFolder).getChildFile (productFolder);
    if (! rootFolder.exists())
        (void) rootFolder.createDirectory();

    // Factory entries have isUser 0, no file, and their own XML text.
    for (auto& row : getFactoryPresets())
        factoryPresets.push_back ({ row.name, 0, {}, row.xml, row.category });

    // The order matters: rebuildPresetList copies userPresets, so the scan has to run first. The
    // favourites come from the root folder set above.
    rescanUserPresets();
    rebuildPresetList();
    loadFavourites();

    // Listens to every parameter so that any change can mark the current preset dirty. The
    // destructor removes the same listeners.
    for (auto* parameter : parameters.processor.getParameters())
        parameter->addListener (this);
}

PresetManager::~PresetManager()
{
    // Cancelling first stops or detaches the import thread before the manager's members go away.
    cancelImport();

    for (auto* parameter : parameters.processor.getParameters())
        parameter->removeListener (this);
}

// Holds loading true for the scope's lifetime, so parameterValueChanged ignores the changes
// applyPresetXml makes. The destructor resets it on every way out of the scope.
PresetManager::LoadingScope::LoadingScope (PresetManager& manager) noexcept : flag (manager.loading)
{
    flag.store (true);
}

PresetManager::LoadingScope::~LoadingScope() { flag.store (false); }

void PresetManager::parameterValueChanged (int, float)
{
    // Ignores changes made while loading, and changes made while no preset is current, since then
    // nothing can be dirty.
    if (loading.load())
        return;
    if (currentIndex.load() < 0)
        return;

    // Takes no lock and touches only atomics. Only the first change after a clean state wins the
    // exchange and raises changedPending; later changes while already dirty return here.
    bool wasDirty = false;
    if (! dirty.compare_exchange_strong (wasDirty, true))
        return;

    changedPending.store (true);
}

void PresetManager::parameterGestureChanged (int, bool) {}

void PresetManager::rescanUserPresets()
{
    // Rebuilt from scratch on every call. With no root folder the list stays empty.
    userPresets.clear();
    if (! rootFolder.isDirectory())
        return;

    for (const auto& file : findPresetFiles (rootFolder))
        userPresets.push_back ({ file.getFileNameWithoutExtension(), 1, file, {}, userPresetsGroup });

    const auto packs = rootFolder.getChildFile (packsFolderName);
    if (! packs.isDirectory())
        return;

    // Each direct sub-folder of Packs is one pack. Sorting fixes the order packs are scanned in;
    // rebuildPresetList sorts the entries by name afterwards.
    auto packFolders = packs.findChildFiles (juce::File::findDirectories, false, "*");
    sortByPathIgnoringCase (packFolders);
    for (const auto& pack : packFolders)
        for (const auto& file : findPresetFiles (pack))
            userPresets.push_back ({ file.getFileNameWithoutExtension(), 1, file, {}, pack.getFileName() });
}

void PresetManager::rebuildPresetList()
{
    // Factory presets keep their own order, and the user presets follow, sorted by name ignoring
    // case.
    auto sorted = userPresets;
    std::sort (sorted.begin(), sorted.end(),
               [] (const PresetEntry& a, const PresetEntry& b) { return lessIgnoringCase (a.name, b.name); });

    {
        // The lock guards presets and currentIndex against readers such as getPresets and
        // getCurrentPresetName.
        const juce::ScopedLock sl (lock);

        // The current preset is remembered by name because indices shift on a rebuild. A current
        // "Warm Pad" at 5 moves to 6 when a new user preset sorts ahead of it. If the name now
        // appears twice the first match wins; if it is gone, nothing is current.
        const int index = currentIndex.load();
        const auto currentName = index >= 0 && index < (int) presets.size() ? presets[(size_t) index].name
                                                                            : juce::String();

        presets = factoryPresets;
        presets.insert (presets.end(), sorted.begin(), sorted.end());

        int found = -1;
        if (currentName.isNotEmpty())
            for (size_t i = 0; i < presets.size(); ++i)
                if (presets[i].name == currentName)
                {
                    found = (int) i;
                    break;
                }
        currentIndex.store (found);
    }

    // Listeners are called after the lock is released.
    sendPresetListChanged();
}

juce::String PresetManager::getCurrentPresetName() const
{
    const juce::ScopedLock sl (lock);
    const int index = currentIndex.load();
    if (index >= 0 && index < (int) presets.size())
        return presets[(size_t) index].name;
    // Shown when no preset is current.
    return "Init";
}

std::vector<PresetManager::PresetEntry> PresetManager::getPresets() const
{
    const juce::ScopedLock sl (lock);
    return presets;
}

int PresetManager::getNumPresets() const
{
    const juce::ScopedLock sl (lock);
    return (int) presets.size();
}

juce::String PresetManager::getDisplayName() const
{
    auto name = getCurrentPresetName();
    // The star appears only while a preset is current, matching the guard in
    // parameterValueChanged.
    if (dirty.load() && currentIndex.load() >= 0)
        name << "*";
    return name;
}

// Matches the exact name. An empty or unknown name leaves no preset current.
bool PresetManager::selectPresetByName (const juce::String& name, bool savedDirty)
{
    int index = -1;
    {
        const juce::ScopedLock sl (lock);
        if (name.isNotEmpty())
            for (size_t i = 0; i < presets.size(); ++i)
                if (presets[i].name == name)
                {
                    index = (int) i;
                    break;
                }
        currentIndex.store (index);
    }

    // Dirty cannot stand without a current preset, so a name that was not found always yields a
    // clean state.
    const bool newDirty = index >= 0 && savedDirty;
    dirty.store (newDirty);
    // Raised on every call, whether or not the selection or the dirty state changed.
    changedPending.store (true);
    return newDirty;
}

std::vector<juce::String> PresetManager::getGroupNames() const
{
    std::vector<juce::String> names;
    // Factory groups come first, in order of first appearance. "User Presets" follows if any root
    // preset exists, then the packs sorted ignoring case. A pack named exactly like a factory
    // group is not listed a second time.
    for (const auto& entry : factoryPresets)
        if (entry.group.isNotEmpty() && ! containsExactly (names, entry.group))
            names.push_back (entry.group);

    const bool anyRootPresets = std::any_of (userPresets.begin(), userPresets.end(),
                                             [] (const PresetEntry& e) { return e.group == userPresetsGroup; });
    if (anyRootPresets)
        names.push_back (userPresetsGroup);

    std::vector<juce::String> packs;
    for (const auto& entry : userPresets)
        if (entry.group != userPresetsGroup && ! containsExactly (packs, entry.group)
            && ! containsExactly (names, entry.group))
            packs.push_back (entry.group);

    std::sort (packs.begin(), packs.end(), lessIgnoringCase);
    names.insert (names.end(), packs.begin(), packs.end());
    return names;
}

bool PresetManager::isGroupNameTaken (const juce::String& name) const
{
    // Reserved names are compared ignoring case, so "packs" and "all presets" count as taken.
    for (auto* reserved : { "All Presets", userPresetsGroup, packsFolderName })
        if (name.equalsIgnoreCase (reserved))
            return true;

    const auto hasGroup = [&name] (const PresetEntry& e) { return e.group.equalsIgnoreCase (name); };
    if (std::any_of (factoryPresets.begin(), factoryPresets.end(), hasGroup)
        || std::any_of (userPresets.begin(), userPresets.end(), hasGroup))
        return true;

    // Folder names on disk are case-sensitive here; pack names are not.
    const auto packs = rootFolder.getChildFile (packsFolderName);
    if (packs.isDirectory())
        for (const auto& child : packs.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (child.getFileName().equalsIgnoreCase (name))
                return true;

    return false;
}

juce::String PresetManager::makeUniqueGroupName (const juce::String& name) const
{
    // A name that is empty after making it legal becomes "Imported".
    auto candidate = juce::File::createLegalFileName (name).trim();
    if (candidate.isEmpty())
        candidate = "Imported";

    // An empty return means no usable name could be formed; callers treat it as failure.
    if (! Platform::isPlainPathSegment (candidate))
        return {};
    if (! isGroupNameTaken (candidate))
        return candidate;

    // "Drums" taken gives "Drums 2", then "Drums 3", and so on. The loop gives up with an empty
    // name once a numbered form is no longer a plain segment, for example past 255 bytes.
    for (int n = 2;; ++n)
    {
        const auto numbered = candidate + " " + juce::String (n);
        if (! Platform::isPlainPathSegment (numbered))
            return {};
        if (! isGroupNameTaken (numbered))
            return numbered;
    }
}

void PresetManager::addListener (Listener* listener) { listeners.add (listener); }

void PresetManager::removeListener (Listener* listener) { listeners.remove (listener); }

void PresetManager::sendPresetListChanged()
{
    listeners.call ([] (Listener& l) { l.presetListChanged(); });
}

void PresetManager::sendCurrentPresetChanged()
{
    listeners.call ([] (Listener& l) { l.currentPresetChanged(); });
}

bool PresetManager::applyPresetXml (const juce::String& text)
{
    // A parse failure rejects the text before any parameter changes.
    const auto xml = parseStateXml (text);
    if (xml == nullptr)
        return false;

    const auto tree = buildStateTree (*xml, parameters);

    const LoadingScope scope (*this);

    // Every ranged parameter goes back to its default first, so one missing from the preset does
    // not keep the previous preset's value.
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& child : tree)
    {
        // Only parameter children with a non-empty id are applied; ids with no matching parameter
        // are skipped.
        if (! child.hasType (parameterElement))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (id.isEmpty())
            continue;

        if (auto* ranged = parameters.getParameter (id))
        {
            // The stored value is a plain value and is converted to 0..1 before it is set; 5 on a
            // linear 0..10 range becomes 0.5.
            const auto value = (float) (double) child.getProperty ("value");
            ranged->setValueNotifyingHost (ranged->getNormalisableRange().convertTo0to1 (value));
        }
    }

    return true;
}

bool PresetManager::loadPresetAt (int index)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    const auto entry = presets[(size_t) index];
    juce::String text;
    // Factory presets use their embedded XML. A user file must exist and be no larger than
    // maxStateTextBytes before it is read.
    if (entry.isUser == 0)
    {
        text = entry.xml;
    }
    else if (! entry.file.existsAsFile() || entry.file.getSize() > maxStateTextBytes
             || ! readPresetFile (entry.file, text))
    {
        return false;
    }

    if (text.isEmpty() || ! applyPresetXml (text))
        return false;

    // Becomes current and clean only after a successful apply. The LoadingScope has kept the
    // apply's own changes from marking it dirty.
    currentIndex.store (index);
    dirty.store (false);
    sendCurrentPresetChanged();
    return true;
}

juce::String PresetManager::createPresetXml()
{
    // An invalid capture yields empty text, which every caller treats as failure.
    auto copy = captureStateTree (parameters);
    if (! copy.isValid())
        return {};

    // The session's preset name and dirty flag are stripped, so a saved preset file does not carry
    // them.
    copy.removeProperty (presetNameProperty, nullptr);
    copy.removeProperty (presetDirtyProperty, nullptr);

    const auto xml = copy.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

juce::String PresetManager::makeLegalPresetName (const juce::String& name)
{
    // Every user-facing name goes through this one transform, so a file's stem equals its listed
    // name.
    return juce::File::createLegalFileName (name).trim();
}

bool PresetManager::isValidPresetName (const juce::String& name)
{
    // A leading dot is refused because findPresetFiles would hide the file. The whole file name,
    // extension included, must also be one plain path segment.
    if (name.isEmpty() || name.startsWithChar ('.') || name.getNumBytesAsUTF8() > maxPresetNameBytes)
        return false;
    if (! Platform::isPlainPathSegment (name + presetExtension))
        return false;
    // The device-name check uses the part before the first dot, trimmed, so "nul.backup" is
    // refused as "nul".
    return ! isReservedDeviceName (name.upToFirstOccurrenceOf (".", false, false).trim());
}

bool PresetManager::isPresetNameAvailable (const juce::String& name) const
{
    const auto trimmed = name.trim();
    const auto legal = makeLegalPresetName (trimmed);
    if (! isValidPresetName (legal))
        return false;

    // Both the trimmed and the legal form are compared with every listed name ignoring case,
    // factory names included.
    for (const auto& entry : presets)
        if (entry.name.equalsIgnoreCase (trimmed) || entry.name.equalsIgnoreCase (legal))
            return false;

    const auto file = getRootPresetFile (legal);
    // The file must be absent, and not even a dangling symbolic link may sit at its path.
    return file != juce::File() && ! file.exists() && ! file.isSymbolicLink();
}

bool PresetManager::loadPreviousPreset()
{
    const int size = (int) presets.size();
    if (size == 0)
        return false;

    // An out-of-range index counts as none. From none, or from the first preset, it wraps to the
    // last: with four presets, both 0 and -1 lead to 3.
    int current = currentIndex.load();
    if (current >= size)
        current = -1;
    int index = current - 1;
    if (index < 0)
        index = size - 1;
    return loadPresetAt (index);
}

bool PresetManager::loadNextPreset()
{
    const int size = (int) presets.size();
    if (size == 0)
        return false;

    const int current = currentIndex.load();
    // From none it goes to the first preset, and from the last it wraps: with four presets, 3
    // leads to 0.
    return loadPresetAt (current < 0 || current >= size ? 0 : (current + 1) % size);
}

juce::File PresetManager::getPacksFolder() const { return rootFolder.getChildFile (packsFolderName); }

juce::File PresetManager::getRootPresetFile (const juce::String& legalName) const
{
    // Callers compare the result with juce::File() to catch a name that cannot form a child of the
    // root.
    return Platform::getChildByName (rootFolder, legalName + presetExtension);
}

bool PresetManager::writePresetText (const juce::File& target, const juce::String& text) const
{
    return AtomicFileWriter::writeText (target, text, lineBreak);
}

int PresetManager::findFirstUserEntry (const juce::String& name) const
{
    // Factory presets with the same name are skipped, so a reselect lands on the user file. Among
    // user entries, the first in list order wins.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].isUser == 1 && presets[i].name == name)
            return (int) i;
    return -1;
}

void PresetManager::rescanAndReselect (const juce::String& legalName)
{
    rescanUserPresets();
    rebuildPresetList();

    // When the name is not found, the current preset stays whatever rebuildPresetList chose.
    const int index = findFirstUserEntry (legalName);
    if (index < 0)
        return;
    currentIndex.store (index);
    dirty.store (false);
    sendCurrentPresetChanged();
}

bool PresetManager::savePreset (const juce::String& name)
{
    const auto legal = makeLegalPresetName (name);
    const auto target = getRootPresetFile (legal);
    // The target always lies in the root folder.
    if (legal.isEmpty() || target == juce::File())
        return false;

    // Overwriting an existing preset of that name needs no new name check.
    if (! target.existsAsFile() && ! isValidPresetName (legal))
        return false;

    // The state is captured before the write, so an empty capture leaves the file untouched.
    const auto text = createPresetXml();
    if (text.isEmpty() || ! writePresetText (target, text))
        return false;

    rescanAndReselect (legal);
    return true;
}

bool PresetManager::overwritePresetAt (int index)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    // The entry's own file, wherever it lies under the root (a pack's too):
    // saving over a pack preset must not leave a second copy in the root.
    const auto entry = presets[(size_t) index];
    // Factory entries and files outside the root folder are refused.
    if (entry.isUser != 1 || ! entry.file.isAChildOf (rootFolder))
        return false;

    // A file removed outside the plug-in is written again where it was, its
    // pack's folder made again if that went too; anything else in its place
    // is left alone.
    if (! entry.file.existsAsFile()
        && (entry.file.exists() || entry.file.isSymbolicLink()
            || entry.file.getParentDirectory().createDirectory().failed()))
        return false;

    const auto text = createPresetXml();
    if (text.isEmpty() || ! writePresetText (entry.file, text))
        return false;

    // Reselects by file rather than by name, because a root preset and a pack preset can share a
    // name.
    rescanUserPresets();
    rebuildPresetList();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].isUser == 1 && presets[i].file == entry.file)
        {
            currentIndex.store ((int) i);
            dirty.store (false);
            break;
        }
    }
    // Listeners hear of the change even if the file did not reappear in the rescan.
    sendCurrentPresetChanged();
    return true;
}

bool PresetManager::duplicatePreset (int index, const juce::String& newName)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    const auto legal = makeLegalPresetName (newName);
    if (! isValidPresetName (legal))
        return false;

    const auto target = getRootPresetFile (legal);
    // A duplicate never writes over an existing file. It always lands in the root folder, even
    // when the source is a pack preset.
    if (target == juce::File() || target.existsAsFile())
        return false;

    const auto entry = presets[(size_t) index];
    juce::String text;
    if (entry.isUser == 0)
        text = entry.xml;
    else if (! entry.file.existsAsFile() || ! readPresetFile (entry.file, text))
        return false;

    if (text.isEmpty() || ! writePresetText (target, text))
        return false;

    rescanAndReselect (legal);
    return true;
}

bool PresetManager::renamePreset (int index, const juce::String& newName)
{
    // Factory presets cannot be renamed.
    if (index < 0 || index >= (int) presets.size() || presets[(size_t) index].isUser == 0)
        return false;

    const auto entry = presets[(size_t) index];
    const auto legal = makeLegalPresetName (newName);
    if (! isValidPresetName (legal))
        return false;

    // The same stem is treated as done, with nothing moved.
    if (legal == entry.file.getFileNameWithoutExtension())
        return true;

    const auto target = getRootPresetFile (legal);
    // The target is in the root folder, so renaming a pack preset moves its file into the root.
    // The move never replaces an existing file.
    if (target == juce::File() || target.existsAsFile() || ! Platform::moveWithoutReplacing (entry.file, target))
        return false;

    (void) replaceStartupPreset (entry.name, legal);

    rescanAndReselect (legal);
    return true;
}

// Compares name, kind, file and group, so an action taken on an entry captured earlier is refused
// if a rescan has since put something else at that index.
bool PresetManager::isSameEntry (int index, const PresetEntry& captured) const
{
    if (index < 0 || index >= (int) presets.size())
        return false;
    const auto& entry = presets[(size_t) index];
    return entry.name == captured.name && entry.isUser == captured.isUser && entry.file == captured.file
           && entry.group == captured.group;
}

bool PresetManager::renamePreset (int index, const juce::String& newName, const PresetEntry& captured)
{
    return isSameEntry (index, captured) && renamePreset (index, newName);
}

bool PresetManager::deletePresetAt (int index, const PresetEntry& captured)
{
    return isSameEntry (index, captured) && deletePresetAt (index);
}

void PresetManager::removePackFolderIfEmpty (const juce::File& folder) const
{
    // Only a real folder, and only when nothing at all is left in it: the
    // user's other files there are never deleted.
    if (folder.getParentDirectory() == getPacksFolder() && folder.isDirectory() && ! folder.isSymbolicLink()
        && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        (void) folder.deleteFile();
}

void PresetManager::reselectAfterDelete (bool hadCurrent, const juce::String& currentName)
{
    if (! hadCurrent)
        return;

    // Reset first, so a current preset whose name is gone leaves nothing current. Listeners are
    // told even when the deleted preset was not the current one.
    currentIndex.store (-1);
    if (currentName.isNotEmpty())
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].name == currentName)
            {
                currentIndex.store ((int) i);
                break;
            }
    sendCurrentPresetChanged();
}

bool PresetManager::deletePresetAt (int index)
{
    if (index < 0 || index >= (int) presets.size() || presets[(size_t) index].isUser == 0)
        return false;

    const auto entry = presets[(size_t) index];
    const int current = currentIndex.load();
    const bool hadCurrent = current >= 0;
    // The current preset's name is captured before anything changes, since the rebuild shifts
    // indices.
    const auto currentName = hadCurrent && current < (int) presets.size() ? presets[(size_t) current].name
                                                                          : juce::String();

    // A folder put in the file's place is not the preset.
    if ((entry.file.isDirectory() && ! entry.file.isSymbolicLink()) || ! entry.file.deleteFile())
        return false;

    // A pack's folder goes once its last file does.
    removePackFolderIfEmpty (entry.file.getParentDirectory());

    rescanUserPresets();
    rebuildPresetList();
    reselectAfterDelete (hadCurrent, currentName);
    return true;
}

int PresetManager::deletePresetFiles (const std::vector<juce::File>& files)
{
    const int current = currentIndex.load();
    const bool hadCurrent = current >= 0;
    const auto currentName = hadCurrent && current < (int) presets.size() ? presets[(size_t) current].name
                                                                          : juce::String();

    int deleted = 0;
    juce::Array<juce::File> packFolders;
    for (const auto& file : files)
    {
        // Empty paths, missing files, folders and anything outside the root folder are skipped
        // without counting.
        if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory() || ! file.isAChildOf (rootFolder))
            continue;
        if (! file.deleteFile())
            continue;

        ++deleted;
        const auto folder = file.getParentDirectory();
        // Only folders directly under Packs are recorded. Each one is checked once, after all the
        // deletions.
        if (folder.getParentDirectory() == getPacksFolder())
            packFolders.addIfNotAlreadyThere (folder);
    }

    // Nothing deleted means no rescan and no notification.
    if (deleted == 0)
        return 0;

    for (const auto& folder : packFolders)
        removePackFolderIfEmpty (folder);

    rescanUserPresets();
    rebuildPresetList();
    reselectAfterDelete (hadCurrent, currentName);
    return deleted;
}

bool PresetManager::readFavouritesFile (std::set<juce::String>& names) const
{
    juce::String text;
    // The names are parsed even after a failed read; the empty text then gives an empty set.
    const bool read = readMarkFile (rootFolder.getChildFile (favouritesFileName), text);
    names = parseFavourites (text);
    return read;
}

bool PresetManager::writeFavouritesFile (const std::set<juce::String>& names) const
{
    juce::StringArray lines;
    // A std::set iterates in sorted order, so the file is always written sorted.
    for (const auto& name : names)
        lines.add (name);
    return AtomicFileWriter::writeText (rootFolder.getChildFile (favouritesFileName), lines.joinIntoString ("\n"),
                                        lineBreak);
}

// A failed read is ignored, and the favourites stay empty.
void PresetManager::loadFavourites() { (void) readFavouritesFile (favourites); }

bool PresetManager::saveFavourites() { return writeFavouritesFile (favourites); }

bool PresetManager::toggleFavourite (const juce::String& name)
{
    // A name with a line break or other control character cannot be one line
    // of the file.
    if (name.isEmpty() || hasControlCharacters (name))
        return false;

    // The star this instance shows says which way the change goes; the
    // change itself is made to the file as it is now, so what another
    // instance changed since this one last read it is kept. Something there
    // that cannot be read is never written over.
    const bool makeFavourite = favourites.count (name) == 0;
    std::set<juce::String> current;
    if (! readFavouritesFile (current))
        return false;

    auto next = current;
    if (makeFavourite)
        next.insert (name);
    else
        next.erase (name);

    const bool written = writeFavouritesFile (next);
    // If the write fails, the set just read is kept, so memory matches the file and not the
    // attempted change.
    favourites = written ? std::move (next) : std::move (current);
    // Listeners are told whether or not the write succeeded.
    sendPresetListChanged();
    return written;
}

// Exact, case-sensitive match against the names read from the file.
bool PresetManager::isFavourite (const juce::String& name) const { return favourites.count (name) > 0; }

bool PresetManager::setStartupPreset (const juce::String& name)
{
    const auto file = rootFolder.getChildFile (startupFileName);
    // The cache is cleared on every call, so the next getStartupPreset reads the file again.
    startupCache = {};

    if (name.isEmpty())
        return ! (file.isDirectory() && ! file.isSymbolicLink()) && file.deleteFile();

    // A name with a control character is refused, because it could not be one line of the file.
    if (hasControlCharacters (name))
        return false;
    return AtomicFileWriter::writeText (file, name, lineBreak);
}

bool PresetManager::clearStartupPreset (const juce::String& name) { return replaceStartupPreset (name, {}); }

bool PresetManager::replaceStartupPreset (const juce::String& from, const juce::String& to)
{
    // Read afresh at the moment of the change: another instance may have
    // moved the mark since this one last looked.
    juce::String text;
    const auto file = rootFolder.getChildFile (startupFileName);
    // The mark changes only if it now names from, after trimming; renaming "Pad" to "Pad 2" moves
    // it only while the file reads "Pad". An unreadable file refuses the change.
    if (! readMarkFile (file, text) || text.trim() != from)
        return false;
    return setStartupPreset (to);
}

juce::String PresetManager::getStartupPreset() const
{
    const auto file = rootFolder.getChildFile (startupFileName);
    // A missing file clears the cache. An unchanged stamp reuses the cached name; any other stamp
    // reads the file again, so edits from another instance show up.
    const auto stamp = Platform::getFileStamp (file);
    if (! stamp.exists)
    {
        startupCache = {};
        return {};
    }

    if (! startupCache.valid || startupCache.stamp != stamp)
        startupCache = { true, stamp, readMarkFile (file).trim() };
    return startupCache.name;
}

// Replaces the function that later startImport calls hand to their job.
void PresetManager::setImportWork (ImportWork work) { importWork = std::move (work); }

void PresetManager::startImport (const juce::File& source)
{
    // Only one import runs at a time: starting a new one cancels the last.
    cancelImport();

    // A fresh staging folder per import, named with a leading dot inside the root. The scans list
    // only preset files in the root and folders under Packs, so it never shows as a preset.
    const auto temp = rootFolder.getChildFile (".import-" + juce::Uuid().toString());
    importJob = std::make_unique<ImportJob> (source, temp, importWork);

    // A job whose thread never started counts as ended; its empty result
    // fails at the next poll.
    if (! importJob->startThread())
        importJob->cancel.store (true);
}

void PresetManager::cancelImport()
{
    if (importJob == nullptr)
        return;

    importJob->cancel.store (true);
    // Ownership passes to stopOrDetachThread, and importJob is left null.
    stopOrDetachThread (std::unique_ptr<juce::Thread> (importJob.release()), false);
}

bool PresetManager::pollImport (juce::String& groupName, bool& success)
{
    // Returns false while there is no job or its thread still runs; the caller polls again later.
    if (importJob == nullptr || importJob->isThreadRunning())
        return false;

    importJob->waitForThreadToExit (-1);
    // The acquire load pairs with the job's store of ended. A job that never ended yields an empty
    // result, and its ok is false.
    const auto result = importJob->ended.load (std::memory_order_acquire) ? importJob->result : ImportResult {};
    success = finishImport (result, groupName);
    // The job is freed whatever the outcome.
    importJob.reset();
    return true;
}

bool PresetManager::finishImport (const ImportResult& result, juce::String& groupName)
{
    groupName = {};
    if (! result.ok || ! result.folder.isDirectory())
        return false;

    if (result.isSinglePreset)
    {
        // A taken name gets a number, so "Pad" becomes "Pad 2", then "Pad 3", until a free path is
        // found.
        const auto legal = juce::File::createLegalFileName (result.name);
        auto target = getRootPresetFile (legal);
        for (int n = 2; target != juce::File() && (target.exists() || target.isSymbolicLink()); ++n)
            target = getRootPresetFile (legal + " " + juce::String (n));

        const auto found = findPresetFiles (result.folder);
        // The staging folder must hold exactly one preset file, and the move never replaces an
        // existing file.
        if (target == juce::File() || found.size() != 1 || ! Platform::moveWithoutReplacing (found.getFirst(), target))
            return false;

        result.folder.deleteRecursively();
        groupName = userPresetsGroup;
        rescanUserPresets();
        rebuildPresetList();
        return true;
    }

    // Every pack's name, and so its folder, is known before anything moves.
    juce::StringArray unique;
    if (result.packNames.isEmpty())
    {
        // With no packs named, the whole staging folder becomes one pack named after the source.
        unique.add (makeUniqueGroupName (result.name));
    }
    else
    {
        for (const auto& pack : result.packNames)
        {
            auto name = makeUniqueGroupName (pack);
            // Names must also differ from this import's own packs, since none of them is on disk
            // yet. For "Keys" and "keys", the second becomes "keys 2".
            for (int n = 2; name.isNotEmpty() && unique.contains (name, true); ++n)
                name = makeUniqueGroupName (pack + " " + juce::String (n));
            unique.add (name);
        }
    }
    // Any name that could not be formed fails the import before anything moves.
    if (unique.contains (juce::String()))
        return false;

    const auto packs = getPacksFolder();
    const bool packsWasThere = packs.isDirectory();
    // Packs is removed again only if this finish created it and it is still empty.
    const auto undoPacksFolder = [&]
    {
        if (! packsWasThere && packs.isDirectory()
            && packs.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            (void) packs.deleteFile();
    };
    if (! packs.createDirectory())
        return false;

    if (! result.packNames.isEmpty())
    {
        juce::Array<juce::File> created;
        for (int i = 0; i < result.packNames.size(); ++i)
        {
            // Pack i in the staging folder moves to Packs under unique[i], the name chosen for it
            // above.
            const auto source = Platform::getChildByName (result.folder, result.packNames[i]);
            const auto destination = Platform::getChildByName (packs, unique[i]);
            if (source == juce::File() || destination == juce::File()
                || ! Platform::moveWithoutReplacing (source, destination))
            {
                // No partial import: the packs this finish moved go again.
                for (const auto& folder : created)
                    folder.deleteRecursively();
                undoPacksFolder();
                groupName = {};
                return false;
            }
            created.add (destination);
        }

        // The first pack's name is reported as the import's group.
        groupName = unique[0];
        // What remains of the staging folder after the packs moved out is deleted.
        result.folder.deleteRecursively();
        rescanUserPresets();
        rebuildPresetList();
        return true;
    }

    const auto destination = Platform::getChildByName (packs, unique[0]);
    // The staging folder itself becomes the pack, so nothing is left behind to delete.
    if (destination == juce::File() || ! Platform::moveWithoutReplacing (result.folder, destination))
    {
        undoPacksFolder();
        return false;
    }

    groupName = unique[0];
    rescanUserPresets();
    rebuildPresetList();
    return true;
}

bool PresetManager::exportPresetsToZip (const std::vector<juce::File>& files, const juce::File& target)
{
    // Entry names are unique ignoring case: the import takes two names that
    // differ only in case for the same preset and refuses the archive.
    std::set<juce::String> used;
    int count = 0;
    juce::ZipFile::Builder builder;
    // Every entry gets the same timestamp.
    const auto now = juce::Time::getCurrentTime();

    for (const auto& file : files)
    {
        // Missing or unreadable files are skipped without failing the export; only the count of
        // added entries matters.
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            continue;

        juce::String text;
        if (! readPresetFile (file, text))
            continue;

        const auto base = makeExportBaseName (file.getFileNameWithoutExtension());
        auto name = base;
        // A name already used ignoring case gets a number: "Pad" and "pad" export as "Pad" and
        // "pad 2".
        for (int n = 2; used.count (name.toLowerCase()) > 0; ++n)
            name = base + " " + juce::String (n);
        used.insert (name.toLowerCase());

        // The stream copies the text, which does not outlive this loop, and the builder takes
        // ownership of the stream.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          exportCompressionLevel, name + presetExtension, now);
        ++count;
    }

    // With no readable preset, no archive is written.
    if (count == 0)
        return false;

    // The archive replaces the target only once it is complete: an existing
    // pack survives any failure.
    AtomicFileWriter writer (target);
    auto* out = writer.getStream();
    // On a failed write nothing is committed, and the target is left as it was.
    if (out == nullptr || ! builder.writeToStream (*out, nullptr))
        return false;
    return writer.commit();
}
} // namespace Lanternmoth
