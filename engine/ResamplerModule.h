#pragma once

#include "engine/DSPModule.h"
#include "engine/LastResult.h"

namespace Lanternmoth
{
// Lo-fi stage: a sample-and-hold that lowers the effective rate, a quantiser
// that lowers the bit depth, and a smoothed mix with the input.
class ResamplerModule : public DSPModule
{
public:
    ResamplerModule();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) override;
    void reset() override;

    void setTargetRate (float hz);
    void setBitDepth (float bits);
    void setMix (float percent);

private:
    float targetRate = 48000.0f;
    float bitDepth = 16.0f;
    float mix = 0.0f;
    double sampleRate = 44100.0;
    float holdPhase = 0.0f;
    // First serves channel 0, the second every other channel.
    float heldSample[2] = { 0.0f, 0.0f };
    juce::SmoothedValue<float> mixSmoother { 0.0f };
    LastResult<float> quantiserLevels;
};
} // namespace Lanternmoth
