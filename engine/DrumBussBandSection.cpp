#include "engine/DrumBussBandSection.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
constexpr float lowCrossoverHz = 150.0f;
constexpr float highCrossoverHz = 6000.0f;
// Crossovers stay below Nyquist even at very low host rates.
constexpr float maxCrossoverFraction = 0.45f;
constexpr float transientHighPassHz = 100.0f;
constexpr float transientHighPassQ = 0.707f;
constexpr float emphasisOmega = 34557.52f; // 2 pi x 5500 Hz
constexpr float dampMaxFraction = 0.48f;
constexpr float dampActiveBelowHz = 19000.0f;
constexpr double smoothingSeconds = 0.02;

constexpr float crunchDriveRange = 12.6f;
constexpr float boomOutputGain = 6.0f;
constexpr float boomSoloFloor = 0.001f;
constexpr float onsetGainMaxDb = 12.0f;
constexpr float decayGainMaxDb = 6.0f;
constexpr double crunchKaiserBeta = 7.857;

// Mid-band emphasis before the crunch, undone after it.
const float crunchEmphasis = std::pow (10.0f, 0.52f);

// Zeroth-order modified Bessel function of the first kind, by its power series.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    const double halfX = 0.5 * x;
    for (int k = 1; k < 200; ++k)
    {
        const double factor = halfX / (double) k;
        term *= factor * factor;
        sum += term;
        if (term < sum * 1.0e-17)
            break;
    }
    return sum;
}

// Odd ninth-order sine for |z| <= pi/2.
inline float crunchSine (float z) noexcept
{
    const float z2 = z * z;
    return z * (1.0f + z2 * (-0.16666648f + z2 * (0.008332899f + z2 * (-0.00019800862f + z2 * 2.5904228e-6f))));
}

// Dot product in four partial sums; n is a multiple of four.
inline float dot4 (const float* a, const float* b, int n) noexcept
{
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    for (int k = 0; k < n; k += 4)
    {
        s0 += a[k] * b[k];
        s1 += a[k + 1] * b[k + 1];
        s2 += a[k + 2] * b[k + 2];
        s3 += a[k + 3] * b[k + 3];
    }
    return (s0 + s1) + (s2 + s3);
}

inline float onePole (float coef, float input, float state) noexcept
{
    return (1.0f - coef) * input + coef * state;
}

void prepareCrossover (juce::dsp::LinkwitzRileyFilter<float>& filter, double sampleRate, int maximumBlockSize,
                       juce::dsp::LinkwitzRileyFilterType type, float cutoffHz)
{
    filter.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, 1 });
    filter.setType (type);
    filter.setCutoffFrequency (juce::jmin (cutoffHz, maxCrossoverFraction * (float) sampleRate));
}
} // namespace

DrumBussBandSection::DrumBussBandSection()
    : dampCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f))
{
    for (size_t c = 0; c < 2; ++c)
    {
        dampMid[c].coefficients = dampCoefficients;
        dampHigh[c].coefficients = dampCoefficients;
    }
    updateBoomCoefficients();
}

void DrumBussBandSection::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (float) newSampleRate;
    emphasisCoef = std::exp (-emphasisOmega / sampleRate);

    using Type = juce::dsp::LinkwitzRileyFilterType;
    for (size_t c = 0; c < 2; ++c)
    {
        prepareCrossover (lowSplit[c], newSampleRate, maximumBlockSize, Type::lowpass, lowCrossoverHz);
        prepareCrossover (upperSplit[c], newSampleRate, maximumBlockSize, Type::highpass, lowCrossoverHz);
        prepareCrossover (midSplit[c], newSampleRate, maximumBlockSize, Type::lowpass, highCrossoverHz);
        prepareCrossover (highSplit[c], newSampleRate, maximumBlockSize, Type::highpass, highCrossoverHz);
        prepareCrossover (compLow[c], newSampleRate, maximumBlockSize, Type::lowpass, lowCrossoverHz);
        prepareCrossover (compHigh[c], newSampleRate, maximumBlockSize, Type::highpass, lowCrossoverHz);
        prepareCrossover (compAllPass[c], newSampleRate, maximumBlockSize, Type::allpass, highCrossoverHz);
        prepareCrossover (crunchHighPass[c], newSampleRate, maximumBlockSize, Type::highpass, lowCrossoverHz);
        prepareCrossover (crunchLowPass[c], newSampleRate, maximumBlockSize, Type::lowpass, highCrossoverHz);
    }

    updateDampCoefficients();
    transientFilter.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (newSampleRate, transientHighPassHz,
                                                                                     transientHighPassQ);
    coefAttack3ms = std::exp (-1.0f / (sampleRate * 0.003f));
    coefRelease10ms = std::exp (-1.0f / (sampleRate * 0.01f));
    coefRelease40ms = std::exp (-1.0f / (sampleRate * 0.04f));
    designCrunchKernel();
    updateBoomCoefficients();

    const auto steps = (int) std::floor (newSampleRate * smoothingSeconds);
    for (auto* smoother : { &boomAmountSmoother, &onsetGainSmoother, &decayGainSmoother })
        smoother->reset (steps);
    boomAmountSmoother.setCurrentAndTargetValue (boomAmount / 100.0f);
    onsetGainSmoother.setCurrentAndTargetValue (1.0f);
    decayGainSmoother.setCurrentAndTargetValue (1.0f);

    reset();
}

void DrumBussBandSection::reset() noexcept
{
    for (auto* set : { &lowSplit, &upperSplit, &midSplit, &highSplit, &compLow, &compHigh, &compAllPass,
                       &crunchHighPass, &crunchLowPass })
        for (auto& filter : *set)
            filter.reset();

    // Sizes each filter's state for its coefficients here, so that process
    // never has to.
    for (size_t c = 0; c < 2; ++c)
    {
        dampMid[c].reset();
        dampHigh[c].reset();
    }
    transientFilter.reset();

    clearCrunchRings();
    for (auto& ring : lookaheadRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    lookaheadPos = {};
    crunchFadeState = 0;
    crunchFadeCounter = 0;
    bandSectionActive = false;
    dryCompensationActive = false;
    sectionRequested = false;
    sectionFadeCounter = 0;
    blockStartFadeCounter = 0;
    soloFadeCounter = 0;

    envFast = envSlow = 0.0f;
    boomState = {};
    emphasisState = {};
    deemphasisState = {};
}

void DrumBussBandSection::setCrunch (float amount) noexcept { crunch = juce::jlimit (0.0f, 100.0f, amount); }

void DrumBussBandSection::setDamp (float hz) noexcept
{
    const float x = juce::jlimit (2000.0f, 20000.0f, hz);
    if (x != dampHz)
    {
        dampHz = x;
        updateDampCoefficients();
    }
}

void DrumBussBandSection::setBoomAmount (float amount) noexcept { boomAmount = juce::jlimit (0.0f, 100.0f, amount); }

void DrumBussBandSection::setBoomFreq (float hz) noexcept
{
    boomFreq = juce::jlimit (30.0f, 150.0f, hz);
    updateBoomCoefficients();
}

void DrumBussBandSection::setBoomDecay (float amount) noexcept
{
    boomDecay = juce::jlimit (0.0f, 100.0f, amount);
    updateBoomCoefficients();
}

void DrumBussBandSection::setBoomSolo (bool solo) noexcept { boomSolo = solo; }

void DrumBussBandSection::setTransients (float amount) noexcept { transients = juce::jlimit (-100.0f, 100.0f, amount); }

void DrumBussBandSection::updateDampCoefficients() noexcept
{
    const float f = dampHz < 1.0f ? 1.0f : juce::jmin (dampHz, juce::jmax (1.0f, dampMaxFraction * sampleRate));
    const float k = std::tan (juce::MathConstants<float>::pi * f / sampleRate);
    float b = 0.0f, a1 = 0.0f;
    if (std::abs (k + 1.0f) > 1.0e-9f)
    {
        b = k / (k + 1.0f);
        a1 = (k - 1.0f) / (k + 1.0f);
    }
    // Rewritten in place: all four damp filters share the set.
    auto* c = dampCoefficients->getRawCoefficients();
    c[0] = b;
    c[1] = b;
    c[2] = a1;
}

void DrumBussBandSection::updateBoomCoefficients() noexcept
{
    boomG = std::tan (juce::MathConstants<float>::pi * boomFreq / sampleRate);
    boomK = 1.5f - boomDecay * 1.45f / 100.0f;
}

void DrumBussBandSection::designCrunchKernel()
{
    constexpr int half = crunchTaps / 2;
    double h[crunchTaps];
    double sum = 0.0;
    const double i0Beta = besselI0 (crunchKaiserBeta);
    for (int i = 0; i < crunchTaps; ++i)
    {
        const double t = (double) (i - half);
        const double sinc = i == half ? 0.25 : std::sin (t * juce::MathConstants<double>::pi / 4.0)
                                                   / (t * juce::MathConstants<double>::pi);
        const double r = t / (double) half;
        const double window = besselI0 (crunchKaiserBeta * std::sqrt (1.0 - r * r)) / i0Beta;
        h[i] = sinc * window;
        sum += h[i];
    }

    std::fill (std::begin (crunchKernel), std::end (crunchKernel), 0.0f);
    for (int k = 0; k < crunchTaps; ++k)
        crunchKernel[k] = (float) (h[crunchTaps - 1 - k] / sum);

    for (auto& row : crunchPolyphase)
        std::fill (std::begin (row), std::end (row), 0.0f);
    for (int p = 0; p < crunchPhases; ++p)
        for (int k = 0; k < crunchPhaseTaps; ++k)
        {
            const int i = crunchTaps - 1 + p - crunchPhases * k;
            crunchPolyphase[p][k] = i > crunchTaps - 1 ? 0.0f : (float) (4.0 * h[i] / sum);
        }

    clearCrunchRings();
}

void DrumBussBandSection::clearCrunchRings() noexcept
{
    for (auto& ring : crunchInput)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    for (auto& ring : crunchUpsampled)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    crunchInputIndex = {};
    crunchUpsampledIndex = {};
}

void DrumBussBandSection::updateTargets() noexcept
{
    crunchOn = crunch > 0.001f;
    if (crunchOn) // a fade-out keeps the drive it fades from
    {
        crunchDrive = 1.0f + crunch * crunchDriveRange / 100.0f;
        crunchNorm = juce::jmax (1.0f, std::sqrt (crunchDrive));
    }

    boomAmountSmoother.setTargetValue (boomAmount / 100.0f);

    const float t = transients / 100.0f;
    const float shape = std::pow (std::abs (t), 0.7f);
    onsetGainSmoother.setTargetValue (t >= 0.0f ? std::pow (10.0f, onsetGainMaxDb * shape * 0.05f) : 1.0f);
    decayGainSmoother.setTargetValue (t >= 0.0f ? std::pow (10.0f, decayGainMaxDb * shape * 0.05f) : 1.0f - shape);

    sectionRequested = boomAmount > 0.0f || boomAmountSmoother.isSmoothing() || crunch > 0.0f
                       || dampHz < dampActiveBelowHz || std::abs (transients) > 0.0f
                       || onsetGainSmoother.isSmoothing() || decayGainSmoother.isSmoothing() || boomSolo;
    bandSectionActive = sectionRequested || sectionFadeCounter > 0;
}

void DrumBussBandSection::passThroughDelay (const juce::dsp::AudioBlock<float>& block, int channels) noexcept
{
    const auto n = block.getNumSamples();
    for (size_t c = 0; c < (size_t) channels; ++c)
    {
        auto* x = block.getChannelPointer (c);
        auto* ring = lookaheadRing[c];
        int pos = lookaheadPos[c];
        for (size_t i = 0; i < n; ++i)
        {
            const float out = ring[pos];
            ring[pos] = x[i];
            x[i] = out;
            pos = pos + 1 == delaySamples ? 0 : pos + 1;
        }
        lookaheadPos[c] = pos;
    }
}

void DrumBussBandSection::stepCrunchFade (float& fade, bool& active) noexcept
{
    constexpr float step = 1.0f / (float) fadeSamples;
    fade = 0.0f;
    active = true;
    switch (crunchFadeState)
    {
        case 1: // warm-up: the crunch path fills its rings unheard
            if (crunchOn)
            {
                if (++crunchFadeCounter >= fadeSamples)
                {
                    crunchFadeState = 2;
                    crunchFadeCounter = 0;
                }
            }
            else
            {
                crunchFadeState = 0;
                active = false;
            }
            break;

        case 2: // fading in
            if (crunchOn)
            {
                fade = (float) crunchFadeCounter * step;
                if (++crunchFadeCounter >= fadeSamples)
                {
                    crunchFadeState = 3;
                    crunchFadeCounter = 0;
                }
            }
            else
            {
                crunchFadeState = 4;
                crunchFadeCounter = fadeSamples - crunchFadeCounter;
                fade = 1.0f - (float) crunchFadeCounter * step;
            }
            break;

        case 3: // on
            fade = 1.0f;
            if (! crunchOn)
            {
                crunchFadeState = 4;
                crunchFadeCounter = 0;
            }
            break;

        case 4: // fading out
            fade = 1.0f - (float) crunchFadeCounter * step;
            if (++crunchFadeCounter >= fadeSamples)
            {
                crunchFadeState = 0;
                crunchFadeCounter = 0;
            }
            break;

        default:
            active = false;
            break;
    }
}

void DrumBussBandSection::stepSectionFade (int& counter) const noexcept
{
    if (sectionRequested)
        counter = juce::jmin (fadeSamples, counter + 1);
    else
        counter = juce::jmax (0, counter - 1);
}

float DrumBussBandSection::crunchSample (int channel, float emphasised) noexcept
{
    int& index = crunchInputIndex[(size_t) channel];
    index = index + 1 == crunchPhaseTaps ? 0 : index + 1;
    float* input = crunchInput[channel];
    input[index] = emphasised;
    input[index + crunchPhaseTaps] = emphasised;
    const float* window = input + index + 1; // oldest first

    int& index4 = crunchUpsampledIndex[(size_t) channel];
    float* upsampled = crunchUpsampled[channel];
    const float invNorm = 1.0f / crunchNorm;
    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    for (int p = 0; p < crunchPhases; ++p)
    {
        const float y = dot4 (crunchPolyphase[p], window, crunchPaddedPhaseTaps);
        const float z = juce::jlimit (-halfPi, halfPi, y * crunchDrive);
        const float shaped = crunchSine (z) * invNorm;
        index4 = index4 + 1 == crunchHistory ? 0 : index4 + 1;
        upsampled[index4] = shaped;
        upsampled[index4 + crunchHistory] = shaped;
    }

    // Ages 99 down to 3 at the four-times rate; the padded taps are zero.
    const float d = dot4 (crunchKernel, upsampled + index4 + 1, crunchPaddedTaps);
    float& deemphasis = deemphasisState[(size_t) channel];
    deemphasis = onePole (emphasisCoef, d, deemphasis);
    return (d - deemphasis) / crunchEmphasis + deemphasis;
}

void DrumBussBandSection::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    const int channels = (int) juce::jmin (block.getNumChannels(), (size_t) 2);
    blockStartFadeCounter = sectionFadeCounter;
    if (channels < 1 || n < 1)
        return;

    if (! bandSectionActive)
    {
        crunchFadeState = 0;
        crunchFadeCounter = 0;
        passThroughDelay (block, channels);
        return;
    }

    if (crunchOn && crunchFadeState == 0)
    {
        clearCrunchRings();
        deemphasisState = {};
        crunchFadeState = 1;
        crunchFadeCounter = 0;
    }

    float* x[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    const float g = boomG, k = boomK;
    const float boomInputScale = g / (g * (g + k) + 1.0f);
    const float invChannels = 1.0f / (float) channels;
    constexpr float fadeStep = 1.0f / (float) fadeSamples;

    for (size_t i = 0; i < n; ++i)
    {
        float fade = 0.0f;
        bool active = false;
        stepCrunchFade (fade, active);
        stepSectionFade (sectionFadeCounter);
        const float sectionMix = (float) sectionFadeCounter * fadeStep;
        soloFadeCounter = boomSolo ? juce::jmin (fadeSamples, soloFadeCounter + 1) : juce::jmax (0, soloFadeCounter - 1);
        const float soloMix = (float) soloFadeCounter * fadeStep;

        float cur[2] = {}, delayed[2] = {};
        float detectorInput = 0.0f;
        for (size_t l = 0; l < (size_t) channels; ++l)
        {
            cur[l] = x[l][i];
            int& pos = lookaheadPos[l];
            delayed[l] = lookaheadRing[l][pos];
            lookaheadRing[l][pos] = cur[l];
            pos = pos + 1 == delaySamples ? 0 : pos + 1;
            detectorInput += delayed[l];
        }

        // W stays near 1 while the level rises or holds and drops as it decays.
        const float v = std::abs (transientFilter.processSample (detectorInput * invChannels));
        envFast = onePole (v > envFast ? coefAttack3ms : coefRelease10ms, v, envFast);
        envSlow = onePole (v > envSlow ? coefAttack3ms : coefRelease40ms, v, envSlow);
        const float w = juce::jlimit (0.0f, 1.0f, envFast / (envSlow + 1.0e-6f));
        const float w3 = w * w * w;

        const float boomLevel = boomAmountSmoother.getNextValue();
        const float onsetGain = onsetGainSmoother.getNextValue();
        const float decayGain = decayGainSmoother.getNextValue();

        for (size_t l = 0; l < (size_t) channels; ++l)
        {
            const float a = crunchLowPass[l].processSample (0, crunchHighPass[l].processSample (0, cur[l]));
            emphasisState[l] = onePole (emphasisCoef, a, emphasisState[l]);
            float crunched = 0.0f;
            if (active)
            {
                const float e = (a - emphasisState[l]) * crunchEmphasis + emphasisState[l];
                crunched = crunchSample ((int) l, e);
            }

            const float low = lowSplit[l].processSample (0, delayed[l]);
            const float upper = upperSplit[l].processSample (0, delayed[l]);
            const float mid = midSplit[l].processSample (0, upper);
            const float high = highSplit[l].processSample (0, upper);

            // Resonant, saturating low-pass.
            auto& [s1, s2] = boomState[l];
            const float bv = (low - s1 * (g + k) - s2) * boomInputScale;
            const float bp = s1 + bv;
            const float lp = g * bp + s2;
            s1 = std::tanh (bp) + bv;
            s2 = std::tanh (lp) + g * bp;

            const float solo = boomOutputGain * juce::jmax (boomLevel, boomSoloFloor) * lp;
            float out = solo;
            if (soloMix < 1.0f)
            {
                const float midX = fade <= 0.0f ? mid : (fade >= 1.0f ? crunched : mid + (crunched - mid) * fade);
                const float body = dampMid[l].processSample (midX) + dampHigh[l].processSample (high);
                out = low + (1.0f - w3) * body * decayGain + w3 * body * onsetGain + boomOutputGain * boomLevel * lp;
                if (soloMix > 0.0f)
                    out += (solo - out) * soloMix;
            }

            if (sectionMix < 1.0f)
                out = sectionMix > 0.0f ? delayed[l] + (out - delayed[l]) * sectionMix : delayed[l];
            x[l][i] = out;
        }
    }
}

void DrumBussBandSection::processDryCompensation (const juce::dsp::AudioBlock<float>& dryBlock) noexcept
{
    if (! bandSectionActive)
    {
        if (dryCompensationActive)
        {
            for (auto* set : { &compLow, &compHigh, &compAllPass })
                for (auto& filter : *set)
                    filter.reset();
            dryCompensationActive = false;
        }
        return;
    }

    dryCompensationActive = true;
    const auto channels = dryBlock.getNumChannels();
    const auto n = dryBlock.getNumSamples();
    constexpr float fadeStep = 1.0f / (float) fadeSamples;
    int counter = blockStartFadeCounter; // follows the wet path's section fade
    for (size_t i = 0; i < n; ++i)
    {
        stepSectionFade (counter);
        const float mix = (float) counter * fadeStep;
        for (size_t j = 0; j < channels; ++j)
        {
            const size_t f = j == 0 ? 0 : 1;
            float* sample = dryBlock.getChannelPointer (j) + i;
            const float x = *sample;
            const float compensated = compLow[f].processSample (0, x) + compAllPass[f].processSample (0, compHigh[f].processSample (0, x));
            *sample = mix >= 1.0f ? compensated : (mix > 0.0f ? x + (compensated - x) * mix : x);
        }
    }
}
} // namespace Lanternmoth
