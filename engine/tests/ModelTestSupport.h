#pragma once

// Signals and block schedules shared by the comparisons of the engine's
// modules with their reference models (engine/tests/models).
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Lanternmoth::Testing
{
// A drum-like stereo loop, the same in seconds at every rate: a kick of
// falling pitch every quarter second, a snare (noise and a tone) between,
// hats of different noise per channel, and a quiet bed of two tones. With
// noise 0 only the tones are left, whose slopes stay small.
inline juce::AudioBuffer<float> drumLoop (double rate, int length, int channels, int seed = 1, double noise = 1.0)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
    {
        juce::Random hats (seed * 31 + c);
        double kickPhase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double beat = std::fmod (t, 0.25), half = std::fmod (t + 0.125, 0.25),
                         sixteenth = std::fmod (t, 0.0625);
            kickPhase += 2.0 * pi * (45.0 + 60.0 * std::exp (-beat / 0.03)) / rate;
            double v = 0.7 * std::exp (-beat / 0.15) * std::sin (kickPhase);
            v += std::exp (-half / 0.08)
                 * (0.35 * noise * (random.nextDouble() * 2.0 - 1.0) + 0.2 * std::sin (2.0 * pi * 190.0 * t));
            v += 0.12 * noise * std::exp (-sixteenth / 0.01) * (hats.nextDouble() * 2.0 - 1.0);
            v += 0.05 * std::sin (2.0 * pi * 330.0 * t) + 0.03 * std::sin (2.0 * pi * 2750.0 * t + c);
            buffer.setSample (c, i, (float) v);
        }
    }
    return buffer;
}

// How far a rendering strays from its reference: the largest difference, and
// the largest change of the difference from one sample to the next (a slow
// drift, such as a low corner's single-precision states make, hardly moves
// the second; a different curve or constant moves both).
struct Agreement
{
    double largest = 0.0, largestStep = 0.0;
};

template <typename A, typename B>
Agreement agreementOf (const juce::AudioBuffer<A>& a, const juce::AudioBuffer<B>& b)
{
    Agreement result;
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
    {
        double previous = 0.0;
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        {
            double difference = (double) a.getSample (c, i) - (double) b.getSample (c, i);
            if (! std::isfinite (difference))
                difference = std::numeric_limits<double>::infinity();
            result.largest = std::max (result.largest, std::abs (difference));
            result.largestStep = std::max (result.largestStep, std::abs (difference - previous));
            previous = difference;
        }
    }
    return result;
}

// Bounds on an Agreement; a step bound of 0 takes the largest bound.
struct Tolerance
{
    Tolerance (double largestDifference = 0.0, double largestStep = 0.0)
        : largest (largestDifference)
        , step (largestStep)
    {
    }
    double largest, step;
};

template <typename A, typename B>
void expectAgreement (const juce::AudioBuffer<A>& engine, const juce::AudioBuffer<B>& reference, Tolerance tolerance)
{
    const auto agreement = agreementOf (engine, reference);
    EXPECT_LE (agreement.largest, tolerance.largest);
    EXPECT_LE (agreement.largestStep, tolerance.step > 0.0 ? tolerance.step : tolerance.largest);
}

// Block sizes a host might send, odd ones among them, cycled.
inline const std::vector<int> oddBlockSizes { 37, 128, 1, 255, 64, 500, 3, 512, 77 };

// Calls fn (offset, n) for consecutive blocks covering length samples, with
// the sizes cycled; a block also ends where a change is due, so that every
// change lands on a block boundary.
template <typename Fn>
void forEachScheduledBlock (int length, const std::vector<int>& changesAt, const std::vector<int>& sizes, Fn&& fn)
{
    size_t k = 0;
    for (int offset = 0; offset < length; ++k)
    {
        int n = std::min (sizes[k % sizes.size()], length - offset);
        for (int at : changesAt)
            if (at > offset && at < offset + n)
                n = at - offset;
        fn (offset, n);
        offset += n;
    }
}

// Where a schedule of (offset, settings) pairs changes the settings.
template <typename Settings>
std::vector<int> changeOffsets (const std::vector<std::pair<int, Settings>>& schedule)
{
    std::vector<int> offsets;
    for (const auto& change : schedule)
        offsets.push_back (change.first);
    return offsets;
}

// Runs a module and its model over their own copies of one signal in the odd
// block sizes, handing both each scheduled setting at its offset through
// apply (moduleOrModel, settings).
template <typename Module, typename Model, typename Settings, typename Apply>
void processScheduled (Module& module, Model& model, const std::vector<std::pair<int, Settings>>& schedule,
                       juce::AudioBuffer<float>& engine, juce::AudioBuffer<double>& reference, Apply&& apply)
{
    juce::dsp::AudioBlock<float> engineBlock (engine);
    juce::dsp::AudioBlock<double> referenceBlock (reference);
    forEachScheduledBlock (engine.getNumSamples(), changeOffsets (schedule), oddBlockSizes,
                           [&] (int offset, int n)
                           {
                               for (const auto& [at, settings] : schedule)
                                   if (at == offset)
                                   {
                                       apply (module, settings);
                                       apply (model, settings);
                                   }
                               const auto o = (size_t) offset, size = (size_t) n;
                               module.process (engineBlock.getSubBlock (o, size));
                               model.process (referenceBlock.getSubBlock (o, size));
                           });
}
} // namespace Lanternmoth::Testing
