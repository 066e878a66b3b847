#include "engine/ResamplerModule.h"

namespace Lanternmoth
{
ResamplerModule::ResamplerModule() = default;

void ResamplerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
}

void ResamplerModule::process (const juce::dsp::AudioBlock<float>&) {}

void ResamplerModule::reset() {}

void ResamplerModule::setTargetRate (float hz) { targetRate = juce::jlimit (4000.0f, 48000.0f, hz); }
void ResamplerModule::setBitDepth (float bits) { bitDepth = juce::jlimit (4.0f, 16.0f, bits); }
void ResamplerModule::setMix (float percent) { mix = juce::jlimit (0.0f, 100.0f, percent); }
} // namespace Lanternmoth
