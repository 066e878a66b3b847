#pragma once

#include "platform/FileKind.h"
#include "presets/PresetImport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace Lanternmoth
{
// The preset library of one plug-in instance: the built-in presets, the
// user's files and packs, the current preset and whether it was modified.
// It watches every parameter so that a change after a load marks the preset
// as modified.
class PresetManager : public juce::AudioProcessorParameter::Listener
{
public:
    struct PresetEntry
    {
        juce::String name;
        int isUser = 0; // 1: a file (root or pack), 0: built in
        juce::File file;
        juce::String xml; // built-in presets only
        juce::String group;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetListChanged() {}
        virtual void currentPresetChanged() {}
    };

    // The import thread (presets/ImportJob.h).
    struct ImportJob;

    // What an import job runs on its thread: source, staging folder, cancel flag.
    using ImportWork =
        std::function<ImportResult (const juce::File& source, const juce::File& temp, const std::atomic<bool>& cancel)>;

    // Rooted at the roaming application-data folder + maker + product.
    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& makerFolder,
                   const juce::String& productFolder);
    ~PresetManager() override;

    // Any thread: marks the current preset dirty, lock-free.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void rescanUserPresets();
    void rebuildPresetList();

    // Any thread (takes the lock): the current entry's name, "Init" for none.
    juce::String getCurrentPresetName() const;

    // Any thread (takes the lock): makes the first entry of that exact name
    // current without loading it; returns the new dirty flag.
    bool selectPresetByName (const juce::String& name, bool savedDirty);

    std::vector<juce::String> getGroupNames() const;
    bool isGroupNameTaken (const juce::String& name) const;

    // The name's legal form ("Imported" when that is empty), numbered from 2
    // until it is not taken; "" when it cannot stand as a folder's name.
    juce::String makeUniqueGroupName (const juce::String& name) const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void sendPresetListChanged();
    void sendCurrentPresetChanged();

    // Sets every parameter from a preset text (defaults for what it leaves
    // out); false, touching nothing, when the loader refuses the text.
    bool applyPresetXml (const juce::String& text);

    // The current parameters as preset text: every parameter in host order,
    // without the two saved-state properties; "" when there is no state.
    juce::String createPresetXml();

    // ---- Names ------------------------------------------------------------

    // The framework's legal file name, trimmed.
    static juce::String makeLegalPresetName (const juce::String& name);

    // For a legal, trimmed name: not empty, no leading "." or "~", at most 200
    // bytes of UTF-8, no control character, and not a reserved device name.
    static bool isValidPresetName (const juce::String& name);

    // Whether a new user preset could take the name (no entry of that name
    // ignoring case, no file or folder of it in the root).
    bool isPresetNameAvailable (const juce::String& name) const;

    // ---- Operations (message thread; each reports success) ----------------

    // Applies the entry and makes it current and clean.
    bool loadPresetAt (int index);
    bool loadPreviousPreset();
    bool loadNextPreset();

    // Writes the current parameters to root/<legal>.preset and makes it current.
    bool savePreset (const juce::String& name);

    // Writes the current parameters over a user preset's own file (in the
    // root or in a pack; written again there when it was removed) and makes
    // it current and clean.
    bool overwritePresetAt (int index);

    // Copies an entry's text to root/<legal>.preset and makes the copy
    // current; the parameters stay as they are.
    bool duplicatePreset (int index, const juce::String& newName);

    // Moves a user preset's file to root/<legal>.preset.
    bool renamePreset (int index, const juce::String& newName);

    // Deletes a user preset's file; its pack folder goes only once empty.
    bool deletePresetAt (int index);

    // The same, acting only when the entry at index is still the one the
    // caller captured when its popup or question opened.
    bool renamePreset (int index, const juce::String& newName, const PresetEntry& captured);
    bool deletePresetAt (int index, const PresetEntry& captured);
    bool isSameEntry (int index, const PresetEntry& captured) const;

    // Deletes the given files that lie inside the root; returns how many.
    int deletePresetFiles (const std::vector<juce::File>& files);

    // ---- Favourites and the startup mark -------------------------------------
    //
    // Several instances share the two files: each change re-reads the file,
    // changes it and writes it back in one step, so no instance writes back
    // another's stale copy.

    // The set as "favorites.txt" holds it now (empty when it cannot be read).
    void loadFavourites();

    // Writes this instance's set as it stands (toggleFavourite is the way to
    // change one name).
    bool saveFavourites();

    // Stars the name when this instance shows it unstarred, and the other way
    // round, in the file as it is now; the set then follows the file. False,
    // leaving the file as it was, when the name cannot be one line of it or
    // the file cannot be read or written.
    bool toggleFavourite (const juce::String& name);
    bool isFavourite (const juce::String& name) const;

    // A non-empty name is written to "startup.txt"; an empty one removes it.
    bool setStartupPreset (const juce::String& name);
    juce::String getStartupPreset() const;

    // Removes the startup mark only while it is still on that name (read
    // afresh); false when it is not, or the file cannot be changed.
    bool clearStartupPreset (const juce::String& name);

    // ---- Import and export ------------------------------------------------

    // Cancels a running import and starts a new one on its own thread.
    void startImport (const juce::File& source);

    // Stops the running import, waiting up to 150 ms, or hands it to the
    // keeper of detached threads. The wait is never skipped.
    void cancelImport();

    // False while there is no job or it still runs; otherwise installs its
    // result, tells whether that worked and which group to show, and
    // returns true.
    bool pollImport (juce::String& groupName, bool& success);

    // Installs an ended job's result into the root and "Packs"; on failure
    // nothing of it stays.
    bool finishImport (const ImportResult& result, juce::String& groupName);

    // What import jobs run (importPresetSource unless replaced, which tests
    // do to stand in for a source that never answers).
    void setImportWork (ImportWork work);

    // Writes the readable presets among the files to a flat zip archive,
    // replacing the target only once the archive is complete. False when
    // none was readable or the archive could not be written.
    static bool exportPresetsToZip (const std::vector<juce::File>& files, const juce::File& target);

    const juce::File& getRootFolder() const noexcept { return rootFolder; }

    // ---- What the editor reads (any thread unless said otherwise) -------------

    int getCurrentIndex() const noexcept { return currentIndex.load(); }
    bool isDirty() const noexcept { return dirty.load(); }
    bool isLoading() const noexcept { return loading.load(); }

    // Whether a change of the current preset or of its dirty flag is waiting
    // for the listeners; taking it clears it, so each is delivered once.
    bool takeChangedPending() noexcept { return changedPending.exchange (false); }

    // A copy of the combined list, taken under the lock.
    std::vector<PresetEntry> getPresets() const;

    // The combined list itself, without a copy: message thread only (the one
    // thread that changes it).
    const std::vector<PresetEntry>& getPresetList() const noexcept { return presets; }
    int getNumPresets() const;

    // The name to show: the current entry's (under the lock), "Init" when
    // there is none, with "*" after it while a current preset is modified.
    juce::String getDisplayName() const;

    // Marks the manager as loading for its lifetime: the parameter changes
    // of a preset or a host state being applied leave the preset clean. On
    // the message thread or the host's state thread.
    class LoadingScope
    {
    public:
        explicit LoadingScope (PresetManager& manager) noexcept;
        ~LoadingScope();

    private:
        std::atomic<bool>& flag;

        JUCE_DECLARE_NON_COPYABLE (LoadingScope)
    };

    // Declared only: the test that holds the lock as a slow host state call
    // would defines it.
    struct LockProbe;

private:
    std::unique_ptr<ImportJob> importJob; // message thread only
    ImportWork importWork;
    juce::AudioProcessorValueTreeState& parameters;
    juce::File rootFolder;
    std::vector<PresetEntry> factoryPresets;
    std::vector<PresetEntry> userPresets; // scan order

    // Guards presets and currentIndex against the host's state calls. Only
    // rebuildPresetList (message thread) changes presets, so the message
    // thread reads it without the lock.
    juce::CriticalSection lock;
    std::vector<PresetEntry> presets; // built-ins, then user presets by name

    // -1: no current preset. Written by the message thread and the state
    // thread; read anywhere.
    std::atomic<int> currentIndex { -1 };

    // Set by parameterValueChanged on any thread; cleared by loads and saves.
    std::atomic<bool> dirty { false };

    // A change of the current preset or of dirty the listeners have not heard
    // of yet. Raised on any thread; taken by the editor's timer.
    std::atomic<bool> changedPending { false };

    // True while a preset or a host state is being applied (LoadingScope).
    // Written by the message thread and the host's state thread; read by
    // parameterValueChanged on any thread.
    std::atomic<bool> loading { false };

    std::set<juce::String> favourites; // exact names, case-sensitive order
    juce::ListenerList<Listener> listeners;

    // "startup.txt" as last read; read again only when the file was replaced
    // or its time or size changed. Message thread only.
    struct StartupCache
    {
        bool valid = false;
        Platform::FileStamp stamp;
        juce::String name;
    };
    mutable StartupCache startupCache;

    juce::File getPacksFolder() const;
    bool readFavouritesFile (std::set<juce::String>& names) const;
    bool writeFavouritesFile (const std::set<juce::String>& names) const;

    // Moves the startup mark from one name to another (an empty one removes
    // it), only while the file still holds the first.
    bool replaceStartupPreset (const juce::String& from, const juce::String& to);

    // root/<legal name>.preset; an empty file when the name cannot be one
    // entry of the root.
    juce::File getRootPresetFile (const juce::String& legalName) const;
    bool writePresetText (const juce::File& target, const juce::String& text) const;
    void rescanAndReselect (const juce::String& legalName);
    int findFirstUserEntry (const juce::String& name) const;
    void reselectAfterDelete (bool hadCurrent, const juce::String& currentName);
    void removePackFolderIfEmpty (const juce::File& folder) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace Lanternmoth
