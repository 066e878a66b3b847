#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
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
    juce::String makeUniqueGroupName (const juce::String& name) const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void sendPresetListChanged();
    void sendCurrentPresetChanged();

    // Sets every parameter from a preset text (defaults for what it leaves
    // out); false, touching nothing, when the loader refuses the text.
    bool applyPresetXml (const juce::String& text);

    // Applies the entry and makes it current and clean.
    bool loadPresetAt (int index);

    const juce::File& getRootFolder() const noexcept { return rootFolder; }

    // True while a preset or a host state is being applied, so that those
    // changes leave the preset clean. Written by the message thread and the
    // host's state thread; read by parameterValueChanged on any thread.
    std::atomic<bool> loading { false };

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::File rootFolder;
    std::vector<PresetEntry> factoryPresets;
    std::vector<PresetEntry> userPresets; // scan order

public:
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

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace Lanternmoth
