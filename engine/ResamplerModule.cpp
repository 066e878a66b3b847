#include "engine/ResamplerModule.h"

#include "engine/VectorMath.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
constexpr double smoothingSeconds = 0.02;
constexpr float silentMix = 0.001f;

// A host can send NaN: it reads as the setting's default.
float sanitise (float x, float lo, float hi, float fallback) noexcept
{
    return std::isfinite (x) ? juce::jlimit (lo, hi, x) : fallback;
}
// jlimit (-1, 1, std::round (x) / levels) in the lanes of a vector, with
// selects: whether a sample rounds up is noise, which branches would keep
// mispredicting. From 2^23 on every float is whole; NaN passes.
inline VectorMath::Float4 quantise4 (VectorMath::Float4 x, float levels) noexcept
{
    using namespace VectorMath;
    const Float4 signMask = splat4 (-0.0f);
    const Float4 magnitude = (Float4) ((Int4) x & ~(Int4) signMask);
    const Float4 small = magnitude < 8388608.0f ? x : Float4 {};
    // Toward zero, with the sign of x (also for a zero, as std::round gives).
    const Float4 truncated = __builtin_convertvector(__builtin_convertvector(small, Int4), Float4);
    const Float4 whole = (Float4) (((Int4) truncated & ~(Int4) signMask) | ((Int4) x & (Int4) signMask));
    const Float4 rest = x - whole; // exact
    const Float4 rounded = rest >= 0.5f ? whole + 1.0f : (rest <= -0.5f ? whole - 1.0f : whole);
    const Float4 q = (magnitude < 8388608.0f ? rounded : x) / levels;
    const Float4 one = splat4 (1.0f), minusOne = splat4 (-1.0f);
    return q < minusOne ? minusOne : (one < q ? one : q);
}
} // namespace

ResamplerModule::ResamplerModule() = default;

void ResamplerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    mixSmoother.reset ((int) std::floor (sampleRate * smoothingSeconds));
    reset();
}

void ResamplerModule::reset()
{
    holdPhase = 0.0f;
    heldSample[0] = heldSample[1] = 0.0f;
    mixSmoother.setCurrentAndTargetValue (mix / 100.0f);
}

void ResamplerModule::setTargetRate (float hz) { targetRate = sanitise (hz, 4000.0f, 48000.0f, 48000.0f); }

void ResamplerModule::setBitDepth (float bits) { bitDepth = sanitise (bits, 4.0f, 16.0f, 16.0f); }

void ResamplerModule::setMix (float percent)
{
    mix = sanitise (percent, 0.0f, 100.0f, 0.0f);
    mixSmoother.setTargetValue (mix / 100.0f);
}

void ResamplerModule::process (const juce::dsp::AudioBlock<float>& block)
{
    const size_t nch = block.getNumChannels();
    const size_t n = block.getNumSamples();
    if (nch < 1 || n < 1)
        return;
    if (mix < silentMix && ! mixSmoother.isSmoothing())
        return;

    const auto step = (float) juce::jmin (1.0, (double) targetRate / sampleRate);
    const float levels = quantiserLevels (bitDepth, [] (float bits) { return std::pow (2.0f, bits) * 0.5f; });

    // The quantised held samples change only when a new sample is held.
    const auto quantise = [levels] (float held)
    {
        // Halves round away from zero.
        return quantise4 (VectorMath::splat4 (held * levels), levels)[0];
    };
    float quantised[2] = { quantise (heldSample[0]), quantise (heldSample[1]) };

    for (size_t i = 0; i < n; ++i)
    {
        holdPhase += step;
        const bool capture = holdPhase >= 1.0f;
        if (capture)
            holdPhase -= 1.0f;

        const float m = mixSmoother.getNextValue();
        for (size_t j = 0; j < nch; ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            float& x = block.getChannelPointer (j)[i];
            if (capture)
            {
                heldSample[slot] = x;
                quantised[slot] = quantise (x);
            }
            x = (1.0f - m) * x + m * quantised[slot];
        }
    }
}
} // namespace Lanternmoth
