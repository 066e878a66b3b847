/*
 * Holds the input at a lower rate and quantises the held value, then blends the result with the
 * input by a mix that ramps over 20 ms. The float hold phase and the held values persist across
 * blocks.
 */
#include "engine/tests/models/ResamplerModel.h"

#include <cmath>

namespace Lanternmoth::Models
{
void ResamplerModel::prepare (double rate)
{
    sampleRate = rate;
    mixSmoother.reset ((int) std::floor (rate * 0.02));
    reset();
}

void ResamplerModel::reset()
{
    holdPhase = 0.0f;
    heldSample[0] = heldSample[1] = 0.0;
    mixSmoother.setCurrentAndTargetValue (mix / 100.0);
}

void ResamplerModel::setTargetRate (float hz) { targetRate = juce::jlimit (4000.0f, 48000.0f, hz); }

void ResamplerModel::setBitDepth (float bits) { bitDepth = juce::jlimit (4.0f, 16.0f, bits); }

void ResamplerModel::setMix (float percent)
{
    mix = juce::jlimit (0.0f, 100.0f, percent);
    mixSmoother.setTargetValue (mix / 100.0);
}

void ResamplerModel::process (const juce::dsp::AudioBlock<double>& block)
{
    // With the mix at zero and no ramp running, the block passes untouched.
    if (mix < 0.001f && ! mixSmoother.isSmoothing())
        return;

    // Capped at 1, so a target at or above the rate captures every sample; 11025 Hz at 44.1 kHz
    // captures every fourth sample.
    const auto step = (float) std::min (1.0, targetRate / sampleRate);
    // Half the number of codes: 16 bits gives 32768 steps between 0 and 1.
    const float levels = std::pow (2.0f, bitDepth) * 0.5f;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        holdPhase += step;
        const bool capture = holdPhase >= 1.0f;
        if (capture)
            holdPhase -= 1.0f;

        const double m = mixSmoother.getNextValue();
        for (size_t j = 0; j < block.getNumChannels(); ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            double& x = block.getChannelPointer (j)[i];
            if (capture)
                heldSample[slot] = x;
            // std::round takes halves away from zero.
            const double q = juce::jlimit (-1.0, 1.0, std::round (heldSample[slot] * levels) / levels);
            x = (1.0 - m) * x + m * q;
        }
    }
}
} // namespace Lanternmoth::Models
