#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Lanternmoth
{
// Host index order: also the order of the "PARAM" children of every state.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// A range whose middle of travel (normalised 0.5) lands on the geometric mean
// of its ends, stepped by 0.01.
juce::NormalisableRange<float> makeLogCentreRange (float start, float end);

juce::ParameterID makeParameterID (const juce::String& id);

extern const juce::StringArray driveModeChoices;
extern const juce::StringArray oversamplingChoices;
extern const juce::StringArray eqModeChoices;
} // namespace Lanternmoth
