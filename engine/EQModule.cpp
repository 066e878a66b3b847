#include "engine/EQModule.h"

#include <array>
#include <cmath>

namespace Lanternmoth
{
namespace
{
constexpr float inverseQ = 1.4144272f; // 1 / 0.707
constexpr float shelfQ = 0.707f;
constexpr float shelfGain = 0.50118723f; // 10^(-0.3): -6.02 dB
constexpr float cornerLimitRatio = 0.48f;
constexpr float lowSkipBelow = 21.0f;
constexpr float highSkipAbove = 19500.0f;

float sanitiseCutoff (float hz, float fallback) noexcept
{
    // A host can send NaN; it reads as the side's default corner.
    return std::isfinite (hz) ? juce::jlimit (EQModule::minCutoff, EQModule::maxCutoff, hz) : fallback;
}

int sanitiseMode (int mode) noexcept { return mode == EQModule::shelf ? EQModule::shelf : EQModule::cut; }

// Writes b0 b1 b2 a1 a2 (over a0) into the existing set: no allocation, and
// both channels' filters see the new values at once.
void writeInPlace (juce::dsp::IIR::Coefficients<float>* set, const std::array<float, 6>& c) noexcept
{
    if (set == nullptr || set->coefficients.size() < 5)
        return;

    auto* raw = set->getRawCoefficients();
    const float a0 = c[3];
    if (std::abs (a0) < 1.0e-12f)
    {
        for (int i = 0; i < 5; ++i)
            raw[i] = 0.0f;
        return;
    }

    const float inv = 1.0f / a0;
    raw[0] = c[0] * inv;
    raw[1] = c[1] * inv;
    raw[2] = c[2] * inv;
    raw[3] = c[4] * inv;
    raw[4] = c[5] * inv;
}

std::array<float, 6> butterworthHighPass (float corner, float fs) noexcept
{
    const float K = std::tan (juce::MathConstants<float>::pi * corner / fs);
    const float norm = 1.0f / (1.0f + inverseQ * K + K * K);
    return { norm, -2.0f * norm, norm, 1.0f, 2.0f * norm * (K * K - 1.0f), norm * (1.0f - inverseQ * K + K * K) };
}

std::array<float, 6> butterworthLowPass (float corner, float fs) noexcept
{
    const float K = 1.0f / std::tan (juce::MathConstants<float>::pi * corner / fs);
    const float norm = 1.0f / (1.0f + inverseQ * K + K * K);
    return { norm, 2.0f * norm, norm, 1.0f, 2.0f * norm * (1.0f - K * K), norm * (1.0f - inverseQ * K + K * K) };
}
} // namespace

EQModule::EQModule() = default;

void EQModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // The only allocation: both sets start as Cut and are rewritten in place from here on.
    const auto fs = (float) sampleRate;
    const auto lowCut = butterworthHighPass (cornerFor (lowCutoff), fs);
    const auto highCut = butterworthLowPass (cornerFor (highCutoff), fs);
    lowCoefficients = new Coefficients (lowCut[0], lowCut[1], lowCut[2], lowCut[3], lowCut[4], lowCut[5]);
    highCoefficients = new Coefficients (highCut[0], highCut[1], highCut[2], highCut[3], highCut[4], highCut[5]);

    reset();
    updateLowSide();
    updateHighSide();
}

void EQModule::reset()
{
    lowFilter.reset();
    highFilter.reset();
}

float EQModule::cornerFor (float cutoff) const noexcept
{
    if (cutoff < 1.0f)
        return 1.0f;
    return juce::jmin (cutoff, juce::jmax (1.0f, cornerLimitRatio * (float) sampleRate));
}

void EQModule::updateLowSide() noexcept
{
    const float c = cornerFor (lowCutoff);
    const auto fs = (float) sampleRate;
    if (lowMode == cut)
        writeInPlace (lowCoefficients.get(), butterworthHighPass (c, fs));
    else
        writeInPlace (lowCoefficients.get(),
                      juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, c, shelfQ, shelfGain));
}

void EQModule::updateHighSide() noexcept
{
    const float c = cornerFor (highCutoff);
    const auto fs = (float) sampleRate;
    if (highMode == cut)
        writeInPlace (highCoefficients.get(), butterworthLowPass (c, fs));
    else
        writeInPlace (highCoefficients.get(),
                      juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, c, shelfQ, shelfGain));
}

void EQModule::setLowCutoff (float hz)
{
    const float x = sanitiseCutoff (hz, minCutoff);
    if (x != lowCutoff)
    {
        lowCutoff = x;
        updateLowSide();
    }
}

void EQModule::setHighCutoff (float hz)
{
    const float x = sanitiseCutoff (hz, maxCutoff);
    if (x != highCutoff)
    {
        highCutoff = x;
        updateHighSide();
    }
}

void EQModule::setLowMode (int mode)
{
    mode = sanitiseMode (mode);
    if (mode != lowMode)
    {
        lowMode = mode;
        updateLowSide();
    }
}

void EQModule::setHighMode (int mode)
{
    mode = sanitiseMode (mode);
    if (mode != highMode)
    {
        highMode = mode;
        updateHighSide();
    }
}

void EQModule::process (const juce::dsp::AudioBlock<float>& block)
{
    const auto nch = block.getNumChannels();
    const auto n = block.getNumSamples();
    if (nch < 1 || n < 1 || lowCoefficients == nullptr || highCoefficients == nullptr)
        return;

    const bool skipLow = lowMode == cut && lowCutoff <= lowSkipBelow;
    const bool skipHigh = highMode == cut && highCutoff >= highSkipAbove;
    if (skipLow && skipHigh)
        return;

    lowFilter.setCoefficients (lowCoefficients->getRawCoefficients());
    highFilter.setCoefficients (highCoefficients->getRawCoefficients());

    if (nch == 2)
    {
        // Both channels side by side.
        using Float4 = DrumBussMath::Float4;
        float* left = block.getChannelPointer (0);
        float* right = block.getChannelPointer (1);
        for (size_t i = 0; i < n; ++i)
        {
            Float4 y { left[i], right[i], 0.0f, 0.0f };
            if (! skipLow)
                y = lowFilter.step (y);
            if (! skipHigh)
                y = highFilter.step (y);
            left[i] = y[0];
            right[i] = y[1];
        }
        return;
    }

    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < nch; ++j)
        {
            const int slot = j == 0 ? 0 : 1;
            float& x = block.getChannelPointer (j)[i];
            float y = x;
            if (! skipLow)
                y = lowFilter.stepLane (slot, y);
            if (! skipHigh)
                y = highFilter.stepLane (slot, y);
            x = y;
        }
    }
}
} // namespace Lanternmoth
