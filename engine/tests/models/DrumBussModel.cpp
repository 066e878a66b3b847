/*
 * Runs the drum-buss chain over a double block in three stages. First a feed-forward compressor
 * whose threshold, ratio and make-up follow one amount; then a drive at twice the rate, crossfaded
 * against a latency-matched clean copy; then the band section on at most two channels. prepare()
 * must run first: it builds the oversampler, sizes the clean buffer and the delay, sets 20 ms
 * smoothers and ends in reset(). Setters only move targets. The smoothers, envelope and fade
 * counter carry state from block to block.
 */
#include "engine/tests/models/DrumBussModel.h"

#include <cmath>
#include <vector>

namespace Lanternmoth::Models
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<double>;

// The framework's designs are single precision, as the module's are.
Coefficients::Ptr toDouble (const juce::dsp::IIR::Coefficients<float>::Ptr& c)
{
    const auto* r = c->getRawCoefficients();
    // getRawCoefficients holds b0, b1, b2, a1, a2 with a0 already divided out, so a0 is rebuilt as
    // 1.
    return new Coefficients (r[0], r[1], r[2], 1.0, r[3], r[4]);
}

// Anything at or below -100 dB gives exactly 0.
double decibelsToGain (double dB) { return dB <= -100.0 ? 0.0 : std::pow (10.0, dB * 0.05); }

double gainToDecibels (double gain)
{
    // The tiny offset keeps log10 off zero: a gain of 0 gives about -180 dB, which the clamp
    // raises to -100.
    const double g = gain + 1.0e-9;
    return g > 0.0 ? std::max (-100.0, 20.0 * std::log10 (g)) : -100.0;
}

// Maps 0..100 to a linear gain: 0 gives 1, 50 gives 10^(0.5^1.6 * 0.297) ≈ 1.25, and 100 gives
// 10^0.297 ≈ 1.98.
double driveGain (double amount) { return std::pow (10.0, std::pow (amount * 0.01, 1.6) * 0.297); }

double asymmetric (double a) { return a > 0.0 ? a / std::sqrt (1.0 + 1.5 * a * a) : a / std::sqrt (1.0 + 0.7 * a * a); }

double shape (int mode, double a)
{
    // Modes 0 to 2 pick a curve; any other value, 3 included, takes the asymmetric curve followed
    // by tanh.
    switch (mode)
    {
        case 0: return a / std::sqrt (1.0 + a * a);
        case 1: return asymmetric (a);
        case 2: return a / std::pow (1.0 + std::pow (std::abs (a), 8.0), 1.0 / 8.0);
        default:
        {
            const double b = asymmetric (a);
            return std::tanh (1.6 * (b - 0.2 * b * b));
        }
    }
}
} // namespace

void DrumBussModel::prepare (double rate, int maximumBlockSize, int channels)
{
    sampleRate = rate;
    channelCount = std::max (1, channels);
    bandSection.prepare (rate, maximumBlockSize);
    // The attack and release coefficients depend on sampleRate, so they are recomputed after it is
    // set.
    setAttack (attackMs);
    setRelease (releaseMs);

    using Design = juce::dsp::IIR::Coefficients<float>;
    sideChainFilter.coefficients = toDouble (Design::makeHighPass (rate, 80.0f, 0.707f));
    for (int c = 0; c < 2; ++c)
    {
        hardShelf[c].coefficients = toDouble (Design::makeLowShelf (rate, 100.0f, 0.707f, std::pow (10.0f, 0.2f)));
        driveHighPass[c].coefficients = toDouble (Design::makeHighPass (rate, 20.0f, 0.707f));
    }

    using Oversampling = juce::dsp::Oversampling<double>;
    oversampler = std::make_unique<Oversampling> ((size_t) channelCount);
    oversampler->clearOversamplingStages();
    // A single stage means the drive runs at twice the rate. Integer latency lets a whole-sample
    // delay match the clean path.
    oversampler->addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler->setUsingIntegerLatency (true);
    oversampler->initProcessing ((size_t) maximumBlockSize);
    latency = (int) (oversampler->getLatencyInSamples() + 0.5);

    // At least 1, so the delay line stays valid if the latency rounds to 0.
    latencyDelay.setMaximumDelayInSamples (std::max (1, latency));
    latencyDelay.prepare ({ rate, (juce::uint32) maximumBlockSize, (juce::uint32) channelCount });
    latencyDelay.setDelay ((double) latency);
    clean.setSize (channelCount, maximumBlockSize);

    // 20 ms ramps, for example 960 steps at 48 kHz.
    const auto steps = (int) std::floor (rate * 0.02);
    for (auto* s : { &driveSmoother, &makeupSmoother, &compAmountSmoother })
        s->reset (steps);
    driveSmoother.setCurrentAndTargetValue (0.0);
    makeupSmoother.setCurrentAndTargetValue (1.0);
    compAmountSmoother.setCurrentAndTargetValue (0.0);
    reset();
}

void DrumBussModel::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();
    latencyDelay.reset();
    sideChainFilter.reset();
    for (int c = 0; c < 2; ++c)
    {
        hardShelf[c].reset();
        driveHighPass[c].reset();
    }
    bandSection.reset();
    compEnvelope = 0.0;
    driveFadeCounter = 0;
    driveWasRunning = false;
    gainReductionDb = 0.0;
}

void DrumBussModel::setAttack (float ms)
{
    attackMs = juce::jlimit (0.1f, 50.0f, ms);
    attackCoef = std::exp (-1.0f / (attackMs * 0.001f * (float) sampleRate));
}

void DrumBussModel::setRelease (float ms)
{
    releaseMs = juce::jlimit (20.0f, 500.0f, ms);
    releaseCoef = std::exp (-1.0f / (releaseMs * 0.001f * (float) sampleRate));
}

void DrumBussModel::process (const juce::dsp::AudioBlock<double>& block)
{
    compAmountSmoother.setTargetValue (compAmount);
    makeupSmoother.setTargetValue (decibelsToGain (6.0 * compAmount / 100.0));
    bandSection.updateTargets();

    // Compression keeps running while either ramp moves, so lowering the amount to 0 fades the
    // reduction and make-up out instead of cutting them.
    if (compAmount > 0.0f || makeupSmoother.isSmoothing() || compAmountSmoother.isSmoothing())
        compress (block);
    else
        gainReductionDb = 0.0;

    // The drive covers only the channels the oversampler and clean buffer were prepared for.
    drive (block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), (size_t) channelCount)));
    bandSection.process (block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), (size_t) 2)));
}

void DrumBussModel::compress (const juce::dsp::AudioBlock<double>& block)
{
    const size_t nch = block.getNumChannels();
    double threshold = 0.0, ratio = 1.0;
    const auto map = [&threshold, &ratio] (double c)
    {
        // Amount 100 gives -24 dB and 4:1; amount 50 gives -12 dB and 2.5:1.
        threshold = -24.0 * c / 100.0;
        ratio = 1.0 + 3.0 * c / 100.0;
    };
    map (compAmountSmoother.getCurrentValue());
    const bool amountRamping = compAmountSmoother.isSmoothing();

    double minK = 1.0;
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        if (amountRamping)
            map (compAmountSmoother.getNextValue());

        double x = 0.0;
        for (size_t c = 0; c < nch; ++c)
            x += block.getChannelPointer (c)[i];
        // The side chain is the channel average, high-passed and rectified. The max keeps the
        // divisor at least 1.
        const double s = std::abs (sideChainFilter.processSample (x / (double) std::max ((size_t) 1, nch)));
        const double coef = s > compEnvelope ? attackCoef : releaseCoef;
        compEnvelope = (1.0 - coef) * s + coef * compEnvelope;

        const double over = gainToDecibels (compEnvelope) - threshold;
        // Above threshold the gain is (1/ratio - 1) times the overshoot. Example: threshold -12,
        // ratio 2.5, envelope at -6 dB gives over = 6 and k = -3.6 dB, about 0.66.
        const double k = over > 0.0 ? decibelsToGain ((1.0 / ratio - 1.0) * over) : 1.0;
        const double h = makeupSmoother.getNextValue() * k;
        for (size_t c = 0; c < nch; ++c)
            block.getChannelPointer (c)[i] *= h;
        minK = std::min (minK, k);
    }
    // Reports the deepest reduction in the block, not the last one.
    gainReductionDb = gainToDecibels (minK);
}

void DrumBussModel::drive (const juce::dsp::AudioBlock<double>& block)
{
    const size_t nch = block.getNumChannels(), n = block.getNumSamples();
    const double target = driveSmoother.getTargetValue();
    const bool wanted = target > 0.001;
    // Requested also covers a ramp that is still falling toward zero after the target has reached
    // it.
    const bool requested = wanted || driveSmoother.getCurrentValue() > 0.001;

    // The clean path: the input delayed by the oversampler's latency.
    for (size_t c = 0; c < nch; ++c)
        for (size_t i = 0; i < n; ++i)
        {
            // The delay is fed in every block, drive or not, so the clean path already has current
            // history when a fade begins.
            latencyDelay.pushSample ((int) c, block.getChannelPointer (c)[i]);
            clean.setSample ((int) c, (int) i, latencyDelay.popSample ((int) c));
        }

    // Off and fully faded out: the output is the delayed input, which keeps the latency constant.
    if (! requested && driveFadeCounter == 0)
    {
        driveWasRunning = false;
        for (size_t c = 0; c < nch; ++c)
            juce::FloatVectorOperations::copy (block.getChannelPointer (c), clean.getReadPointer ((int) c), (int) n);
        return;
    }

    // On a restart after bypass, the oversampler and filters begin from zero state rather than
    // from stale audio.
    if (! driveWasRunning)
    {
        oversampler->reset();
        for (int c = 0; c < 2; ++c)
        {
            hardShelf[c].reset();
            driveHighPass[c].reset();
        }
        driveWasRunning = true;
    }

    const bool ramping = driveSmoother.isSmoothing();
    const double steadyGain = driveGain (driveSmoother.getCurrentValue());
    // Holds one gain per base-rate sample for the fade logic; it is prefilled with the steady gain
    // for when no ramp runs.
    std::vector<double> oddGains (n, steadyGain);

    auto up = oversampler->processSamplesUp (juce::dsp::AudioBlock<const double> (block));
    for (size_t j = 0; j < up.getNumSamples(); ++j)
    {
        const double h = ramping ? driveGain (driveSmoother.getNextValue()) : steadyGain;
        // The second sample of each oversampled pair records the gain for its base sample.
        if (j % 2 == 1)
            oddGains[j / 2] = h;
        for (size_t m = 0; m < up.getNumChannels(); ++m)
        {
            const size_t slot = m == 0 ? 0 : 1;
            double& x = up.getChannelPointer (m)[j];
            if (driveMode == 2)
                x = hardShelf[slot].processSample (x);
            // Gains below 1.001 skip the curve entirely; dividing by sqrt(h) takes back part of
            // the drive gain.
            if (h >= 1.001)
                x = shape (driveMode, x * h) / std::sqrt (h);
            x = driveHighPass[slot].processSample (x);
        }
    }
    auto down = block;
    oversampler->processSamplesDown (down);

    // Fully faded in and staying on: the driven signal is the output as is.
    if (wanted && driveFadeCounter == 64)
        return;

    // A rising ramp fades in only once it shapes; a stop fades out at once.
    const bool shapingAhead = driveGain (target) >= 1.001;
    for (size_t i = 0; i < n; ++i)
    {
        if (! wanted)
            driveFadeCounter = std::max (0, driveFadeCounter - 1);
        else if (! (shapingAhead && oddGains[i] < 1.001))
            driveFadeCounter = std::min (64, driveFadeCounter + 1);
        // Linear crossfade over 64 samples: 0 is the clean path and 1 is the driven one.
        const double mix = driveFadeCounter / 64.0;
        for (size_t c = 0; c < nch; ++c)
        {
            double& y = block.getChannelPointer (c)[i];
            const double x = clean.getSample ((int) c, (int) i);
            y = x + (y - x) * mix;
        }
    }
}
} // namespace Lanternmoth::Models
