#pragma once

#include "engine/DSPModule.h"

namespace Lanternmoth
{
// Sample-rate and bit-depth reduction with its own smoothed mix.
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
    double sampleRate = 44100.0;
    float targetRate = 48000.0f;
    float bitDepth = 16.0f;
    float mix = 0.0f;
};
} // namespace Lanternmoth
