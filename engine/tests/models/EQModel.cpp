/*
 * Builds each side of the master EQ as a biquad. A Cut side is a second-order high-pass (low side)
 * or low-pass (high side), made by a bilinear transform in single precision; a Shelf side is a -6
 * dB low or high shelf. The cutoff setters clamp, and all setters recompute coefficients only when
 * the value changes; the filter state is kept across such changes. prepare() sets the rate, clears
 * the state and builds both sides. process() runs each sample through the low side and then the
 * high side.
 */
#include "engine/tests/models/EQModel.h"

#include <cmath>

namespace Lanternmoth::Models
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<double>;

constexpr float inverseQ = 1.4144272f; // 1 / 0.707

// b0 b1 b2 over a0 = 1, a1 a2.
Coefficients::Ptr cutLowSide (float c, float fs)
{
    // Prewarped frequency term; corner() keeps c at or below 0.48 fs, so the tangent stays finite.
    const float K = std::tan (juce::MathConstants<float>::pi * c / fs);
    const float norm = 1.0f / (1.0f + inverseQ * K + K * K);
    return new Coefficients (norm, -2.0f * norm, norm, 1.0, 2.0f * norm * (K * K - 1.0f),
                             norm * (1.0f - inverseQ * K + K * K));
}

Coefficients::Ptr cutHighSide (float c, float fs)
{
    // Taking 1/tan swaps low and high frequencies, so the same prototype becomes a low-pass; a1
    // changes sign with it.
    const float K = 1.0f / std::tan (juce::MathConstants<float>::pi * c / fs);
    const float norm = 1.0f / (1.0f + inverseQ * K + K * K);
    return new Coefficients (norm, 2.0f * norm, norm, 1.0, 2.0f * norm * (1.0f - K * K),
                             norm * (1.0f - inverseQ * K + K * K));
}

// The published biquad shelves (A = sqrt(gain), w = 2 pi c / fs,
// beta = sin(w) sqrt(A) / Q), at Q 0.707 and a gain of 10^-0.3.
Coefficients::Ptr shelf (bool high, float c, double fs)
{
    // A = 10^-0.15, the square root of the -6 dB gain 10^-0.3.
    const double A = std::sqrt (std::pow (10.0, -0.3));
    const double w = 2.0 * juce::MathConstants<double>::pi * c / fs;
    const double cosw = std::cos (w);
    const double beta = std::sin (w) * std::sqrt (A) / 0.707;
    // The arguments are b0, b1, b2, a0, a1, a2; the coefficient object divides a0 out.
    if (! high)
        return new Coefficients (A * ((A + 1) - (A - 1) * cosw + beta), 2 * A * ((A - 1) - (A + 1) * cosw),
                                 A * ((A + 1) - (A - 1) * cosw - beta), (A + 1) + (A - 1) * cosw + beta,
                                 -2 * ((A - 1) + (A + 1) * cosw), (A + 1) + (A - 1) * cosw - beta);
    return new Coefficients (A * ((A + 1) + (A - 1) * cosw + beta), -2 * A * ((A - 1) + (A + 1) * cosw),
                             A * ((A + 1) + (A - 1) * cosw - beta), (A + 1) - (A - 1) * cosw + beta,
                             2 * ((A - 1) - (A + 1) * cosw), (A + 1) - (A - 1) * cosw - beta);
}
} // namespace

void EQModel::prepare (double rate)
{
    sampleRate = rate;
    reset();
    updateLowSide();
    updateHighSide();
}

void EQModel::reset()
{
    for (auto* f : { &lowFilter[0], &lowFilter[1], &highFilter[0], &highFilter[1] })
        f->reset();
}

float EQModel::corner (float cutoff) const
{
    // Cutoffs below 1 Hz become 1 Hz.
    if (cutoff < 1.0f)
        return 1.0f;
    // At 44.1 kHz the ceiling is 21168 Hz, so 20000 Hz passes; at 32 kHz a 20000 Hz corner becomes
    // 15360 Hz.
    return std::min (cutoff, std::max (1.0f, 0.48f * (float) sampleRate));
}

void EQModel::updateLowSide()
{
    const auto c = lowMode == 0 ? cutLowSide (corner (lowCutoff), (float) sampleRate)
                                : shelf (false, corner (lowCutoff), sampleRate);
    // Both channel slots share one coefficient object.
    lowFilter[0].coefficients = lowFilter[1].coefficients = c;
}

void EQModel::updateHighSide()
{
    const auto c = highMode == 0 ? cutHighSide (corner (highCutoff), (float) sampleRate)
                                 : shelf (true, corner (highCutoff), sampleRate);
    highFilter[0].coefficients = highFilter[1].coefficients = c;
}

void EQModel::setLowCutoff (float hz)
{
    hz = juce::jlimit (20.0f, 20000.0f, hz);
    if (hz != lowCutoff)
    {
        lowCutoff = hz;
        updateLowSide();
    }
}

void EQModel::setHighCutoff (float hz)
{
    hz = juce::jlimit (20.0f, 20000.0f, hz);
    if (hz != highCutoff)
    {
        highCutoff = hz;
        updateHighSide();
    }
}

void EQModel::setLowMode (int mode)
{
    if (mode != lowMode)
    {
        lowMode = mode;
        updateLowSide();
    }
}

void EQModel::setHighMode (int mode)
{
    if (mode != highMode)
    {
        highMode = mode;
        updateHighSide();
    }
}

void EQModel::process (const juce::dsp::AudioBlock<double>& block)
{
    // A Cut side at its edge (low at or below 21 Hz, high at or above 19500 Hz) is not run at all;
    // shelves always run.
    const bool skipLow = lowMode == 0 && lowCutoff <= 21.0f;
    const bool skipHigh = highMode == 0 && highCutoff >= 19500.0f;
    if (skipLow && skipHigh)
        return;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        for (size_t j = 0; j < block.getNumChannels(); ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            double& x = block.getChannelPointer (j)[i];
            if (! skipLow)
                x = lowFilter[slot].processSample (x);
            if (! skipHigh)
                x = highFilter[slot].processSample (x);
        }
}
} // namespace Lanternmoth::Models
