#include "engine/TapeModule.h"

namespace Lanternmoth
{
TapeModule::TapeModule() = default;

void TapeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    ringSize = getBaseDelaySamples() + 1;
    wetRings.assign (spec.numChannels, std::vector<float> ((size_t) ringSize, 0.0f));
    dryRings.assign (juce::jmax<size_t> (2, spec.numChannels), std::vector<float> ((size_t) ringSize, 0.0f));
    reset();
}

void TapeModule::process (const juce::dsp::AudioBlock<float>& block) { processWithDry (block, nullptr); }

void TapeModule::reset()
{
    for (auto* rings : { &wetRings, &dryRings })
        for (auto& ring : *rings)
            std::fill (ring.begin(), ring.end(), 0.0f);
    writePos = 0;
}

void TapeModule::delayInPlace (const juce::dsp::AudioBlock<float>& block, std::vector<std::vector<float>>& rings)
{
    const auto channels = juce::jmin (block.getNumChannels(), rings.size());
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        auto& ring = rings[ch];
        int pos = writePos;
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            ring[(size_t) pos] = x[i];
            int readPos = pos - (ringSize - 1);
            if (readPos < 0)
                readPos += ringSize;
            x[i] = ring[(size_t) readPos];
            pos = (pos + 1) % ringSize;
        }
    }
}

void TapeModule::processWithDry (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry)
{
    delayInPlace (wet, wetRings);
    if (dry != nullptr)
        delayInPlace (*dry, dryRings);
    writePos = (int) ((writePos + (int) wet.getNumSamples()) % ringSize);
}

void TapeModule::processBypassDelay (const juce::dsp::AudioBlock<float>& block) { processWithDry (block, nullptr); }

void TapeModule::setSaturation (float) {}
void TapeModule::setWow (float) {}
void TapeModule::setFlutter (float) {}
void TapeModule::setWear (float) {}
void TapeModule::setFlux (float) {}
void TapeModule::setMixAmount (float) {}
} // namespace Lanternmoth
