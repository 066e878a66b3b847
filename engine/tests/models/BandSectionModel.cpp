/*
 * Runs a per-sample double-precision reference of the band section. Input goes through a 24-sample
 * look-ahead ring and is split into low, mid and high bands, with crunch, damp, transient shaping
 * and a saturating resonator applied before the bands are summed. updateTargets must run at each
 * block start to latch targets and decide whether the section runs. process fades the section and
 * boom solo through per-sample counters. processDryCompensation then replays the same section fade
 * on the dry copy, starting from the counter that process saved. When idle, only the look-ahead
 * runs, so latency does not change.
 */
#include "engine/tests/models/BandSectionModel.h"

#include <cmath>

namespace Lanternmoth::Models
{
namespace
{
// Gain on the part above the emphasis low-pass, applied before the crunch and divided out after
// it.
const double emphasisGain = std::pow (10.0, 0.52);
} // namespace

void BandSectionModel::prepare (double rate, int maximumBlockSize)
{
    sampleRate = rate;
    const auto fs = (float) rate;
    // The rate enters only through fs, so the emphasis corner stays at the same frequency in hertz
    // at every sample rate.
    emphasisCoef = std::exp (-34557.52f / fs);

    const juce::dsp::ProcessSpec mono { rate, (juce::uint32) maximumBlockSize, 1 };
    // One instance per channel slot, each prepared mono because processSample is always called
    // with channel 0.
    const auto setUp = [&mono] (LR* filters, LR::Type type, double hz)
    {
        for (int c = 0; c < 2; ++c)
        {
            filters[c].prepare (mono);
            filters[c].setType (type);
            filters[c].setCutoffFrequency (hz);
        }
    };
    setUp (lowSplit, LR::Type::lowpass, 150.0);
    setUp (upperSplit, LR::Type::highpass, 150.0);
    setUp (midSplit, LR::Type::lowpass, 6000.0);
    setUp (highSplit, LR::Type::highpass, 6000.0);
    setUp (compLow, LR::Type::lowpass, 150.0);
    setUp (compHigh, LR::Type::highpass, 150.0);
    setUp (compAllPass, LR::Type::allpass, 6000.0);
    setUp (crunchHighPass, LR::Type::highpass, 150.0);
    setUp (crunchLowPass, LR::Type::lowpass, 6000.0);

    // The framework's standard high-pass design, in single precision.
    const auto design = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 100.0f, 0.707f);
    const auto* t = design->getRawCoefficients();
    // getRawCoefficients yields b0, b1, b2, a1 and a2, already divided by a0, so the double filter
    // is rebuilt with a0 set to 1.
    transientFilter.coefficients = new juce::dsp::IIR::Coefficients<double> (t[0], t[1], t[2], 1.0, t[3], t[4]);
    // Coefficient exp(-1/(fs·τ)); at 48 kHz the 3 ms attack gives about 0.9931 per sample.
    coefAttack3ms = std::exp (-1.0f / (fs * 0.003f));
    coefRelease10ms = std::exp (-1.0f / (fs * 0.01f));
    coefRelease40ms = std::exp (-1.0f / (fs * 0.04f));

    // Both updates read sampleRate, so it must already hold the new rate here.
    updateDamp();
    updateBoom();

    // 20 ms ramps: 960 steps at 48 kHz and 882 at 44.1 kHz; the smoothers then start on target, so
    // no ramp follows prepare.
    const auto steps = (int) std::floor (rate * 0.02);
    for (auto* s : { &boomAmountSmoother, &onsetGainSmoother, &decayGainSmoother })
        s->reset (steps);
    boomAmountSmoother.setCurrentAndTargetValue (boomAmount / 100.0);
    onsetGainSmoother.setCurrentAndTargetValue (1.0);
    decayGainSmoother.setCurrentAndTargetValue (1.0);
    reset();
}

void BandSectionModel::reset()
{
    for (auto* set :
         { lowSplit, upperSplit, midSplit, highSplit, compLow, compHigh, compAllPass, crunchHighPass, crunchLowPass })
        for (int c = 0; c < 2; ++c)
            set[c].reset();
    for (auto* f : { &dampMid[0], &dampMid[1], &dampHigh[0], &dampHigh[1], &transientFilter })
        f->reset();
    for (auto& c : crunchPath)
        c.clear();
    for (auto& ring : lookaheadRing)
        ring.fill (0.0);
    lookaheadPos[0] = lookaheadPos[1] = 0;
    crunchFadeState = crunchFadeCounter = 0;
    bandSectionActive = dryCompensationActive = sectionRequested = false;
    sectionFadeCounter = blockStartFadeCounter = soloFadeCounter = 0;
    envFast = envSlow = 0.0;
    for (auto& s : boomState)
        s[0] = s[1] = 0.0;
    emphasisState[0] = emphasisState[1] = 0.0;
}

void BandSectionModel::setDamp (float hz)
{
    hz = juce::jlimit (2000.0f, 20000.0f, hz);
    if (hz != dampHz)
    {
        dampHz = hz;
        updateDamp();
    }
}

void BandSectionModel::setBoomFreq (float hz)
{
    boomFreq = juce::jlimit (30.0f, 150.0f, hz);
    updateBoom();
}

void BandSectionModel::setBoomDecay (float x)
{
    boomDecay = juce::jlimit (0.0f, 100.0f, x);
    updateBoom();
}

void BandSectionModel::updateDamp()
{
    const auto fs = (float) sampleRate;
    // The cutoff stays below 0.48·fs so tan stays finite; at 48 kHz that bound is 23040 Hz, above
    // the 20 kHz clamp.
    const float f = dampHz < 1.0f ? 1.0f : std::min (dampHz, std::max (1.0f, 0.48f * fs));
    const float K = std::tan (juce::MathConstants<float>::pi * f / fs);
    const float b = K / (K + 1.0f), a1 = (K - 1.0f) / (K + 1.0f);
    // First-order bilinear low-pass (b0 = b1, a0 = 1, a1); one coefficient object is shared by all
    // four damp filters.
    juce::dsp::IIR::Coefficients<double>::Ptr c = new juce::dsp::IIR::Coefficients<double> (b, b, 1.0, a1);
    for (auto* f1 : { &dampMid[0], &dampMid[1], &dampHigh[0], &dampHigh[1] })
        f1->coefficients = c;
}

void BandSectionModel::updateBoom()
{
    boomG = std::tan (juce::MathConstants<float>::pi * boomFreq / (float) sampleRate);
    // Damping: decay 0 gives 1.5, 50 gives 0.775 and 100 gives 0.05, so a higher decay gives a
    // more resonant filter.
    boomK = 1.5f - boomDecay * 1.45f / 100.0f;
}

void BandSectionModel::updateTargets()
{
    crunchOn = crunch > 0.001f;
    if (crunchOn) // a fade-out keeps the drive it fades from
    {
        // Crunch 50 gives drive 7.3 and norm √7.3 ≈ 2.70; crunch 100 gives 13.6 and about 3.69.
        crunchDrive = 1.0 + crunch * 12.6 / 100.0;
        crunchNorm = std::max (1.0, std::sqrt (crunchDrive));
    }
    boomAmountSmoother.setTargetValue (boomAmount / 100.0);
    const double t = transients / 100.0;
    const double N = std::pow (std::abs (t), 0.7);
    // t = 1 gives onset gain 10^0.6 ≈ 3.98 and decay gain 10^0.3 ≈ 2.0; t = −1 leaves onsets at 1
    // and sets decay gain to 1 − N = 0.
    onsetGainSmoother.setTargetValue (t >= 0.0 ? std::pow (10.0, 12.0 * N * 0.05) : 1.0);
    decayGainSmoother.setTargetValue (t >= 0.0 ? std::pow (10.0, 6.0 * N * 0.05) : 1.0 - N);

    // Any setting away from neutral, or any smoother still ramping, requests the section; damp
    // counts only below 19 kHz.
    sectionRequested = boomAmount > 0.0f || boomAmountSmoother.isSmoothing() || crunch > 0.0f || dampHz < 19000.0f
                       || std::abs (transients) > 0.0f || onsetGainSmoother.isSmoothing()
                       || decayGainSmoother.isSmoothing() || boomSolo;
    // The section stays active while the counter is above zero, so a fade-out can finish after
    // every setting returns to neutral.
    bandSectionActive = sectionRequested || sectionFadeCounter > 0;
}

// Per-sample crunch states: 0 is idle with the path not run; 1 is a 64-sample warm-up in which the
// path runs but fade stays 0; 2 fades in; 3 is fully on; 4 fades out back to idle.
void BandSectionModel::stepCrunchFade (double& fade, bool& active)
{
    fade = 0.0;
    active = true;
    switch (crunchFadeState)
    {
        case 1:
            if (! crunchOn)
            {
                crunchFadeState = 0;
                active = false;
            }
            else if (++crunchFadeCounter == fadeSamples)
            {
                crunchFadeState = 2;
                crunchFadeCounter = 0;
            }
            break;
        case 2:
            if (crunchOn)
            {
                fade = crunchFadeCounter / (double) fadeSamples;
                if (++crunchFadeCounter == fadeSamples)
                {
                    crunchFadeState = 3;
                    crunchFadeCounter = 0;
                }
            }
            else
            {
                crunchFadeState = 4;
                // The counter is mirrored so the fade-out starts at the level already reached:
                // counter 16 (fade 0.25) becomes 48, and 1 − 48/64 is again 0.25.
                crunchFadeCounter = fadeSamples - crunchFadeCounter;
                fade = 1.0 - crunchFadeCounter / (double) fadeSamples;
            }
            break;
        case 3:
            fade = 1.0;
            if (! crunchOn)
            {
                crunchFadeState = 4;
                crunchFadeCounter = 0;
            }
            break;
        case 4:
            // A fade-out runs to its end even if crunch comes back on; process restarts the
            // warm-up only from state 0.
            fade = 1.0 - crunchFadeCounter / (double) fadeSamples;
            if (++crunchFadeCounter == fadeSamples)
            {
                crunchFadeState = 0;
                crunchFadeCounter = 0;
            }
            break;
        default: active = false; break;
    }
}

void BandSectionModel::stepSectionFade (int& counter) const
{
    // Moves one step per sample toward fadeSamples or zero, so a full fade takes 64 samples.
    counter = sectionRequested ? std::min (fadeSamples, counter + 1) : std::max (0, counter - 1);
}

void BandSectionModel::process (const juce::dsp::AudioBlock<double>& block)
{
    const int K = (int) std::min ((size_t) 2, block.getNumChannels());
    const size_t n = block.getNumSamples();
    // Saved so processDryCompensation can replay this block's section fade from the same start.
    blockStartFadeCounter = sectionFadeCounter;

    // Idle path: only the look-ahead ring runs, which keeps the 24-sample latency, and the crunch
    // machine is forced to idle.
    if (! bandSectionActive)
    {
        crunchFadeState = crunchFadeCounter = 0;
        for (int l = 0; l < K; ++l)
            for (size_t i = 0; i < n; ++i)
            {
                double& x = block.getChannelPointer ((size_t) l)[i];
                const double out = lookaheadRing[l][(size_t) lookaheadPos[l]];
                lookaheadRing[l][(size_t) lookaheadPos[l]] = x;
                lookaheadPos[l] = (lookaheadPos[l] + 1) % delaySamples;
                x = out;
            }
        return;
    }

    // Starting from idle clears the crunch models before their warm-up.
    if (crunchOn && crunchFadeState == 0)
    {
        for (auto& c : crunchPath)
            c.clear();
        crunchFadeState = 1;
        crunchFadeCounter = 0;
    }

    for (size_t i = 0; i < n; ++i)
    {
        double fade = 0.0;
        bool active = false;
        stepCrunchFade (fade, active);
        stepSectionFade (sectionFadeCounter);
        const double sectionMix = sectionFadeCounter / (double) fadeSamples;
        soloFadeCounter = boomSolo ? std::min (fadeSamples, soloFadeCounter + 1) : std::max (0, soloFadeCounter - 1);
        const double soloMix = soloFadeCounter / (double) fadeSamples;
        const double E = boomAmountSmoother.getNextValue();
        const double go = onsetGainSmoother.getNextValue();
        const double gd = decayGainSmoother.getNextValue();

        // The band split uses the input from delaySamples ago, while the crunch path below takes
        // the current input.
        double cur[2] {}, delayed[2] {};
        double sum = 0.0;
        for (int l = 0; l < K; ++l)
        {
            cur[l] = block.getChannelPointer ((size_t) l)[i];
            delayed[l] = lookaheadRing[l][(size_t) lookaheadPos[l]];
            lookaheadRing[l][(size_t) lookaheadPos[l]] = cur[l];
            lookaheadPos[l] = (lookaheadPos[l] + 1) % delaySamples;
            sum += delayed[l];
        }

        // Transient detector: W stays near 1 while the level rises or holds.
        const double v = std::abs (transientFilter.processSample (sum / K));
        // Both envelopes attack at 3 ms, but the fast one releases at 10 ms and the slow one at 40
        // ms, so on a decay fast drops below slow and W falls.
        envFast = (1.0 - (v > envFast ? coefAttack3ms : coefRelease10ms)) * v
                  + (v > envFast ? coefAttack3ms : coefRelease10ms) * envFast;
        envSlow = (1.0 - (v > envSlow ? coefAttack3ms : coefRelease40ms)) * v
                  + (v > envSlow ? coefAttack3ms : coefRelease40ms) * envSlow;
        // The offset gives W = 0 rather than NaN in silence; cubing lowers the onset weight
        // quickly, so W = 0.5 gives w3 = 0.125.
        const double W = juce::jlimit (0.0, 1.0, envFast / (envSlow + 1.0e-6));
        const double w3 = W * W * W;

        for (int l = 0; l < K; ++l)
        {
            const double a = crunchLowPass[l].processSample (0, crunchHighPass[l].processSample (0, cur[l]));
            // The emphasis low-pass keeps running while crunch is inactive, so its state is
            // current when crunch starts.
            emphasisState[l] = (1.0 - emphasisCoef) * a + emphasisCoef * emphasisState[l];
            double u = 0.0;
            if (active)
            {
                const double e = (a - emphasisState[l]) * emphasisGain + emphasisState[l];
                auto& crunchModel = crunchPath[l];
                const double d = crunchModel.process (e, crunchDrive, crunchNorm);
                crunchModel.deemphasisState = (1.0 - emphasisCoef) * d + emphasisCoef * crunchModel.deemphasisState;
                u = (d - crunchModel.deemphasisState) / emphasisGain + crunchModel.deemphasisState;
            }

            const double low = lowSplit[l].processSample (0, delayed[l]);
            const double upper = upperSplit[l].processSample (0, delayed[l]);
            const double mid = midSplit[l].processSample (0, upper);
            const double high = highSplit[l].processSample (0, upper);

            // Resonant, saturating low-pass (the "Boom").
            const double g = boomG, k = boomK;
            // Zero-delay-feedback state-variable form: bv is g times the high-pass, bp is the
            // band-pass and lp the low-pass; tanh in the state updates saturates the resonance.
            // Only lp is used.
            double& s1 = boomState[l][0];
            double& s2 = boomState[l][1];
            const double bv = (low - s1 * (g + k) - s2) * g / (g * (g + k) + 1.0);
            const double bp = s1 + bv;
            const double lp = g * bp + s2;
            s1 = std::tanh (bp) + bv;
            s2 = std::tanh (lp) + g * bp;

            // The 0.001 floor keeps the soloed resonator audible at boom amount zero.
            const double solo = 6.0 * std::max (E, 0.001) * lp;
            double out = solo;
            // Once solo is fully in, the damp filters are skipped and hold their state until solo
            // fades out.
            if (soloMix < 1.0)
            {
                const double midX = fade <= 0.0 ? mid : (fade >= 1.0 ? u : mid + (u - mid) * fade);
                const double body = dampMid[l].processSample (midX) + dampHigh[l].processSample (high);
                out = low + (1.0 - w3) * body * gd + w3 * body * go + 6.0 * E * lp;
                out += (solo - out) * soloMix;
            }
            // Crossfades against the plain look-ahead output, so at mix 0 the delayed input passes
            // unchanged.
            if (sectionMix < 1.0)
                out = delayed[l] + (out - delayed[l]) * sectionMix;
            block.getChannelPointer ((size_t) l)[i] = out;
        }
    }
}

void BandSectionModel::processDryCompensation (const juce::dsp::AudioBlock<double>& dry)
{
    // The compensation filters are reset once on going idle, tracked by dryCompensationActive.
    if (! bandSectionActive)
    {
        if (dryCompensationActive)
        {
            for (int c = 0; c < 2; ++c)
            {
                compLow[c].reset();
                compHigh[c].reset();
                compAllPass[c].reset();
            }
            dryCompensationActive = false;
        }
        return;
    }

    dryCompensationActive = true;
    // Replays the counter path of process, which needs sectionRequested unchanged between the two
    // calls.
    int counter = blockStartFadeCounter;
    for (size_t i = 0; i < dry.getNumSamples(); ++i)
    {
        stepSectionFade (counter);
        const double mix = counter / (double) fadeSamples;
        for (size_t j = 0; j < dry.getNumChannels(); ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            double& x = dry.getChannelPointer (j)[i];
            // Low plus the all-pass of high equals the split's low + mid + high, since the 6 kHz
            // low- and high-pass pair sums to an all-pass, so the dry copy gets the same phase.
            const double compensated = compLow[slot].processSample (0, x)
                                       + compAllPass[slot].processSample (0, compHigh[slot].processSample (0, x));
            x += (compensated - x) * mix;
        }
    }
}
} // namespace Lanternmoth::Models
