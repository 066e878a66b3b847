/*
 * Checks that HalfBandOversampler reproduces juce::dsp::Oversampling set to one half-band
 * polyphase IIR stage with integer latency and the drive's filter settings. The latency must
 * match, and every sample must be bit-identical going up and coming down. Both are checked in mono
 * and stereo over 40 blocks of changing length, with a tanh nonlinearity applied at the doubled
 * rate in between.
 */
#include "engine/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <vector>

using Lanternmoth::HalfBandOversampler;

namespace
{
// The drive's settings: steeper and deeper going up than coming down.
constexpr float upTransition = 0.05f, upStopBand = -90.0f, downTransition = 0.06f, downStopBand = -75.0f;
} // namespace

TEST (HalfBandOversampler, GivesTheFrameworksSamplesAndLatencyUpAndDown)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        constexpr int maxBlock = 256;
        juce::dsp::Oversampling<float> reference ((size_t) channels);
        // Clearing the default stages and adding one gives a factor of two, matching the 2 × n
        // samples processUp writes.
        reference.clearOversamplingStages();
        reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, upTransition,
                                        upStopBand, downTransition, downStopBand);
        reference.setUsingIntegerLatency (true);
        reference.initProcessing (maxBlock);

        HalfBandOversampler ours;
        ours.prepare (channels, upTransition, upStopBand, downTransition, downStopBand);
        EXPECT_EQ (ours.getLatencyInSamples(), reference.getLatencyInSamples());

        juce::Random random (3);
        juce::AudioBuffer<float> input (channels, maxBlock), viaReference (channels, maxBlock),
            viaOurs (channels, maxBlock);
        juce::AudioBuffer<float> twice (channels, 2 * maxBlock);
        int upMismatches = 0, downMismatches = 0;
        for (int block = 0; block < 40; ++block)
        {
            // Block lengths run from 1 to 256: block 0 has 1 sample, block 1 has 38, and block 7
            // wraps round to 4.
            const int n = 1 + (block * 37) % maxBlock;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    input.setSample (
                        c, i, block % 7 == 3 ? 0.0f : random.nextFloat() * 2.0f - 1.0f); // some silence: tiny states

            // Wraps only the first n samples, so the reference sees the same length as ours.
            juce::dsp::AudioBlock<float> in (input.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            auto up = reference.processSamplesUp (in);
            ours.processUp (input.getArrayOfReadPointers(), twice.getArrayOfWritePointers(), channels, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 2 * n; ++i)
                    upMismatches += up.getSample (c, i) != twice.getSample (c, i) ? 1 : 0;

            // Something done at the doubled rate, then back down.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 2 * n; ++i)
                {
                    // tanh(2x) is written both into the reference's upsampled block, which
                    // processSamplesDown reads back, and into twice. Both down paths therefore
                    // filter the same samples.
                    const float y = std::tanh (2.0f * twice.getSample (c, i));
                    up.setSample (c, i, y);
                    twice.setSample (c, i, y);
                }
            juce::dsp::AudioBlock<float> out (viaReference.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            reference.processSamplesDown (out);
            ours.processDown (twice.getArrayOfReadPointers(), viaOurs.getArrayOfWritePointers(), channels, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    downMismatches += viaReference.getSample (c, i) != viaOurs.getSample (c, i) ? 1 : 0;
        }
        // Mismatches are counted over all 40 blocks, so a failure reports how many samples
        // differed.
        EXPECT_EQ (upMismatches, 0);
        EXPECT_EQ (downMismatches, 0);
    }
}
