/*
 * Checks that WholeSampleDelay, run in place on whole blocks, gives exactly the same samples as
 * the framework's linearly interpolated DelayLine fed one sample at a time, across changing
 * delays, varied block lengths and a reset partway through.
 */
#include "engine/WholeSampleDelay.h"

#include <gtest/gtest.h>

using Lanternmoth::WholeSampleDelay;

TEST (WholeSampleDelay, GivesTheFrameworksDelayLineSamplesAcrossDelayChangesAndResets)
{
    constexpr int maximumDelay = 37;
    constexpr int channels = 2;
    const juce::dsp::ProcessSpec spec { 48000.0, 256, channels };

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
    reference.setMaximumDelayInSamples (maximumDelay);
    reference.prepare (spec);
    WholeSampleDelay ours;
    ours.setMaximumDelayInSamples (maximumDelay);
    ours.prepare (spec);
    EXPECT_EQ (ours.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

    juce::Random random (11);
    juce::AudioBuffer<float> input (channels, 256), viaOurs (channels, 256);
    int mismatches = 0;
    for (int block = 0; block < 60; ++block)
    {
        // The delay jumps between blocks, as the dry path's does when sections switch.
        const int delay = (block * 13) % (maximumDelay + 1);
        reference.setDelay ((float) delay);
        ours.setDelay ((float) delay);
        if (block == 40)
        {
            reference.reset();
            ours.reset();
        }

        // Lengths run from 1 to 256, so the sub-block is never empty and never outgrows the
        // buffer; block 9 gives 1 + 261 mod 256 = 6.
        const int n = 1 + (block * 29) % 256;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                input.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        for (int c = 0; c < channels; ++c)
            viaOurs.copyFrom (c, 0, input, c, 0, n);
        ours.process (juce::dsp::AudioBlock<float> (viaOurs).getSubBlock (0, (size_t) n));

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                reference.pushSample (c, input.getSample (c, i));
                // Exact float equality: at whole-sample delays the linear interpolation adds
                // nothing, so any difference counts.
                mismatches += reference.popSample (c) != viaOurs.getSample (c, i) ? 1 : 0;
            }
    }
    EXPECT_EQ (mismatches, 0);
}
