#pragma once

// Checks on rendered audio shared by the tests: finite samples, bit-for-bit
// equality and the largest difference between two renderings (float against
// float, or the float engine against a double-precision reference).
#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Lanternmoth::Testing
{
template <typename Sample>
bool allFinite (const juce::AudioBuffer<Sample>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Same shape and the same bits in every sample.
inline bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Largest |a - b| over the channels and samples both have, from sample
// `from` on.
template <typename A, typename B>
double maxDifference (const juce::AudioBuffer<A>& a, const juce::AudioBuffer<B>& b, int from = 0)
{
    double worst = 0.0;
    for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = from; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = juce::jmax (worst, std::abs ((double) a.getSample (c, i) - (double) b.getSample (c, i)));
    return worst;
}

// Largest |a - b| of one channel over the samples [from, to).
template <typename A, typename B>
double maxDifference (const juce::AudioBuffer<A>& a, const juce::AudioBuffer<B>& b, int channel, int from, int to)
{
    double worst = 0.0;
    for (int i = from; i < to; ++i)
        worst = juce::jmax (worst, std::abs ((double) a.getSample (channel, i) - (double) b.getSample (channel, i)));
    return worst;
}

// The same bits in every value, or a message naming each value that differs.
inline ::testing::AssertionResult bitIdentical (const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " values, expected " << expected.size();

    auto result = ::testing::AssertionSuccess();
    bool same = true;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp (&actual[i], &expected[i], sizeof (float)) != 0)
        {
            if (same)
                result = ::testing::AssertionFailure();
            same = false;
            result << "value " << i << ": " << juce::String (actual[i], 9) << " instead of "
                   << juce::String (expected[i], 9) << "; ";
        }
    return result;
}

// The same samples in double precision, for a reference model.
inline juce::AudioBuffer<double> toDouble (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<double> result (buffer.getNumChannels(), buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            result.setSample (c, i, buffer.getSample (c, i));
    return result;
}
} // namespace Lanternmoth::Testing
