/*
 * Builds a bare stereo-in, stereo-out processor that only holds the parameter state tree, typed
 * stateType and laid out by createParameterLayout, with no undo manager.
 */
#include "engine/fuzz/FuzzProcessor.h"

#include "engine/ParameterLayout.h"
#include "engine/StateLoader.h"

namespace Lanternmoth::Fuzzing
{
FuzzProcessor::FuzzProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, stateType, createParameterLayout())
{
}
} // namespace Lanternmoth::Fuzzing
