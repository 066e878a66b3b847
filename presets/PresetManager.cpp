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
const char* const userPresetsGroup = "User Presets";
const char* const packsFolderName = "Packs";
const char* const presetExtension = ".preset";
const char* const favouritesFileName = "favorites.txt";
const char* const startupFileName = "startup.txt";
const char* const lineBreak = "\r\n";

constexpr size_t maxPresetNameBytes = 200;
constexpr size_t maxMarkFileBytes = 1024 * 1024;
constexpr int exportCompressionLevel = 9;

// The part of an export entry's name before " 2" and ".preset", so that the
// whole name stays within the import's 128 characters.
constexpr int maxExportBaseCharacters = 116;

bool lessIgnoringCase (const juce::String& a, const juce::String& b)
{
    return a.compareIgnoreCase (b) < 0;
}

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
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
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        const auto name = file.getFileName();
        if (name.endsWithIgnoreCase (presetExtension) && ! name.startsWithChar ('.'))
            found.add (file);
    }
    sortByPathIgnoringCase (found);
    return found;
}

bool containsExactly (const std::vector<juce::String>& names, const juce::String& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

// The plain value a parameter holds itself (the tree's copy is derived from
// the normalised value and can sit a step away from it).
bool isReservedDeviceName (const juce::String& stem)
{
    static const char* const reserved[] = { "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                            "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                            "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    for (auto* name : reserved)
        if (stem.equalsIgnoreCase (name))
            return true;
    return false;
}

// A small text file of ours, read only when it is a regular file and only up
// to its first MiB; a cut-off last line is dropped.
juce::String readMarkFile (const juce::File& file)
{
    const auto in = Platform::RegularFileInputStream::open (file);
    if (in == nullptr)
        return {};

    juce::MemoryBlock data;
    in->readIntoMemoryBlock (data, (ssize_t) maxMarkFileBytes);
    if (in->getTotalLength() > (juce::int64) data.getSize())
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        auto keep = data.getSize();
        while (keep > 0 && bytes[keep - 1] != '\n' && bytes[keep - 1] != '\r')
            --keep;
        data.setSize (keep);
    }
    return juce::MemoryInputStream (data, false).readEntireStreamAsString();
}

// An export entry's name (without ".preset") that the import takes as one
// safe path segment.
juce::String makeExportBaseName (const juce::String& fileStem)
{
    auto base = juce::File::createLegalFileName (fileStem).trim();

    juce::String printable;
    for (auto p = base.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            printable += juce::String::charToString (*p);
    base = printable;

    while (base.contains (".."))
        base = base.replace ("..", ".");

    const auto tidyEnds = [] (juce::String s)
    {
        for (;;)
        {
            const auto t = s.trim().trimCharactersAtStart (".").trimCharactersAtEnd (".");
            if (t == s)
                return s;
            s = t;
        }
    };
    base = tidyEnds (base);

    if (base.length() > maxExportBaseCharacters)
        base = base.substring (0, maxExportBaseCharacters);
    while (base.getNumBytesAsUTF8() > maxPresetNameBytes)
        base = base.dropLastCharacters (1);
    base = tidyEnds (base);

    return base.isEmpty() ? juce::String ("Preset") : base;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params, const juce::String& makerFolder,
                              const juce::String& productFolder)
    : importWork (importPresetSource)
    , parameters (params)
{
    rootFolder = Platform::getRoamingAppDataFolder().getChildFile (makerFolder).getChildFile (productFolder);
    if (! rootFolder.exists())
        (void) rootFolder.createDirectory();

    for (auto& row : getFactoryPresets())
        factoryPresets.push_back ({ row.name, 0, {}, row.xml, row.category });

    rescanUserPresets();
    rebuildPresetList();
    loadFavourites();

    for (auto* parameter : parameters.processor.getParameters())
        parameter->addListener (this);
}

PresetManager::~PresetManager()
{
    cancelImport();

    for (auto* parameter : parameters.processor.getParameters())
        parameter->removeListener (this);
}

void PresetManager::parameterValueChanged (int, float)
{
    if (loading.load())
        return;
    if (currentIndex.load() < 0)
        return;

    bool wasDirty = false;
    if (! dirty.compare_exchange_strong (wasDirty, true))
        return;

    changedPending.store (true);
}

void PresetManager::parameterGestureChanged (int, bool) {}

void PresetManager::rescanUserPresets()
{
    userPresets.clear();
    if (! rootFolder.isDirectory())
        return;

    for (const auto& file : findPresetFiles (rootFolder))
        userPresets.push_back ({ file.getFileNameWithoutExtension(), 1, file, {}, userPresetsGroup });

    const auto packs = rootFolder.getChildFile (packsFolderName);
    if (! packs.isDirectory())
        return;

    auto packFolders = packs.findChildFiles (juce::File::findDirectories, false, "*");
    sortByPathIgnoringCase (packFolders);
    for (const auto& pack : packFolders)
        for (const auto& file : findPresetFiles (pack))
            userPresets.push_back ({ file.getFileNameWithoutExtension(), 1, file, {}, pack.getFileName() });
}

void PresetManager::rebuildPresetList()
{
    auto sorted = userPresets;
    std::sort (sorted.begin(), sorted.end(),
               [] (const PresetEntry& a, const PresetEntry& b) { return lessIgnoringCase (a.name, b.name); });

    {
        const juce::ScopedLock sl (lock);

        const int index = currentIndex.load();
        const auto currentName =
            index >= 0 && index < (int) presets.size() ? presets[(size_t) index].name : juce::String();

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

    sendPresetListChanged();
}

juce::String PresetManager::getCurrentPresetName() const
{
    const juce::ScopedLock sl (lock);
    const int index = currentIndex.load();
    if (index >= 0 && index < (int) presets.size())
        return presets[(size_t) index].name;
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
    if (dirty.load() && currentIndex.load() >= 0)
        name << "*";
    return name;
}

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

    const bool newDirty = index >= 0 && savedDirty;
    dirty.store (newDirty);
    changedPending.store (true);
    return newDirty;
}

std::vector<juce::String> PresetManager::getGroupNames() const
{
    std::vector<juce::String> names;
    for (const auto& entry : factoryPresets)
        if (entry.group.isNotEmpty() && ! containsExactly (names, entry.group))
            names.push_back (entry.group);

    const bool anyRootPresets = std::any_of (userPresets.begin(), userPresets.end(),
                                             [] (const PresetEntry& e) { return e.group == userPresetsGroup; });
    if (anyRootPresets)
        names.push_back (userPresetsGroup);

    std::vector<juce::String> packs;
    for (const auto& entry : userPresets)
        if (entry.group != userPresetsGroup && ! containsExactly (packs, entry.group) &&
            ! containsExactly (names, entry.group))
            packs.push_back (entry.group);

    std::sort (packs.begin(), packs.end(), lessIgnoringCase);
    names.insert (names.end(), packs.begin(), packs.end());
    return names;
}

bool PresetManager::isGroupNameTaken (const juce::String& name) const
{
    for (auto* reserved : { "All Presets", userPresetsGroup, packsFolderName })
        if (name.equalsIgnoreCase (reserved))
            return true;

    const auto hasGroup = [&name] (const PresetEntry& e) { return e.group.equalsIgnoreCase (name); };
    if (std::any_of (factoryPresets.begin(), factoryPresets.end(), hasGroup) ||
        std::any_of (userPresets.begin(), userPresets.end(), hasGroup))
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
    auto candidate = juce::File::createLegalFileName (name).trim();
    if (candidate.isEmpty())
        candidate = "Imported";

    if (! isGroupNameTaken (candidate))
        return candidate;

    for (int n = 2;; ++n)
    {
        const auto numbered = candidate + " " + juce::String (n);
        if (! isGroupNameTaken (numbered))
            return numbered;
    }
}

void PresetManager::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PresetManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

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
    const auto xml = parseStateXml (text);
    if (xml == nullptr)
        return false;

    const auto tree = buildStateTree (*xml, parameters);

    struct LoadingScope
    {
        std::atomic<bool>& flag;
        explicit LoadingScope (std::atomic<bool>& f)
            : flag (f)
        {
            flag.store (true);
        }
        ~LoadingScope() { flag.store (false); }
    } scope (loading);

    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& child : tree)
    {
        if (! child.hasType (parameterElement))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (id.isEmpty())
            continue;

        if (auto* ranged = parameters.getParameter (id))
        {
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
    if (entry.isUser == 0)
    {
        text = entry.xml;
    }
    else if (! entry.file.existsAsFile() || entry.file.getSize() > maxStateTextBytes ||
             ! readPresetFile (entry.file, text))
    {
        return false;
    }

    if (text.isEmpty() || ! applyPresetXml (text))
        return false;

    currentIndex.store (index);
    dirty.store (false);
    sendCurrentPresetChanged();
    return true;
}

juce::String PresetManager::createPresetXml()
{
    auto copy = captureStateTree (parameters);
    if (! copy.isValid())
        return {};

    copy.removeProperty (presetNameProperty, nullptr);
    copy.removeProperty (presetDirtyProperty, nullptr);

    const auto xml = copy.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

juce::String PresetManager::makeLegalPresetName (const juce::String& name)
{
    return juce::File::createLegalFileName (name).trim();
}

bool PresetManager::isValidPresetName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.getNumBytesAsUTF8() > maxPresetNameBytes)
        return false;
    if (hasControlCharacters (name))
        return false;
    return ! isReservedDeviceName (name.upToFirstOccurrenceOf (".", false, false).trim());
}

bool PresetManager::isPresetNameAvailable (const juce::String& name) const
{
    const auto trimmed = name.trim();
    const auto legal = makeLegalPresetName (trimmed);
    if (! isValidPresetName (legal))
        return false;

    for (const auto& entry : presets)
        if (entry.name.equalsIgnoreCase (trimmed) || entry.name.equalsIgnoreCase (legal))
            return false;

    const auto file = rootFolder.getChildFile (legal + presetExtension);
    return ! file.exists() && ! file.isSymbolicLink();
}

bool PresetManager::loadPreviousPreset()
{
    const int size = (int) presets.size();
    if (size == 0)
        return false;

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
    return loadPresetAt (current < 0 || current >= size ? 0 : (current + 1) % size);
}

juce::File PresetManager::getPacksFolder() const { return rootFolder.getChildFile (packsFolderName); }

bool PresetManager::writePresetText (const juce::File& target, const juce::String& text) const
{
    return AtomicFileWriter::writeText (target, text, lineBreak);
}

int PresetManager::findFirstUserEntry (const juce::String& name) const
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].isUser == 1 && presets[i].name == name)
            return (int) i;
    return -1;
}

void PresetManager::rescanAndReselect (const juce::String& legalName)
{
    rescanUserPresets();
    rebuildPresetList();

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
    if (legal.isEmpty())
        return false;

    // Overwriting an existing preset of that name needs no new name check.
    const auto target = rootFolder.getChildFile (legal + presetExtension);
    if (! target.existsAsFile() && ! isValidPresetName (legal))
        return false;

    const auto text = createPresetXml();
    if (text.isEmpty() || ! writePresetText (target, text))
        return false;

    rescanAndReselect (legal);
    return true;
}

bool PresetManager::duplicatePreset (int index, const juce::String& newName)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    const auto legal = makeLegalPresetName (newName);
    if (! isValidPresetName (legal))
        return false;

    const auto target = rootFolder.getChildFile (legal + presetExtension);
    if (target.existsAsFile())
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
    if (index < 0 || index >= (int) presets.size() || presets[(size_t) index].isUser == 0)
        return false;

    const auto entry = presets[(size_t) index];
    const auto legal = makeLegalPresetName (newName);
    if (! isValidPresetName (legal))
        return false;

    if (legal == entry.file.getFileNameWithoutExtension())
        return true;

    const auto target = rootFolder.getChildFile (legal + presetExtension);
    if (target.existsAsFile() || ! Platform::moveWithoutReplacing (entry.file, target))
        return false;

    if (getStartupPreset() == entry.name)
        setStartupPreset (legal);

    rescanAndReselect (legal);
    return true;
}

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
    const auto currentName =
        hadCurrent && current < (int) presets.size() ? presets[(size_t) current].name : juce::String();

    // A folder put in the file's place is not the preset.
    if ((entry.file.isDirectory() && ! entry.file.isSymbolicLink()) || ! entry.file.deleteFile())
        return false;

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
    const auto currentName =
        hadCurrent && current < (int) presets.size() ? presets[(size_t) current].name : juce::String();

    int deleted = 0;
    juce::Array<juce::File> packFolders;
    for (const auto& file : files)
    {
        if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory() || ! file.isAChildOf (rootFolder))
            continue;
        if (! file.deleteFile())
            continue;

        ++deleted;
        const auto folder = file.getParentDirectory();
        if (folder.getParentDirectory() == getPacksFolder())
            packFolders.addIfNotAlreadyThere (folder);
    }

    if (deleted == 0)
        return 0;

    for (const auto& folder : packFolders)
        removePackFolderIfEmpty (folder);

    rescanUserPresets();
    rebuildPresetList();
    reselectAfterDelete (hadCurrent, currentName);
    return deleted;
}

void PresetManager::loadFavourites()
{
    favourites.clear();

    juce::StringArray lines;
    lines.addLines (readMarkFile (rootFolder.getChildFile (favouritesFileName)));
    for (const auto& line : lines)
    {
        const auto name = line.trim();
        if (name.isNotEmpty())
            favourites.insert (name);
    }
}

bool PresetManager::saveFavourites()
{
    juce::StringArray names;
    for (const auto& name : favourites)
        names.add (name);
    return AtomicFileWriter::writeText (rootFolder.getChildFile (favouritesFileName), names.joinIntoString ("\n"),
                                        lineBreak);
}

bool PresetManager::toggleFavourite (const juce::String& name)
{
    // A name with a line break or other control character cannot be one line
    // of the file.
    if (name.isEmpty() || hasControlCharacters (name))
        return false;

    const bool added = favourites.erase (name) == 0;
    if (added)
        favourites.insert (name);

    if (! saveFavourites())
    {
        // The set follows the file: nothing half done.
        if (added)
            favourites.erase (name);
        else
            favourites.insert (name);
        return false;
    }

    sendPresetListChanged();
    return true;
}

bool PresetManager::isFavourite (const juce::String& name) const { return favourites.count (name) > 0; }

bool PresetManager::setStartupPreset (const juce::String& name)
{
    const auto file = rootFolder.getChildFile (startupFileName);
    startupCache = {};

    if (name.isEmpty())
        return ! (file.isDirectory() && ! file.isSymbolicLink()) && file.deleteFile();

    if (hasControlCharacters (name))
        return false;
    return AtomicFileWriter::writeText (file, name, lineBreak);
}

juce::String PresetManager::getStartupPreset() const
{
    const auto file = rootFolder.getChildFile (startupFileName);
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

void PresetManager::setImportWork (ImportWork work) { importWork = std::move (work); }

void PresetManager::startImport (const juce::File& source)
{
    cancelImport();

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
    stopOrDetachThread (std::unique_ptr<juce::Thread> (importJob.release()), false);
}

bool PresetManager::pollImport (juce::String& groupName, bool& success)
{
    if (importJob == nullptr || importJob->isThreadRunning())
        return false;

    importJob->waitForThreadToExit (-1);
    const auto result = importJob->ended.load (std::memory_order_acquire) ? importJob->result : ImportResult {};
    success = finishImport (result, groupName);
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
        const auto legal = juce::File::createLegalFileName (result.name);
        auto target = rootFolder.getChildFile (legal + presetExtension);
        for (int n = 2; target.exists() || target.isSymbolicLink(); ++n)
            target = rootFolder.getChildFile (legal + " " + juce::String (n) + presetExtension);

        const auto found = findPresetFiles (result.folder);
        if (found.size() != 1 || ! Platform::moveWithoutReplacing (found.getFirst(), target))
            return false;

        result.folder.deleteRecursively();
        groupName = userPresetsGroup;
        rescanUserPresets();
        rebuildPresetList();
        return true;
    }

    const auto packs = getPacksFolder();
    const bool packsWasThere = packs.isDirectory();
    const auto undoPacksFolder = [&]
    {
        if (! packsWasThere && packs.isDirectory() && packs.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            (void) packs.deleteFile();
    };
    if (! packs.createDirectory())
        return false;

    if (! result.packNames.isEmpty())
    {
        juce::Array<juce::File> created;
        const auto takenHere = [&created] (const juce::String& name)
        {
            for (const auto& folder : created)
                if (folder.getFileName().equalsIgnoreCase (name))
                    return true;
            return false;
        };

        for (const auto& pack : result.packNames)
        {
            auto unique = makeUniqueGroupName (pack);
            for (int n = 2; takenHere (unique); ++n)
                unique = makeUniqueGroupName (pack + " " + juce::String (n));

            const auto destination = packs.getChildFile (unique);
            if (! Platform::moveWithoutReplacing (result.folder.getChildFile (pack), destination))
            {
                // No partial import: the packs this finish moved go again.
                for (const auto& folder : created)
                    folder.deleteRecursively();
                undoPacksFolder();
                groupName = {};
                return false;
            }
            created.add (destination);
            if (groupName.isEmpty())
                groupName = unique;
        }

        result.folder.deleteRecursively();
        rescanUserPresets();
        rebuildPresetList();
        return true;
    }

    const auto unique = makeUniqueGroupName (result.name);
    if (! Platform::moveWithoutReplacing (result.folder, packs.getChildFile (unique)))
    {
        undoPacksFolder();
        return false;
    }

    groupName = unique;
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
    const auto now = juce::Time::getCurrentTime();

    for (const auto& file : files)
    {
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            continue;

        juce::String text;
        if (! readPresetFile (file, text))
            continue;

        const auto base = makeExportBaseName (file.getFileNameWithoutExtension());
        auto name = base;
        for (int n = 2; used.count (name.toLowerCase()) > 0; ++n)
            name = base + " " + juce::String (n);
        used.insert (name.toLowerCase());

        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          exportCompressionLevel, name + presetExtension, now);
        ++count;
    }

    if (count == 0)
        return false;

    // The archive replaces the target only once it is complete: an existing
    // pack survives any failure.
    AtomicFileWriter writer (target);
    auto* out = writer.getStream();
    if (out == nullptr || ! builder.writeToStream (*out, nullptr))
        return false;
    return writer.commit();
}
} // namespace Lanternmoth
