/*
 * Two-sided EQ: a low side (Butterworth high-pass when cut, low shelf otherwise) and a high side
 * (Butterworth low-pass or high shelf), each one biquad per side. Each side's coefficients live in
 * one Coefficients set that prepare allocates. Setters sanitise their input and rewrite a set in
 * place only on change, and process copies the raw values into the lane filters at the start of
 * each block. A cut side at the edge of its range is skipped. Stereo with both sides active runs
 * them in one four-lane filter, the high side a sample behind. Before prepare the sets are null
 * and process returns.
 */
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
// Caps the corner below Nyquist, so tan stays finite: 0.48 × 44.1 kHz is 21168 Hz.
constexpr float cornerLimitRatio = 0.48f;
// A cut side at or beyond these corners is treated as off and not run.
constexpr float lowSkipBelow = 21.0f;
constexpr float highSkipAbove = 19500.0f;

float sanitiseCutoff (float hz, float fallback) noexcept
{
    // A host can send NaN; it reads as the side's default corner.
    return std::isfinite (hz) ? juce::jlimit (EQModule::minCutoff, EQModule::maxCutoff, hz) : fallback;
}

// Anything other than shelf becomes cut.
int sanitiseMode (int mode) noexcept { return mode == EQModule::shelf ? EQModule::shelf : EQModule::cut; }

// Writes b0 b1 b2 a1 a2 (over a0) into the existing set: no allocation, and
// both channels' filters see the new values at once.
void writeInPlace (juce::dsp::IIR::Coefficients<float>* set, const std::array<float, 6>& c) noexcept
{
    // A set with fewer than five values is left as it is.
    if (set == nullptr || set->coefficients.size() < 5)
        return;

    auto* raw = set->getRawCoefficients();
    const float a0 = c[3];
    // A near-zero a0 gives all-zero coefficients instead of a division by it.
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
    // c holds b0 b1 b2 a0 a1 a2, so a1 and a2 come from indices 4 and 5.
    raw[3] = c[4] * inv;
    raw[4] = c[5] * inv;
}

std::array<float, 6> butterworthHighPass (float corner, float fs) noexcept
{
    // Bilinear form with K = tan(pi fc / fs); e.g. fc = fs / 4 gives K = 1 and norm = 1 / (2 +
    // 1.414), about 0.293.
    const float K = std::tan (juce::MathConstants<float>::pi * corner / fs);
    const float norm = 1.0f / (1.0f + inverseQ * K + K * K);
    return { norm, -2.0f * norm, norm, 1.0f, 2.0f * norm * (K * K - 1.0f), norm * (1.0f - inverseQ * K + K * K) };
}

std::array<float, 6> butterworthLowPass (float corner, float fs) noexcept
{
    // The low-pass uses the reciprocal of K, so the same norm expression fits.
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
    // Built as cut; the updates below rewrite them for the current modes.
    lowCoefficients = new Coefficients (lowCut[0], lowCut[1], lowCut[2], lowCut[3], lowCut[4], lowCut[5]);
    highCoefficients = new Coefficients (highCut[0], highCut[1], highCut[2], highCut[3], highCut[4], highCut[5]);

    // State is cleared before the new coefficients apply.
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
    // Below 1 Hz the corner is held at 1 Hz.
    if (cutoff < 1.0f)
        return 1.0f;
    // E.g. 20 kHz at 32 kHz is cut to 0.48 × 32000 = 15360 Hz.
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
    // NaN reads as minCutoff for this side; the high side falls back to maxCutoff.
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

    // Only cut mode is skipped; a shelf always runs.
    const bool skipLow = lowMode == cut && lowCutoff <= lowSkipBelow;
    const bool skipHigh = highMode == cut && highCutoff >= highSkipAbove;
    if (skipLow && skipHigh)
        return;

    // Copied every block, so in-place rewrites reach the filters.
    lowFilter.setCoefficients (lowCoefficients->getRawCoefficients());
    highFilter.setCoefficients (highCoefficients->getRawCoefficients());

    if (nch == 2 && ! skipLow && ! skipHigh)
    {
        processBothSides (block.getChannelPointer (0), block.getChannelPointer (1), n);
        return;
    }

    if (nch == 2)
    {
        // Both channels side by side.
        using Float4 = VectorMath::Float4;
        // With one side skipped, the other runs alone on lanes 0-1.
        auto& filter = skipLow ? highFilter : lowFilter;
        float* left = block.getChannelPointer (0);
        float* right = block.getChannelPointer (1);
        for (size_t i = 0; i < n; ++i)
        {
            const Float4 y = filter.step (Float4 { left[i], right[i], 0.0f, 0.0f });
            left[i] = y[0];
            right[i] = y[1];
        }
        return;
    }

    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < nch; ++j)
        {
            // Channel 0 takes lane 0; every other channel shares lane 1's state.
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
// Both sides on both channels in the lanes of one filter: lanes 0-1 the low
// side on sample t, lanes 2-3 the high side on sample t - 1, so that the two
// sides' recurrences overlap.
void EQModule::processBothSides (float* left, float* right, size_t n) noexcept
{
    using Float4 = VectorMath::Float4;
    using Int4 = VectorMath::Int4;
    // Lanes 0-1 from the low filter, 2-3 from the high filter's lanes 0-1.
    const auto pair = [] (Float4 low, Float4 high) { return Float4 { low[0], low[1], high[0], high[1] }; };

    VectorMath::Biquad4 both;
    both.b0 = pair (lowFilter.b0, highFilter.b0);
    both.b1 = pair (lowFilter.b1, highFilter.b1);
    both.b2 = pair (lowFilter.b2, highFilter.b2);
    both.a1 = pair (lowFilter.a1, highFilter.a1);
    both.a2 = pair (lowFilter.a2, highFilter.a2);
    both.lv1 = pair (lowFilter.lv1, highFilter.lv1);
    both.lv2 = pair (lowFilter.lv2, highFilter.lv2);

    // The first and last steps run one side only; the other keeps its state.
    const auto stepOnly = [&both] (Int4 lanes, Float4 x)
    {
        // Lanes outside the mask get back their state from before the step.
        const Float4 lv1 = both.lv1, lv2 = both.lv2;
        const Float4 y = both.step (x);
        both.lv1 = lanes ? both.lv1 : lv1;
        both.lv2 = lanes ? both.lv2 : lv2;
        return y;
    };

    // Sample 0 passes the low side only; the high lanes' state stays untouched.
    Float4 low = stepOnly (Int4 { -1, -1, 0, 0 }, Float4 { left[0], right[0], 0.0f, 0.0f });
    for (size_t t = 1; t < n; ++t)
    {
        // The previous step's low output enters the high lanes, so this step writes sample t - 1's
        // final output.
        const Float4 y = both.step (Float4 { left[t], right[t], low[0], low[1] });
        left[t - 1] = y[2];
        right[t - 1] = y[3];
        low = y;
    }
    // Flushes the high side on the last low output; the low lanes get zeros and keep their state.
    // With n = 1 the loop is skipped and this writes sample 0.
    const Float4 y = stepOnly (Int4 { 0, 0, -1, -1 }, Float4 { 0.0f, 0.0f, low[0], low[1] });
    left[n - 1] = y[2];
    right[n - 1] = y[3];

    // Only lanes 0-1 of each filter take state back; lanes 2-3 keep theirs.
    lowFilter.lv1 = Float4 { both.lv1[0], both.lv1[1], lowFilter.lv1[2], lowFilter.lv1[3] };
    lowFilter.lv2 = Float4 { both.lv2[0], both.lv2[1], lowFilter.lv2[2], lowFilter.lv2[3] };
    highFilter.lv1 = Float4 { both.lv1[2], both.lv1[3], highFilter.lv1[2], highFilter.lv1[3] };
    highFilter.lv2 = Float4 { both.lv2[2], both.lv2[3], highFilter.lv2[2], highFilter.lv2[3] };
}
} // namespace Lanternmoth
