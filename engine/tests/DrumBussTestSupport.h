#pragma once

// Signals and measurements shared by the drum-buss tests.
#include "tests/support/SignalChecks.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace Lanternmoth::Testing
{
struct Partial
{
    float hz, amplitude;
};

// A sum of sines, the same in every channel.
inline juce::AudioBuffer<float> makeTone (std::initializer_list<Partial> partials, double rate, int length,
                                          int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (const auto& p : partials)
            v += p.amplitude * std::sin (juce::MathConstants<double>::twoPi * p.hz * i / rate);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (float) v);
    }
    return buffer;
}

// Largest sample-to-sample change of one channel over [from, to).
inline float maxStep (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    float largest = 0.0f;
    for (int i = juce::jmax (1, from); i < juce::jmin (to, buffer.getNumSamples()); ++i)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return largest;
}

// The largest step a sum of sines can take between two samples.
inline float stepBound (std::initializer_list<Partial> partials, double rate)
{
    double bound = 0.0;
    for (const auto& p : partials)
        bound += p.amplitude * 2.0 * std::sin (juce::MathConstants<double>::pi * p.hz / rate);
    return (float) bound;
}

inline float peak (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    float largest = 0.0f;
    for (int i = from; i < to; ++i)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, i)));
    return largest;
}

// Runs fn on consecutive blocks of the buffer: fn (block, offset).
template <typename Fn>
void forEachBlock (juce::AudioBuffer<float>& buffer, int blockSize, Fn&& fn)
{
    juce::dsp::AudioBlock<float> whole (buffer);
    for (int offset = 0; offset < buffer.getNumSamples(); offset += blockSize)
        fn (whole.getSubBlock ((size_t) offset, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - offset)),
            offset);
}
} // namespace Lanternmoth::Testing
