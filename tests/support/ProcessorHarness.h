/*
 * Wraps a LanternmothAudioProcessor for tests. set and get work in plain parameter units, and
 * prepare gives input and output the same layout before preparing. process feeds a buffer through
 * processBlock in place, block by block. noise, impulse and peakIndex make and measure test
 * signals without needing an instance.
 */
#pragma once

#include "engine/LanternmothAudioProcessor.h"
#include "tests/support/SignalChecks.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Lanternmoth::Testing
{
// A processor in a temporary HOME, with helpers to set plain parameter
// values and run signals through it as a host would.
class ProcessorHarness
{
public:
    // Declared before the processor, so the temporary HOME exists while the processor is built and
    // is removed only after it is destroyed.
    TempHome home;
    LanternmothAudioProcessor processor;

    void set (const char* id, float plainValue)
    {
        auto* param = processor.parameters.getParameter (id);
        // On an unknown id the assertion fails the test and returns from set.
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    float get (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    void prepare (double sampleRate, int blockSize, int channels = 2)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // A rejected layout is reported, but preparation goes on.
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Runs the signal through in blocks of the given size, in place.
    void process (juce::AudioBuffer<float>& signal, int blockSize)
    {
        juce::MidiBuffer midi;
        const int channels = signal.getNumChannels();
        float* pointers[32] = {};
        for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
        {
            const int n = juce::jmin (blockSize, signal.getNumSamples() - offset);
            for (int c = 0; c < channels; ++c)
                pointers[c] = signal.getWritePointer (c, offset);
            // The view points into the signal's own memory, so the processor writes its result in
            // place with no copy; the pointer table holds 32 channels.
            juce::AudioBuffer<float> view (pointers, channels, n);
            processor.processBlock (view, midi);
        }
    }

    static juce::AudioBuffer<float> noise (int channels, int samples, float level = 0.5f, juce::int64 seed = 42)
    {
        // Seeded, so the same seed gives the same samples on every run; each sample lies in
        // [-level, level).
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * level);
        return buffer;
    }

    static juce::AudioBuffer<float> impulse (int channels, int samples, float level = 0.5f)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, 0, level);
        return buffer;
    }

    static int peakIndex (const juce::AudioBuffer<float>& buffer, int channel = 0)
    {
        int best = -1;
        // Samples at or below 1e-6 are ignored, and ties keep the first index; a silent channel
        // gives -1.
        float bestValue = 1.0e-6f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > bestValue)
            {
                bestValue = std::abs (buffer.getSample (channel, i));
                best = i;
            }
        return best;
    }
};
} // namespace Lanternmoth::Testing
