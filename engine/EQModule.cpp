#include "engine/EQModule.h"

namespace Lanternmoth
{
EQModule::EQModule() = default;

void EQModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
}

void EQModule::process (const juce::dsp::AudioBlock<float>&) {}

void EQModule::reset() {}

void EQModule::setLowCutoff (float hz) { lowCutoff = juce::jlimit (20.0f, 20000.0f, hz); }
void EQModule::setHighCutoff (float hz) { highCutoff = juce::jlimit (20.0f, 20000.0f, hz); }
void EQModule::setLowMode (int mode) { lowMode = mode; }
void EQModule::setHighMode (int mode) { highMode = mode; }
} // namespace Lanternmoth
