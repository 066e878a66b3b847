#include "engine/ResamplerModule.h"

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
// std::round without the library call: from 2^23 on every float is whole,
// and NaN passes.
inline float roundHalfAway (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x;
    const float whole = std::copysign ((float) (int) x, x); // toward zero
    const float rest = x - whole;        // exact
    return rest >= 0.5f ? whole + 1.0f : (rest <= -0.5f ? whole - 1.0f : whole);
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
    const float levels = std::pow (2.0f, bitDepth) * 0.5f;

    // The quantised held samples change only when a new sample is held.
    const auto quantise = [levels] (float held)
    {
        // Halves round away from zero.
        return juce::jlimit (-1.0f, 1.0f, roundHalfAway (held * levels) / levels);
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
