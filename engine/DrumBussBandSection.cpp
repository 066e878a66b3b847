/*
 * Splits a delayed copy of up to two channels into low, mid and high bands, crunches the mid band,
 * damps mid and high, runs a saturating resonator on the low band and weights the body by a
 * transient detector. updateTargets turns the clamped settings into smoother targets and active
 * flags; process cuts blocks into chunks whose per-sample fades and gains processChunk fills
 * before splitBands and mixBands run. Idle blocks only pass the look-ahead delay, keeping latency
 * fixed. processDryCompensation replays the section fade from the counter process recorded, so it
 * follows process on the same block.
 */
#include "engine/DrumBussBandSection.h"

#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace Lanternmoth
{
namespace
{
using namespace VectorMath;

// The band edges; prepare passes both through crossoverCutoff, so at an 8000 Hz rate the high one
// becomes 0.45 x 8000 = 3600 Hz.
constexpr float lowCrossoverHz = 150.0f;
constexpr float highCrossoverHz = 6000.0f;
// Crossovers stay below Nyquist even at very low host rates.
constexpr float maxCrossoverFraction = 0.45f;
// The transient detector's high-pass, run on the delayed channels' average before the envelopes.
constexpr float transientHighPassHz = 100.0f;
constexpr float transientHighPassQ = 0.707f;
constexpr float emphasisOmega = 34557.52f; // 2 pi x 5500 Hz
// At 48 kHz the damp cutoff can reach at most 0.48 x 48000 = 23040 Hz.
constexpr float dampMaxFraction = 0.48f;
// A damp cutoff at or above this counts as neutral when updateTargets decides whether the section
// is needed.
constexpr float dampActiveBelowHz = 19000.0f;
// Ramp length of the three smoothers: at 48 kHz, floor(48000 x 0.02) = 960 samples.
constexpr double smoothingSeconds = 0.02;

// With crunchShapeFor, an amount of 100 gives a drive of 1 + 12.6 = 13.6.
constexpr float crunchDriveRange = 12.6f;
// Scales the resonator's low-pass output both in the mix and in solo; in solo the floor still
// gives 6 x 0.001 of it at a boom amount of zero.
constexpr float boomOutputGain = 6.0f;
constexpr float boomSoloFloor = 0.001f;
// Onset and decay boosts at a transient amount of +100, in decibels.
constexpr float onsetGainMaxDb = 12.0f;
constexpr float decayGainMaxDb = 6.0f;

// Mid-band emphasis before the crunch, undone after it.
const float crunchEmphasis = std::pow (10.0f, 0.52f);

// Crossovers stay below Nyquist even at very low host rates.
float crossoverCutoff (float cutoffHz, double sampleRate) noexcept
{
    return juce::jmin (cutoffHz, maxCrossoverFraction * (float) sampleRate);
}

// The crunch's drive M and its normalisation for an amount of 0..100.
std::pair<float, float> crunchShapeFor (float amount) noexcept
{
    // Amount 50 gives drive 1 + 50 x 0.126 = 7.3 and a normalisation of sqrt(7.3), about 2.70; the
    // jmax keeps the normalisation at least 1.
    const float drive = 1.0f + amount * crunchDriveRange / 100.0f;
    return { drive, juce::jmax (1.0f, std::sqrt (drive)) };
}

// The onset and decay gain targets for a transient amount of -100..100.
std::pair<float, float> transientGainsFor (float amount) noexcept
{
    // The 0.7 power lifts small amounts: 50 gives t = 0.5 and shape 0.5^0.7, about 0.616.
    const float t = amount / 100.0f;
    const float shape = std::pow (std::abs (t), 0.7f);
    // Negative amounts leave the onset at unity and cut the decay gain by the shape, down to 0 at
    // -100.
    if (! (t >= 0.0f))
        return { 1.0f, 1.0f - shape };
    // Positive amounts boost both: +100 gives 10^(12 x 0.05), about 3.98, at the onset and 10^(6 x
    // 0.05), about 2.00, in the decay; 0 gives 1 and 1.
    return { std::pow (10.0f, onsetGainMaxDb * shape * 0.05f), std::pow (10.0f, decayGainMaxDb * shape * 0.05f) };
}

// Lanes 0-1 on, 2-3 off.
const Int4 firstPairMask { -1, -1, 0, 0 };
} // namespace

// Both coefficient sets start as unity pass-through filters (first order for damp, second order
// for the detector), so they hold raw coefficients before prepare rewrites or replaces them.
DrumBussBandSection::DrumBussBandSection()
    : dampCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f))
    , transientCoefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    updateBoomCoefficients();
}

void DrumBussBandSection::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (float) newSampleRate;
    // One-pole coefficient for the emphasis corner: at 48 kHz, exp(-34557.52 / 48000) is about
    // 0.487.
    emphasisCoef = std::exp (-emphasisOmega / sampleRate);

    // process cuts blocks into chunkSize pieces, so nothing here is sized by the block.
    juce::ignoreUnused (maximumBlockSize);
    const float low = crossoverCutoff (lowCrossoverHz, newSampleRate);
    const float high = crossoverCutoff (highCrossoverHz, newSampleRate);
    // Every section gets the same cutoff in all four lanes except outerSecond, which is the low
    // crossover's second stage in lanes 0-1 and the high crossover's second stage in lanes 2-3.
    for (int lane = 0; lane < 4; ++lane)
    {
        const bool firstPair = lane < 2;
        splitFirst.setCutoff (lane, low, newSampleRate);
        upperSecond.setCutoff (lane, low, newSampleRate);
        upperFirst.setCutoff (lane, high, newSampleRate);
        midSecond.setCutoff (lane, high, newSampleRate);
        outerSecond.setCutoff (lane, firstPair ? low : high, newSampleRate);
        // The dry-compensation sections mirror the wet split: two low-crossover stages and a
        // high-crossover section used as an all-pass.
        compFirst.setCutoff (lane, low, newSampleRate);
        compSecond.setCutoff (lane, low, newSampleRate);
        compAllPass.setCutoff (lane, high, newSampleRate);
    }

    // Damp and boom coefficients depend on the rate, so both are redone here even when their
    // settings have not changed.
    updateDampCoefficients();
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    transientCoefficients = Coefficients::makeHighPass (newSampleRate, transientHighPassHz, transientHighPassQ);
    // Detector envelope coefficients: at 48 kHz the 3 ms attack gives exp(-1 / 144), about 0.9931.
    coefAttack3ms = std::exp (-1.0f / (sampleRate * 0.003f));
    coefRelease10ms = std::exp (-1.0f / (sampleRate * 0.01f));
    coefRelease40ms = std::exp (-1.0f / (sampleRate * 0.04f));
    crunchPath.design();
    crunchPath.setEmphasis (emphasisCoef, crunchEmphasis);
    updateBoomCoefficients();

    // Smoothers take the new ramp length and are snapped: boom to the stored amount, transient
    // gains to unity, from which the next updateTargets ramps them.
    const auto steps = (int) std::floor (newSampleRate * smoothingSeconds);
    for (auto* smoother : { &boomAmountSmoother, &onsetGainSmoother, &decayGainSmoother })
        smoother->reset (steps);
    boomAmountSmoother.setCurrentAndTargetValue (boomAmount / 100.0f);
    onsetGainSmoother.setCurrentAndTargetValue (1.0f);
    decayGainSmoother.setCurrentAndTargetValue (1.0f);

    // Called last so every filter state, ring and fade starts from zero at the new rate.
    reset();
}

void DrumBussBandSection::reset() noexcept
{
    for (auto* section :
         { &splitFirst, &upperSecond, &upperFirst, &midSecond, &outerSecond, &compFirst, &compSecond, &compAllPass })
        section->reset();
    dampState = Float4 {};
    transientState[0] = transientState[1] = 0.0f;

    crunchPath.clear();
    for (auto& ring : lookaheadRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    lookaheadPos = {};
    crunchFadeState = 0;
    crunchFadeCounter = 0;
    // The section stays inactive until the next updateTargets recomputes the flag from the
    // settings.
    bandSectionActive = false;
    dryCompensationActive = false;
    sectionRequested = false;
    sectionFadeCounter = 0;
    blockStartFadeCounter = 0;
    soloFadeCounter = 0;

    envFast = envSlow = 0.0f;
    boomState = {};
    emphasisState = Float4 {};
}

// Setters only clamp and store; updateTargets turns the values into shapes and smoother targets.
void DrumBussBandSection::setCrunch (float amount) noexcept { crunch = juce::jlimit (0.0f, 100.0f, amount); }

void DrumBussBandSection::setDamp (float hz) noexcept
{
    const float x = juce::jlimit (minDampHz, maxDampHz, hz);
    // Coefficients are recomputed only when the clamped value changes.
    if (x != dampHz)
    {
        dampHz = x;
        updateDampCoefficients();
    }
}

void DrumBussBandSection::setBoomAmount (float amount) noexcept { boomAmount = juce::jlimit (0.0f, 100.0f, amount); }

// The resonator's coefficients change only with its settings (prepare works
// them out for its rate).
void DrumBussBandSection::setBoomFreq (float hz) noexcept
{
    // Clamped to 30..150 Hz; the change test skips the tan() when the value is the same.
    const float x = juce::jlimit (30.0f, 150.0f, hz);
    if (! (x == boomFreq))
    {
        boomFreq = x;
        updateBoomCoefficients();
    }
}

void DrumBussBandSection::setBoomDecay (float amount) noexcept
{
    // Decay 0..100 sets the resonator damping k in updateBoomCoefficients.
    const float x = juce::jlimit (0.0f, 100.0f, amount);
    if (! (x == boomDecay))
    {
        boomDecay = x;
        updateBoomCoefficients();
    }
}

void DrumBussBandSection::setBoomSolo (bool solo) noexcept { boomSolo = solo; }

// Clamped to -100..100; the sign chooses between boosting the onset and cutting the decay in
// transientGainsFor.
void DrumBussBandSection::setTransients (float amount) noexcept { transients = juce::jlimit (-100.0f, 100.0f, amount); }

void DrumBussBandSection::updateDampCoefficients() noexcept
{
    // Below 1 Hz the cutoff is held at 1 Hz and above 0.48 of the rate at that limit, so k =
    // tan(pi f / rate) stays finite and positive.
    const float f = dampHz < 1.0f ? 1.0f : juce::jmin (dampHz, juce::jmax (1.0f, dampMaxFraction * sampleRate));
    const float k = std::tan (juce::MathConstants<float>::pi * f / sampleRate);
    float b = 0.0f, a1 = 0.0f;
    if (std::abs (k + 1.0f) > 1.0e-9f)
    {
        // Bilinear one-pole low-pass: b0 = b1 = k / (k + 1), a1 = (k - 1) / (k + 1); at f = rate /
        // 4, k = 1 gives b = 0.5 and a1 = 0.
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
    // g is the prewarped integrator gain of the resonator's state-variable loop in mixBands.
    boomG = std::tan (juce::MathConstants<float>::pi * boomFreq / sampleRate);
    // Decay 0 gives k = 1.5, decay 100 gives 1.5 - 1.45 = 0.05, a much sharper resonance.
    boomK = 1.5f - boomDecay * 1.45f / 100.0f;
}

void DrumBussBandSection::updateTargets() noexcept
{
    // The 0.001 threshold decides whether the crunch fades in or out; stepCrunchFade reads this
    // flag every sample.
    crunchOn = crunch > 0.001f;
    if (crunchOn) // a fade-out keeps the drive it fades from
    {
        const auto& [drive, norm] = crunchShape (crunch, crunchShapeFor);
        crunchPath.setShape (drive, norm);
    }

    // Targets only: the smoothers ramp toward them as processChunk steps them.
    boomAmountSmoother.setTargetValue (boomAmount / 100.0f);

    const auto& [onset, decay] = transientGains (transients, transientGainsFor);
    onsetGainSmoother.setTargetValue (onset);
    decayGainSmoother.setTargetValue (decay);

    // The section stays requested while any setting is off neutral or a smoother is still ramping,
    // so a ramp back to neutral completes before the section fade-out begins.
    sectionRequested = boomAmount > 0.0f || boomAmountSmoother.isSmoothing() || crunch > 0.0f
                       || dampHz < dampActiveBelowHz || std::abs (transients) > 0.0f || onsetGainSmoother.isSmoothing()
                       || decayGainSmoother.isSmoothing() || boomSolo;
    // Also true while a section fade has not yet reached zero at this call, so process keeps
    // mixing the wet path in.
    bandSectionActive = sectionRequested || sectionFadeCounter > 0;
}

// Swaps each sample with the ring's oldest, so the block leaves delaySamples late, the same delay
// the active path's look-ahead gives; the ring positions carry on across both paths.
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

// Advances the crunch fade one sample through off (0), warm-up (1), fading in (2), on (3) and
// fading out (4); fade is the crunched share of the mid band, active says whether the crunch path
// runs this sample.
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
                // Switched off during warm-up: nothing was heard yet, so it drops straight back to
                // off.
                crunchFadeState = 0;
                active = false;
            }
            break;

        case 2: // fading in
            if (crunchOn)
            {
                // The ramp runs from 0 to (fadeSamples - 1) / fadeSamples, then state 3 holds 1.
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
                // Mirrors the counter so the level does not jump: at counter c the fade-out starts
                // at fadeSamples - c, giving 1 - (fadeSamples - c) / fadeSamples = c /
                // fadeSamples.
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
            // The fade-out runs to its end even if the crunch comes back on; process starts a new
            // warm-up only once the state is back at 0.
            fade = 1.0f - (float) crunchFadeCounter * step;
            if (++crunchFadeCounter >= fadeSamples)
            {
                crunchFadeState = 0;
                crunchFadeCounter = 0;
            }
            break;

        // Off: the crunch path is not run and the mid band passes uncrunched.
        default: active = false; break;
    }
}

// The counter climbs toward fadeSamples while the section is requested and falls toward 0
// otherwise, one step per sample.
void DrumBussBandSection::stepSectionFade (int& counter) const noexcept
{
    if (sectionRequested)
        counter = juce::jmin (fadeSamples, counter + 1);
    else
        counter = juce::jmax (0, counter - 1);
}

void DrumBussBandSection::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    // At most two channels are processed; any further channels are left untouched.
    const int channels = (int) juce::jmin (block.getNumChannels(), (size_t) 2);
    // Recorded before any early return so processDryCompensation replays the section ramp from
    // this block's start.
    blockStartFadeCounter = sectionFadeCounter;
    if (channels < 1 || n < 1)
        return;

    // Inactive: the crunch fade is forgotten and the block only goes through the look-ahead, so
    // the latency is the same as when active.
    if (! bandSectionActive)
    {
        crunchFadeState = 0;
        crunchFadeCounter = 0;
        passThroughDelay (block, channels);
        return;
    }

    // A fresh crunch starts from cleared state and warms up before it is heard.
    if (crunchOn && crunchFadeState == 0)
    {
        crunchPath.clear();
        crunchFadeState = 1;
        crunchFadeCounter = 0;
    }

    // The last chunk takes the remainder: 1000 samples in chunks of 256 would run 256, 256, 256
    // and 232.
    for (size_t offset = 0; offset < n; offset += (size_t) chunkSize)
    {
        // A mono block passes a null second pointer; channels keeps the later stages off it.
        float* x[2] = { block.getChannelPointer (0) + offset,
                        channels > 1 ? block.getChannelPointer (1) + offset : nullptr };
        processChunk (x, (int) juce::jmin ((size_t) chunkSize, n - offset), channels);
    }
}

// Fills the chunk's per-sample controls into scratch, runs the look-ahead and builds the crossover
// input before the band passes.
void DrumBussBandSection::processChunk (float* const* x, int n, int channels) noexcept
{
    constexpr float fadeStep = 1.0f / (float) fadeSamples;
    auto& c = scratch;

    // Everything the channels share, sample by sample; in the steady state
    // (no fade, no ramp) it is the same for the whole chunk.
    const bool crunchSteady = crunchFadeState == 0 || (crunchFadeState == 3 && crunchOn);
    // Steady means no crunch transition, section and solo counters at the ends their flags point
    // to and no smoother ramping; one fill per array then replaces per-sample stepping.
    const bool steady = crunchSteady && sectionFadeCounter == (sectionRequested ? fadeSamples : 0)
                        && soloFadeCounter == (boomSolo ? fadeSamples : 0) && ! boomAmountSmoother.isSmoothing()
                        && ! onsetGainSmoother.isSmoothing() && ! decayGainSmoother.isSmoothing();
    if (steady)
    {
        const auto fill = [n] (auto& samples, auto value) { std::fill (samples.begin(), samples.begin() + n, value); };
        fill (c.crunchFade, crunchFadeState == 3 ? 1.0f : 0.0f);
        fill (c.crunchActive, crunchFadeState == 3);
        fill (c.sectionMix, (float) sectionFadeCounter * fadeStep);
        fill (c.soloMix, (float) soloFadeCounter * fadeStep);
        fill (c.boomLevel, boomAmountSmoother.getCurrentValue());
        fill (c.onsetGain, onsetGainSmoother.getCurrentValue());
        fill (c.decayGain, decayGainSmoother.getCurrentValue());
    }

    // Holds only if the solo fade is full at the start and stays full on every stepped sample; it
    // lets processBands skip the damp.
    bool allSolo = soloFadeCounter == fadeSamples;
    for (int i = 0; i < n && ! steady; ++i)
    {
        stepCrunchFade (c.crunchFade[(size_t) i], c.crunchActive[(size_t) i]);
        stepSectionFade (sectionFadeCounter);
        c.sectionMix[(size_t) i] = (float) sectionFadeCounter * fadeStep;
        // Solo crossfades over fadeSamples like the section fade.
        soloFadeCounter = boomSolo ? juce::jmin (fadeSamples, soloFadeCounter + 1)
                                   : juce::jmax (0, soloFadeCounter - 1);
        c.soloMix[(size_t) i] = (float) soloFadeCounter * fadeStep;
        allSolo = allSolo && soloFadeCounter == fadeSamples;
        c.boomLevel[(size_t) i] = boomAmountSmoother.getNextValue();
        c.onsetGain[(size_t) i] = onsetGainSmoother.getNextValue();
        c.decayGain[(size_t) i] = decayGainSmoother.getNextValue();
    }

    // The look-ahead.
    for (size_t l = 0; l < (size_t) channels; ++l)
    {
        auto* ring = lookaheadRing[l];
        int pos = lookaheadPos[l];
        for (int i = 0; i < n; ++i)
        {
            // delayed takes each channel's sample from delaySamples ago before the ring stores the
            // new input.
            c.delayed[l][(size_t) i] = ring[pos];
            ring[pos] = x[l][i];
            pos = pos + 1 == delaySamples ? 0 : pos + 1;
        }
        lookaheadPos[l] = pos;
    }
    // Mono repeats channel 0 in the second lane of each pair.
    const size_t other = channels > 1 ? 1 : 0;
    for (int i = 0; i < n; ++i)
    {
        const auto j = (size_t) i;
        // Lanes 0-1 carry the delayed channels, lanes 2-3 the undelayed input, through the same
        // crossovers.
        c.splitInput[j] = Float4 { c.delayed[0][j], c.delayed[other][j], x[0][i], x[other][i] };
    }

    // The resonator alone needs no damp.
    if (channels > 1)
    {
        if (allSolo)
            processBands<true, false> (x, n);
        else
            processBands<true, true> (x, n);
    }
    else
    {
        if (allSolo)
            processBands<false, false> (x, n);
        else
            processBands<false, true> (x, n);
    }
}

// The chunk in two passes, both channels side by side: the crossovers with
// the transient detector, then the crunch, damp, resonator and the mix. The
// crossovers' chain of dependent operations per sample is long, the
// resonator's longer; the crunch, independent of both, runs in the
// resonator's shadow.
template <bool stereo, bool damped>
void DrumBussBandSection::processBands (float* const* x, int n) noexcept
{
    // A mono block leaves the second channel's state untouched.
    const SplitState saved { splitFirst, upperSecond, upperFirst, midSecond, outerSecond, emphasisState, dampState };

    // splitBands fills the scratch bands, emphasis and transient weights that mixBands reads.
    splitBands<stereo> (n);
    if constexpr (stereo)
        crunchPath.beginStereo();
    mixBands<stereo, damped> (x, n);

    // Lanes 1 and 3 were fed channel 0 again, so their state is rolled back here.
    if constexpr (! stereo)
        keepSecondChannel (saved);
}

// Crossovers, the crunch path's emphasis, and the transient detector on the
// delayed channels' average: independent chains, so one pass.
template <bool stereo>
void DrumBussBandSection::splitBands (int n) noexcept
{
    auto& c = scratch;
    // The emphasis is a one-pole low-pass; the emphasised signal boosts what lies above it by
    // crunchEmphasis, about 3.31.
    const Float4 ec = splat4 (emphasisCoef);
    const Float4 ecInput = splat4 (1.0f - emphasisCoef);
    Float4 emphasis = emphasisState;

    const auto* t = transientCoefficients->getRawCoefficients();
    // Raw biquad order b0, b1, b2, a1, a2, run here in transposed direct form II as in Biquad4.
    const float tb0 = t[0], tb1 = t[1], tb2 = t[2], ta1 = t[3], ta2 = t[4];
    float tv1 = transientState[0], tv2 = transientState[1];
    // The detector hears the channels' average: the stereo sum is halved.
    const float invChannels = stereo ? 0.5f : 1.0f;
    // Both envelopes side by side (fast in lane 0, slow in lane 1), with
    // selects instead of branches: whether the level rises is noise.
    Float4 envelopes { envFast, envSlow, 0.0f, 0.0f };
    const Float4 attack = splat4 (coefAttack3ms);
    const Float4 release { coefRelease10ms, coefRelease40ms, 0.0f, 0.0f };
    const Float4 zero {}, one = splat4 (1.0f);

    for (int i = 0; i < n; ++i)
    {
        const auto j = (size_t) i;
        Float4 hA, bA, lA;
        splitFirst.step (c.splitInput[j], hA, bA, lA);
        Float4 upper, bB, lB;
        // A second identical section on the high-pass completes the fourth-order high side of the
        // low crossover.
        upperSecond.step (hA, upper, bB, lB);
        Float4 hC, bC, lC;
        upperFirst.step (upper, hC, bC, lC);
        Float4 hD, bD, midAndCrunch;
        // The upper signal split again at the high crossover; its second stage's low-pass is the
        // mid band.
        midSecond.step (lC, hD, bD, midAndCrunch);
        Float4 hE, bE, lE;
        // One section finishes both remaining splits: lanes 0-1 take the low-pass of lA, lanes 2-3
        // the high-pass of hC's delayed lanes 0-1, each at its lane's cutoff.
        outerSecond.step (Float4 { lA[0], lA[1], hC[0], hC[1] }, hE, bE, lE);
        // lE lanes 0-1: the low band; hE lanes 2-3: the high band.
        c.low[j] = (Float4) ((Int4) lE & firstPairMask);
        // body packs the delayed mid band in lanes 0-1 and the high band in lanes 2-3, so the damp
        // filters all four at once; the undelayed mid in lanes 2-3 reaches only the crunch path
        // through the emphasis.
        c.body[j] = Float4 { midAndCrunch[0], midAndCrunch[1], hE[2], hE[3] };

        emphasis = ecInput * midAndCrunch + ec * emphasis;
        c.emphasised[j] = (midAndCrunch - emphasis) * crunchEmphasis + emphasis;

        const float v0 = (stereo ? c.delayed[0][j] + c.delayed[1][j] : c.delayed[0][j]) * invChannels;
        const float detected = v0 * tb0 + tv1;
        tv1 = (v0 * tb1) - (detected * ta1) + tv2;
        tv2 = (v0 * tb2) - (detected * ta2);
        const Float4 v = splat4 (std::abs (detected));
        // Each envelope takes the 3 ms attack when the rectified level exceeds it, otherwise its
        // own release: 10 ms for the fast one, 40 ms for the slow one.
        const Float4 coef = v > envelopes ? attack : release;
        envelopes = (1.0f - coef) * v + coef * envelopes;
        // Fast over slow is near 1 while a hit rises, as both attack alike, and falls in the
        // decay, where the fast envelope drops first; the 1e-6 guards silence.
        const Float4 ratio = splat4 (envelopes[0] / (envelopes[1] + 1.0e-6f));
        const Float4 w = ratio < zero ? zero : (one < ratio ? one : ratio);
        // Cubing sharpens the weight: a ratio of 0.5 gives 0.125.
        c.transientWeight[j] = w[0] * w[0] * w[0];
    }
    emphasisState = emphasis;
    envFast = envelopes[0];
    envSlow = envelopes[1];
    // Detector state is kept through snapToZero for the next chunk.
    transientState[0] = snapToZero (tv1);
    transientState[1] = snapToZero (tv2);
}

// The crunch where it runs (the resonator's long chain of dependent
// operations leaves room for it); the mid band takes it as it fades; damp;
// the resonator; the mix.
template <bool stereo, bool damped>
void DrumBussBandSection::mixBands (float* const* x, int n) noexcept
{
    auto& c = scratch;
    const auto* d = dampCoefficients->getRawCoefficients();
    // First-order raw coefficient order: b0, b1, a1.
    const Float4 db0 = splat4 (d[0]), db1 = splat4 (d[1]), da1 = splat4 (d[2]);
    Float4 dampLv = dampState;

    const float g = boomG, k = boomK;
    // Input scale of the loop's solved integrator input, g / (1 + g (g + k)); at g = 0.01 and k =
    // 1.5 it is about 0.00985.
    const float boomInputScale = g / (g * (g + k) + 1.0f);
    // Only lanes 0-1 carry state, one per channel.
    Float4 s1 { boomState[0][0], boomState[1][0], 0.0f, 0.0f };
    Float4 s2 { boomState[0][1], boomState[1][1], 0.0f, 0.0f };

    for (int i = 0; i < n; ++i)
    {
        const auto j = (size_t) i;
        const float fade = c.crunchFade[j];
        const Float4 body = c.body[j];
        Float4 crunched {};
        // The crunch path runs only on samples stepCrunchFade marks active; otherwise it is not
        // called.
        if (c.crunchActive[j])
            crunched = stereo ? crunchPath.processStereo (c.emphasised[j]) : crunchPath.processMono (c.emphasised[j]);
        // Crossfades the mid band from clean to crunched: fade 0.25 gives body + 0.25 x (crunched
        // - body).
        Float4 damped4 = fade <= 0.0f ? body : (fade >= 1.0f ? crunched : body + (crunched - body) * fade);
        // Lanes 2-3 go back to the uncrunched high band.
        damped4 = Float4 { damped4[0], damped4[1], body[2], body[3] };
        if constexpr (damped)
        {
            // First-order transposed form: out = b0 x + state, next state = b1 x - a1 out.
            const Float4 out = damped4 * db0 + dampLv;
            const Float4 next = (damped4 * db1) - (out * da1);
            // Under full solo the mix hears no band, and the damp holds its state.
            dampLv = c.soloMix[j] < 1.0f ? next : dampLv;
            damped4 = out;
        }

        // Resonant, saturating low-pass on the low band.
        const Float4 low = c.low[j];
        // bv is the solved integrator input from the low band; bp is the band-pass and lp the
        // low-pass.
        const Float4 bv = (low - s1 * (g + k) - s2) * boomInputScale;
        const Float4 bp = s1 + bv;
        const Float4 lp = g * bp + s2;
        // Both saturations in one vector: lanes 0-1 the band-pass, 2-3 the low-pass.
        const Float4 saturated = saturatingTanhShortChain4 (Float4 { bp[0], bp[1], lp[0], lp[1] });
        // The integrator states take the saturated band-pass and low-pass in place of the linear
        // ones.
        s1 = Float4 { saturated[0], saturated[1], 0.0f, 0.0f } + bv;
        s2 = Float4 { saturated[2], saturated[3], 0.0f, 0.0f } + g * bp;

        const float boomLevel = c.boomLevel[j];
        const float soloMix = c.soloMix[j];
        const float mix = c.sectionMix[j];
        const float w3 = c.transientWeight[j];
        // Blends the decay gain into the onset gain by the transient weight: w3 = 0.125 with gains
        // 2 and 4 gives 0.875 x 2 + 0.125 x 4 = 2.25.
        const float bodyGain = (1.0f - w3) * c.decayGain[j] + w3 * c.onsetGain[j];
        // Solo hears only the resonator, with the floor keeping it audible at a boom amount of 0.
        const Float4 solo = boomOutputGain * juce::jmax (boomLevel, boomSoloFloor) * lp;
        Float4 out = solo;
        if (soloMix < 1.0f)
        {
            // Lanes 0-1 of sum hold mid plus high per channel.
            const Float4 sum = damped4 + Float4 { damped4[2], damped4[3], 0.0f, 0.0f };
            // The low band passes unchanged alongside the resonator's output.
            out = low + sum * bodyGain + boomOutputGain * boomLevel * lp;
            // Partial solo crossfades from the full mix toward the resonator alone.
            if (soloMix > 0.0f)
                out += (solo - out) * soloMix;
        }

        // While the section fades, the output crossfades from the delayed dry signal, which has
        // the same look-ahead delay as the wet path.
        if (mix < 1.0f)
        {
            const Float4 delayed { c.delayed[0][j], stereo ? c.delayed[1][j] : 0.0f, 0.0f, 0.0f };
            out = mix > 0.0f ? delayed + (out - delayed) * mix : delayed;
        }
        x[0][i] = out[0];
        if constexpr (stereo)
            x[1][i] = out[1];
    }

    if constexpr (damped)
        dampState = snapToZero4 (dampLv);
    // Mono stores only channel 0's resonator state, leaving channel 1's for the next stereo block.
    for (size_t l = 0; l < (stereo ? 2 : 1); ++l)
        boomState[l] = { s1[l], s2[l] };
}

// Keeps the new state in lanes 0 and 2 (channel 0 in both lane pairs) and puts lanes 1 and 3 back
// from before the chunk, for each split section, the emphasis and the damp.
void DrumBussBandSection::keepSecondChannel (const SplitState& saved) noexcept
{
    const Int4 firstChannel { -1, 0, -1, 0 };
    const auto restore = [&firstChannel] (Section& section, const Section& before)
    {
        section.s1 = select4 (firstChannel, section.s1, before.s1);
        section.s2 = select4 (firstChannel, section.s2, before.s2);
    };
    restore (splitFirst, saved.splitFirst);
    restore (upperSecond, saved.upperSecond);
    restore (upperFirst, saved.upperFirst);
    restore (midSecond, saved.midSecond);
    restore (outerSecond, saved.outerSecond);
    emphasisState = select4 (firstChannel, emphasisState, saved.emphasis);
    dampState = select4 (firstChannel, dampState, saved.damp);
}

// Passes the dry block through a low/high split at the low crossover with the high-crossover
// all-pass on the high side, crossfaded in by the section fade; while inactive the block is left
// alone and the states are cleared once.
void DrumBussBandSection::processDryCompensation (const juce::dsp::AudioBlock<float>& dryBlock) noexcept
{
    if (! bandSectionActive)
    {
        if (dryCompensationActive)
        {
            compFirst.reset();
            compSecond.reset();
            compAllPass.reset();
            dryCompensationActive = false;
        }
        return;
    }

    dryCompensationActive = true;
    const auto channels = dryBlock.getNumChannels();
    const auto n = dryBlock.getNumSamples();
    constexpr float fadeStep = 1.0f / (float) fadeSamples;
    int counter = blockStartFadeCounter; // follows the wet path's section fade

    // Exactly two channels take the pipelined stereo path; any other count goes through the
    // per-channel loop below.
    if (channels == 2)
    {
        compensateStereo (dryBlock.getChannelPointer (0), dryBlock.getChannelPointer (1), (int) n, counter);
        return;
    }

    // Channel 0 in lanes 0 and 2, every other channel through the second set
    // (lanes 1 and 3), one after the other within each sample.
    const Int4 lowLanes = firstPairMask;
    // Low-crossover low-pass plus the high-crossover all-pass of the low-crossover high-pass; lane
    // 0 of the result is channel 0's value, lane 1 the second set's.
    const auto compensate = [this, &lowLanes] (Float4 x)
    {
        Float4 high, band, low;
        compFirst.step (x, high, band, low);
        Float4 high2, band2, low2;
        // Second stage: lanes 0-1 take the low-passes, lanes 2-3 the high-passes of lanes 0-1.
        compSecond.step (Float4 { low[0], low[1], high[0], high[1] }, high2, band2, low2);
        const Float4 split = select4 (lowLanes, low2, high2);
        Float4 high3, band3, low3;
        // Only the high side goes through the all-pass; lanes 0-1 are fed zero.
        compAllPass.step (Float4 { 0.0f, 0.0f, split[2], split[3] }, high3, band3, low3);
        const Float4 allPassed = compAllPass.allPass (high3, band3, low3);
        return Float4 { split[0] + allPassed[2], split[1] + allPassed[3], 0.0f, 0.0f };
    };

    const Int4 firstChannel { -1, 0, -1, 0 };
    const Int4 secondChannel { 0, -1, 0, -1 };
    for (size_t i = 0; i < n; ++i)
    {
        stepSectionFade (counter);
        const float mix = (float) counter * fadeStep;
        // A mix of 0.5 lands halfway between dry and compensated.
        const auto blend = [mix] (float x, float compensated)
        { return mix >= 1.0f ? compensated : (mix > 0.0f ? x + (compensated - x) * mix : x); };

        for (size_t ch = 0; ch < channels; ++ch)
        {
            // One channel at a time: the other set's lanes keep their state.
            const Int4 lanes = ch == 0 ? firstChannel : secondChannel;
            // splat4 feeds all four lanes, so the lanes this channel does not own are put back
            // from this copy afterwards.
            const Section before[3] = { compFirst, compSecond, compAllPass };
            float* sample = dryBlock.getChannelPointer (ch) + i;
            const Float4 y = compensate (splat4 (*sample));
            Section* sections[3] = { &compFirst, &compSecond, &compAllPass };
            for (size_t s = 0; s < 3; ++s)
            {
                sections[s]->s1 = select4 (lanes, sections[s]->s1, before[s].s1);
                sections[s]->s2 = select4 (lanes, sections[s]->s2, before[s].s2);
            }
            *sample = blend (*sample, y[ch == 0 ? 0 : 1]);
        }
    }
}
// Both channels side by side, the three sections in a pipeline: in each step
// the first section takes sample t, the second sample t - 1 and the all-pass
// sample t - 2, so that the three recurrences overlap.
void DrumBussBandSection::compensateStereo (float* left, float* right, int n, int counter) noexcept
{
    constexpr float fadeStep = 1.0f / (float) fadeSamples;
    const Int4 lowLanes = firstPairMask;
    // Works on local copies and writes them back at the end.
    Section first = compFirst, second = compSecond, allPass = compAllPass;

    constexpr int chunk = 128;
    // The section fade is stepped ahead for each chunk, so the pipelined finish can read the mix
    // of an older sample; counter carries on across chunks.
    float mixes[chunk];
    for (int offset = 0; offset < n; offset += chunk)
    {
        const int m = juce::jmin (chunk, n - offset);
        float* l = left + offset;
        float* r = right + offset;
        for (int t = 0; t < m; ++t)
        {
            stepSectionFade (counter);
            mixes[t] = (float) counter * fadeStep;
        }

        // Feeds both channels into lanes 0-1 and repacks low to lanes 0-1, high to lanes 2-3, as
        // the second stage expects.
        const auto split = [&first, &l, &r] (int t)
        {
            Float4 high, band, low;
            first.step (Float4 { l[t], r[t], 0.0f, 0.0f }, high, band, low);
            return Float4 { low[0], low[1], high[0], high[1] };
        };
        const auto splitAgain = [&second, &lowLanes] (Float4 in)
        {
            Float4 high, band, low;
            second.step (in, high, band, low);
            return select4 (lowLanes, low, high);
        };
        // Runs the all-pass on the high side, adds the low side and blends the result into the
        // output sample.
        const auto finish = [&allPass, &l, &r, &mixes] (Float4 bands, int t)
        {
            Float4 high, band, low;
            allPass.step (Float4 { 0.0f, 0.0f, bands[2], bands[3] }, high, band, low);
            const Float4 allPassed = allPass.allPass (high, band, low);
            const float mix = mixes[t];
            const auto blend = [mix] (float x, float compensated)
            { return mix >= 1.0f ? compensated : (mix > 0.0f ? x + (compensated - x) * mix : x); };
            l[t] = blend (l[t], bands[0] + allPassed[2]);
            r[t] = blend (r[t], bands[1] + allPassed[3]);
        };

        // A single sample needs no pipeline.
        if (m == 1)
        {
            finish (splitAgain (split (0)), 0);
            continue;
        }
        // With m = 3: split runs on 0 and 1 and splitAgain on 0; the loop's one pass splits 2,
        // splits 1 again and finishes 0; the tail finishes 1 and 2. Each section still steps its
        // samples in order.
        const Float4 firstOut = split (0);
        Float4 nextFirstOut = split (1);
        Float4 secondOut = splitAgain (firstOut);
        for (int t = 2; t < m; ++t)
        {
            const Float4 newest = split (t);
            const Float4 newer = splitAgain (nextFirstOut);
            // finish writes sample t - 2 only after split has read sample t, so no read sees an
            // overwritten sample.
            finish (secondOut, t - 2);
            secondOut = newer;
            nextFirstOut = newest;
        }
        const Float4 last = splitAgain (nextFirstOut);
        finish (secondOut, m - 2);
        finish (last, m - 1);
    }

    // The states carry over to the next call.
    compFirst = first;
    compSecond = second;
    compAllPass = allPass;
}
} // namespace Lanternmoth
