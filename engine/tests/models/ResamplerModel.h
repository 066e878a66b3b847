#pragma once

#include <juce_dsp/juce_dsp.h>

namespace Lanternmoth::Models
{
// Reference model of the resampler: a sample-and-hold at the target rate, a
// quantiser to the bit depth, and a mix that ramps over 20 ms. The hold
// phase is a float, so the model captures on exactly the module's samples.
class ResamplerModel
{
public:
    void prepare (double sampleRate);
    void reset();

    void setTargetRate (float hz);
    void setBitDepth (float bits);
    void setMix (float percent);

    void process (const juce::dsp::AudioBlock<double>& block);

private:
    float targetRate = 48000.0f, bitDepth = 16.0f, mix = 0.0f;
    double sampleRate = 44100.0;
    float holdPhase = 0.0f;
    double heldSample[2] = {};
    juce::SmoothedValue<double> mixSmoother;
};
} // namespace Lanternmoth::Models
