#include "engine/DrumBussModule.h"

namespace Lanternmoth
{
DrumBussModule::DrumBussModule() = default;

void DrumBussModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    bandDelay.assign (spec.numChannels, std::vector<float> (bandSectionDelay, 0.0f));
    latencySamples.store (0, std::memory_order_relaxed);
    reset();
}

void DrumBussModule::process (const juce::dsp::AudioBlock<float>& block)
{
    const auto channels = juce::jmin (block.getNumChannels(), bandDelay.size());
    const auto n = block.getNumSamples();
    int pos = bandDelayPos;
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        auto& ring = bandDelay[ch];
        pos = bandDelayPos;
        for (size_t i = 0; i < n; ++i)
        {
            const float out = ring[(size_t) pos];
            ring[(size_t) pos] = x[i];
            x[i] = out;
            pos = (pos + 1) % bandSectionDelay;
        }
    }
    bandDelayPos = pos;
}

void DrumBussModule::reset()
{
    for (auto& ring : bandDelay)
        std::fill (ring.begin(), ring.end(), 0.0f);
    bandDelayPos = 0;
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

void DrumBussModule::setCompAmount (float) {}
void DrumBussModule::setAttack (float) {}
void DrumBussModule::setRelease (float) {}
void DrumBussModule::setDrive (float) {}
void DrumBussModule::setDriveMode (int) {}
void DrumBussModule::setCrunch (float) {}
void DrumBussModule::setDamp (float) {}
void DrumBussModule::setBoomAmount (float) {}
void DrumBussModule::setBoomFreq (float) {}
void DrumBussModule::setBoomDecay (float) {}
void DrumBussModule::setBoomSolo (bool) {}
void DrumBussModule::setTransients (float) {}

void DrumBussModule::processDryCompensation (const juce::dsp::AudioBlock<float>&) {}
} // namespace Lanternmoth
