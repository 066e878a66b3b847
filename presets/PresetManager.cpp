#include "presets/PresetManager.h"

namespace Lanternmoth
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params, const juce::String&, const juce::String&)
    : parameters (params)
{
}

PresetManager::~PresetManager() = default;

void PresetManager::parameterValueChanged (int, float) {}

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
        currentIndex = index;
    }
    dirty = index >= 0 && savedDirty;
    changedPending = true;
    return dirty;
}
} // namespace Lanternmoth
