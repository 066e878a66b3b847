#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace Lanternmoth
{
// The preset library: built-in presets, user files, packs, favourites.
class PresetManager : public juce::AudioProcessorParameter::Listener
{
public:
    struct PresetEntry
    {
        juce::String name;
        int isUser = 0;
        juce::File file;
        juce::String xml;
        juce::String group;
    };

    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& makerFolder,
                   const juce::String& productFolder);
    ~PresetManager() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::String getCurrentPresetName() const;
    bool selectPresetByName (const juce::String& name, bool savedDirty);

    // True while a preset or a host state is applied: such changes leave the
    // preset clean.
    std::atomic<bool> loading { false };

    juce::CriticalSection lock; // guards presets and currentIndex
    std::vector<PresetEntry> presets;
    std::atomic<int> currentIndex { -1 };
    std::atomic<bool> dirty { false };
    std::atomic<bool> changedPending { false };

private:
    juce::AudioProcessorValueTreeState& parameters;
};
} // namespace Lanternmoth
