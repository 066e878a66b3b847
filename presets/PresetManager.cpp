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
#include "platform/SpecialFolders.h"
#include "presets/BuiltInPresets.h"
#include "presets/PresetFiles.h"

#include <algorithm>

namespace Lanternmoth
{
namespace
{
const char* const userPresetsGroup = "User Presets";
const char* const packsFolderName = "Packs";
const char* const presetExtension = ".preset";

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
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params, const juce::String& makerFolder,
                              const juce::String& productFolder)
    : parameters (params)
{
    rootFolder = Platform::getRoamingAppDataFolder().getChildFile (makerFolder).getChildFile (productFolder);
    if (! rootFolder.exists())
        (void) rootFolder.createDirectory();

    for (auto& row : getFactoryPresets())
        factoryPresets.push_back ({ row.name, 0, {}, row.xml, row.category });

    rescanUserPresets();
    rebuildPresetList();

    for (auto* parameter : parameters.processor.getParameters())
        parameter->addListener (this);
}

PresetManager::~PresetManager()
{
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
} // namespace Lanternmoth
