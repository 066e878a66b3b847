/*
 * Processes a drum-buss block in three stages: a feed-forward compressor whose threshold, ratio
 * and make-up all follow one 0..100 amount, a 2x oversampled waveshaping drive, and the band
 * section. process runs the compressor only while the amount or its smoothers are not settled at
 * zero, then the drive in chunks no longer than the prepared block size, then the band section on
 * at most two channels. The drive adds the same latency whether it is idle, fading or fully in.
 * When idle, the block goes through latencyDelay; when starting or stopping, it crossfades against
 * a latency-delayed clean copy, and latencyTail keeps recent input so the delay can be refilled
 * after a fully driven stretch. prepare must run before process; it sizes every buffer and sets
 * latencySamples.
 */
#include "engine/DrumBussModule.h"

#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace Lanternmoth
{
namespace
{
using namespace VectorMath;

// Ramp time of all three smoothers; prepare turns it into whole steps, e.g. 882 at 44.1 kHz.
constexpr double smoothingSeconds = 0.02;

constexpr float sideChainHighPassHz = 80.0f;
constexpr float filterQ = 0.707f;
constexpr float hardShelfHz = 100.0f;
const float hardShelfGain = std::pow (10.0f, 0.2f); // +4 dB
constexpr float driveHighPassHz = 20.0f;

// At amount 100 the threshold is -24 dB and the ratio 1 + 3 = 4:1; at 50 they are -12 dB and
// 2.5:1.
constexpr float maxThresholdDb = -24.0f;
constexpr float maxExtraRatio = 3.0f;
constexpr float maxMakeupDb = 6.0f;
// Added before the log so that silence gives a finite level: gain 0 reads as about -180 dB, then
// clamps to floorDb.
constexpr float detectorFloor = 1.0e-9f;
constexpr size_t compressorChunk = 128;
constexpr float floorDb = -100.0f;
constexpr float decibelsPerNeper = 8.685889638f;  // 20 / ln 10
constexpr float nepersPerDecibel = 0.1151292546f; // ln 10 / 20

constexpr float driveActiveAbove = 0.001f;
// Gains below this leave samples unshaped; driveGainFor passes it at a drive amount of about 1.7.
constexpr float driveShapeFrom = 1.001f;
// Beyond this the curves are flat to float precision; it keeps |a|^8 finite.
constexpr float shapeInputLimit = 1.0e4f;

// Oversampler stage: half-band polyphase IIR, steeper and deeper going up.
constexpr float upTransition = 0.05f;
// halfBand gets these same values, so its latency matches the one the framework's oversampler
// reports.
constexpr float upStopBandDb = -90.0f;
constexpr float downTransition = 0.06f;
constexpr float downStopBandDb = -75.0f;

// The result is never below -100 dB. A gain below -1e-9, or NaN, fails the g > 0 test and also
// gives floorDb; e.g. 0.5 gives about -6.02 dB.
float gainToDecibelsFloored (float gain) noexcept
{
    const float g = gain + detectorFloor;
    return g > 0.0f ? juce::jmax (floorDb, decibelsPerNeper * std::log (g)) : floorDb;
}

// Anything at or below -100 dB is exactly 0, so a floored level converts back to silence; e.g. -6
// dB gives about 0.501.
float decibelsToGainFloored (float dB) noexcept { return dB <= floorDb ? 0.0f : std::exp (dB * nepersPerDecibel); }

// One-pole coefficient exp(-1 / time in samples); e.g. 1 ms at 44.1 kHz is 44.1 samples, giving
// about 0.9776.
float detectorCoefficient (float ms, double sampleRate) noexcept
{
    return std::exp (-1.0f / (ms * 0.001f * (float) sampleRate));
}

// Make-up gain for a compressor amount of 0..100: 0 to 6 dB.
float makeupGainFor (float amount) noexcept { return decibelsToGainFloored (maxMakeupDb * amount / 100.0f); }

// Drive gain h for an amount of 0..100: 1 at 0, about 1.98 at 100.
float driveGainFor (float amount) noexcept { return std::pow (10.0f, std::pow (amount * 0.01f, 1.6f) * 0.297f); }

// The two asymmetric square-root curves: softer on the positive side.
inline Float4 asymmetric (Float4 a) noexcept
{
    // Per lane: positive inputs take 1.5, all others (NaN too) 0.7; at a = 1 that gives about
    // 0.632, at a = -1 about -0.767.
    const Float4 curve = a > 0.0f ? splat4 (1.5f) : splat4 (0.7f);
    return a / sqrt4 (1.0f + curve * a * a);
}

// The curve is picked at compile time, so each drive loop runs without a per-sample branch. Soft,
// medium and hard have slope 1 at zero; in thick tube, the argument to saturatingTanh4 rises with
// slope 1.6.
template <int mode>
inline Float4 driveShape (Float4 a) noexcept
{
    if constexpr (mode == DrumBussModule::soft)
    {
        return a / sqrt4 (1.0f + a * a);
    }
    else if constexpr (mode == DrumBussModule::medium)
    {
        return asymmetric (a);
    }
    else if constexpr (mode == DrumBussModule::hard)
    {
        // a / (1 + a^8)^(1/8) keeps near 1 up to the knee and then turns over sharply: at a = 1 it
        // gives about 0.917, against 0.707 for soft.
        const Float4 a2 = a * a;
        const Float4 a4 = a2 * a2;
        // Eighth root as three square roots.
        return a / sqrt4 (sqrt4 (sqrt4 (1.0f + a4 * a4)));
    }
    else
    {
        const Float4 b = asymmetric (a);
        return saturatingTanh4 (1.6f * (b - 0.2f * b * b));
    }
}

// Runs a one-channel filter over n samples in place.
void filterInPlace (juce::dsp::IIR::Filter<float>& filter, float* samples, size_t n) noexcept
{
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, n);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// Four samples at twice the rate through the curve, where h shapes at all.
template <int mode>
inline Float4 shapeFour (Float4 x, Float4 h) noexcept
{
    // The input is scaled by h and shaped, then divided by sqrt(h). For example, soft at h = 1.98
    // and x = 0.5: a = 0.99, the curve gives 0.7035, and 0.7035 / 1.407 returns 0.5.
    const Float4 a = x * h;
    // a > limit ? limit : a, then b < -limit ? -limit : b (NaN passes).
    const Float4 bounded = max4 (splat4 (-shapeInputLimit), min4 (splat4 (shapeInputLimit), a));
    const Float4 shaped = driveShape<mode> (bounded) / sqrt4 (h);
    // Lane-wise select: where h is below driveShapeFrom the sample passes exactly as it came, so a
    // unity gain never colours the signal.
    return h >= driveShapeFrom ? shaped : x;
}

} // namespace

// Works out the detector coefficients at the default 44.1 kHz, so the setters and process have
// valid values before prepare; prepare redoes them for the real rate.
DrumBussModule::DrumBussModule()
{
    attackCoef = detectorCoefficient (attackMs, sampleRate);
    releaseCoef = detectorCoefficient (releaseMs, sampleRate);
}

void DrumBussModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // Block size and channel count are raised to at least 1, so no buffer is sized zero.
    const int maximumBlockSize = (int) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    preparedBlockSize = maximumBlockSize;
    const auto channels = (size_t) juce::jmax ((juce::uint32) 1, spec.numChannels);

    bandSection.prepare (sampleRate, maximumBlockSize);

    attackCoef = detectorCoefficient (attackMs, sampleRate);
    releaseCoef = detectorCoefficient (releaseMs, sampleRate);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    sideChainFilter.coefficients = Coefficients::makeHighPass (sampleRate, sideChainHighPassHz, filterQ);
    hardShelf.setCoefficients (
        Coefficients::makeLowShelf (sampleRate, hardShelfHz, filterQ, hardShelfGain)->getRawCoefficients());
    driveHighPass.setCoefficients (
        Coefficients::makeHighPass (sampleRate, driveHighPassHz, filterQ)->getRawCoefficients());

    using Oversampling = juce::dsp::Oversampling<float>;
    // Created only here, so process does nothing until prepare has run. The stage list is cleared
    // first, leaving one 2x stage.
    oversampler = std::make_unique<Oversampling> (channels);
    oversampler->clearOversamplingStages();
    oversampler->addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, upTransition, upStopBandDb,
                                       downTransition, downStopBandDb);
    // Whole-sample latency lets latencyDelay and latencyTail match it exactly.
    oversampler->setUsingIntegerLatency (true);
    oversampler->initProcessing ((size_t) maximumBlockSize);
    halfBand.prepare ((int) channels, upTransition, upStopBandDb, downTransition, downStopBandDb);
    // The reported latency comes from the oversampler, but samples actually pass through halfBand,
    // so the two must agree.
    jassert (halfBand.getLatencyInSamples() == oversampler->getLatencyInSamples());

    // Rounded to the nearest sample and published for the processor.
    const int latency = (int) (oversampler->getLatencyInSamples() + 0.5f);
    latencySamples.store (latency, std::memory_order_relaxed);

    // At least 1, so the delay line is valid even when the latency is 0.
    latencyDelay.setMaximumDelayInSamples (juce::jmax (1, latency));
    latencyDelay.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) channels });
    latencyDelay.setDelay ((float) latency);

    cleanBlock.setSize ((int) channels, maximumBlockSize, false, false, true);
    // Exactly latency samples per channel; keepLatencyTail reads this length back as the latency.
    latencyTail.setSize ((int) channels, latency, false, false, true);
    // One gain per oversampled sample of the largest block, e.g. 512 samples at 2x gives 1024.
    driveGains.assign ((size_t) maximumBlockSize * oversampler->getOversamplingFactor(), 1.0f);

    // E.g. 48 kHz gives floor(960) = 960 steps.
    const auto steps = (int) std::floor (sampleRate * smoothingSeconds);
    for (auto* smoother : { &driveSmoother, &makeupSmoother, &compAmountSmoother })
        smoother->reset (steps);
    // Drive off, make-up at unity and amount 0, so nothing ramps right after prepare.
    driveSmoother.setCurrentAndTargetValue (0.0f);
    makeupSmoother.setCurrentAndTargetValue (1.0f);
    compAmountSmoother.setCurrentAndTargetValue (0.0f);

    reset();
}

// Clears all filter, delay and fade state; the settings and smoother values stay.
void DrumBussModule::reset()
{
    // Null before the first prepare.
    if (oversampler != nullptr)
        oversampler->reset();
    halfBand.reset();
    latencyDelay.reset();

    sideChainFilter.reset();
    hardShelf.reset();
    driveHighPass.reset();
    bandSection.reset();

    compEnvelope = 0.0f;
    latencyTail.clear();
    // The emptied delay and the emptied tail agree, so no refill is needed.
    latencyDelayInStep = true;
    driveFadeCounter = 0;
    // The next block that drives calls restartDrive.
    driveWasRunning = false;
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

// process hands this to the smoother at the start of the next block.
void DrumBussModule::setCompAmount (float amount) { compAmount = juce::jlimit (0.0f, 100.0f, amount); }

// The coefficients change only with the times (prepare works them out for its rate).
void DrumBussModule::setAttack (float ms)
{
    const float x = juce::jlimit (0.1f, 50.0f, ms);
    if (! (x == attackMs))
    {
        attackMs = x;
        attackCoef = detectorCoefficient (attackMs, sampleRate);
    }
}

void DrumBussModule::setRelease (float ms)
{
    const float x = juce::jlimit (20.0f, 500.0f, ms);
    if (! (x == releaseMs))
    {
        releaseMs = x;
        releaseCoef = detectorCoefficient (releaseMs, sampleRate);
    }
}

// Only the target changes; runDrive follows the ramp per oversampled sample.
void DrumBussModule::setDrive (float amount) { driveSmoother.setTargetValue (juce::jlimit (0.0f, 100.0f, amount)); }
// Any value other than soft, medium or hard runs as thick tube (shapeBlock's default branch).
void DrumBussModule::setDriveMode (int mode) { driveMode = mode; }
// The band-section settings are forwarded as they are; the band section applies them through
// updateTargets in process.
void DrumBussModule::setCrunch (float amount) { bandSection.setCrunch (amount); }
void DrumBussModule::setDamp (float hz) { bandSection.setDamp (hz); }
void DrumBussModule::setBoomAmount (float amount) { bandSection.setBoomAmount (amount); }
void DrumBussModule::setBoomFreq (float hz) { bandSection.setBoomFreq (hz); }
void DrumBussModule::setBoomDecay (float amount) { bandSection.setBoomDecay (amount); }
void DrumBussModule::setBoomSolo (bool solo) { bandSection.setBoomSolo (solo); }
void DrumBussModule::setTransients (float amount) { bandSection.setTransients (amount); }

void DrumBussModule::process (const juce::dsp::AudioBlock<float>& block)
{
    // An empty block, or one before prepare, is left untouched.
    if (block.getNumChannels() < 1 || block.getNumSamples() < 1 || oversampler == nullptr)
        return;

    compAmountSmoother.setTargetValue (compAmount);
    // makeupGainFor maps 50 to 3 dB, about 1.413 in gain.
    makeupSmoother.setTargetValue (makeupGain (compAmount, makeupGainFor));
    bandSection.updateTargets();

    // With the amount at 0 and both ramps done, the threshold is 0, the slope 0 and the make-up 1,
    // so the compressor would change nothing.
    if (compAmount > 0.0f || makeupSmoother.isSmoothing() || compAmountSmoother.isSmoothing())
        runCompressor (block);
    else
        gainReductionDb.store (0.0f, std::memory_order_relaxed);

    // Only the drive needs buffers sized for the prepared block; the processor
    // never passes more, but a direct caller may.
    const auto n = block.getNumSamples();
    // E.g. 1000 samples with a prepared size of 512 run as 512 then 488.
    for (size_t offset = 0; offset < n; offset += (size_t) preparedBlockSize)
        runDrive (block.getSubBlock (offset, juce::jmin ((size_t) preparedBlockSize, n - offset)));

    // The band section sees at most the first two channels.
    bandSection.process (block.getSubsetChannelBlock (0, juce::jmin (block.getNumChannels(), (size_t) 2)));
}

// Every channel gets the same gain: make-up times k, where k comes from a one-pole envelope of the
// high-passed channel average, in dB. The meter gets the smallest k of the block, so make-up never
// shows as reduction.
void DrumBussModule::runCompressor (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = block.getNumChannels();
    const auto n = block.getNumSamples();
    const float invChannels = 1.0f / (float) channels;

    // While the amount is settled, threshold and slope are worked out once for the whole block.
    const bool amountRamping = compAmountSmoother.isSmoothing();
    float threshold = 0.0f, slope = 0.0f;
    const auto mapAmount = [&threshold, &slope] (float c)
    {
        threshold = maxThresholdDb * c / 100.0f;
        // Slope is 1/ratio - 1: at amount 100, 1/4 - 1 = -0.75, so 8 dB over becomes 6 dB of
        // reduction.
        slope = 1.0f / (1.0f + maxExtraRatio * c / 100.0f) - 1.0f;
    };
    mapAmount (compAmountSmoother.getCurrentValue());

    float minGain = 1.0f;
    // Stack storage for one chunk, so the side chain never allocates.
    float detector[compressorChunk];
    for (size_t offset = 0; offset < n; offset += compressorChunk)
    {
        const size_t length = juce::jmin (compressorChunk, n - offset);

        // The side chain: the channels' average through the high-pass.
        for (size_t i = 0; i < length; ++i)
        {
            float sum = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                sum += block.getChannelPointer (c)[offset + i];
            detector[i] = sum * invChannels;
        }
        // The filter keeps its state across chunks and blocks, so the side chain is continuous.
        filterInPlace (sideChainFilter, detector, length);

        for (size_t i = 0; i < length; ++i)
        {
            if (amountRamping)
                mapAmount (compAmountSmoother.getNextValue());

            const float s = std::abs (detector[i]);
            // Rising levels follow the attack time, falling ones the release.
            const float coef = s > compEnvelope ? attackCoef : releaseCoef;
            compEnvelope = (1.0f - coef) * s + coef * compEnvelope;

            const float over = gainToDecibelsFloored (compEnvelope) - threshold;
            // E.g. an envelope at -12 dB with amount 100: over is 12, slope × over is -9 dB, and k
            // is about 0.355.
            const float k = over > 0.0f ? decibelsToGainFloored (slope * over) : 1.0f;
            // The make-up advances once per sample, ramping or not, so it stays in step with the
            // amount.
            const float h = makeupSmoother.getNextValue() * k;
            for (size_t c = 0; c < channels; ++c)
                block.getChannelPointer (c)[offset + i] *= h;
            minGain = juce::jmin (minGain, k);
        }
    }

    // A block with no reduction stores about 0 dB.
    gainReductionDb.store (gainToDecibelsFloored (minGain), std::memory_order_relaxed);
}

void DrumBussModule::delayByLatency (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // With zero latency there is nothing to delay.
    if (latencySamples.load (std::memory_order_relaxed) < 1)
        return;
    latencyDelay.process (block);
}

// Keeps the last latency input samples of each channel. A block shorter than that shifts the older
// ones down: with latency 5 and a 3-sample block, tail[3..4] moves to tail[0..1] and the block
// fills tail[2..4].
void DrumBussModule::keepLatencyTail (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int latency = latencyTail.getNumSamples();
    const int n = (int) block.getNumSamples();
    for (int c = 0; c < (int) block.getNumChannels(); ++c)
    {
        auto* tail = latencyTail.getWritePointer (c);
        const auto* x = block.getChannelPointer ((size_t) c);
        if (n >= latency)
        {
            std::copy (x + n - latency, x + n, tail);
        }
        else
        {
            std::copy (tail + n, tail + latency, tail);
            std::copy (x, x + n, tail + latency - n);
        }
    }
}

// Clears the delay, then pushes the kept tail through it, so the delay holds the input it would
// have held had it run all along. The popped samples are discarded; each pop advances the read
// position.
void DrumBussModule::refillLatencyDelay (size_t channels) noexcept
{
    latencyDelay.reset();
    for (int c = 0; c < (int) channels; ++c)
        for (int t = 0; t < latencyTail.getNumSamples(); ++t)
        {
            latencyDelay.pushSample (c, latencyTail.getSample (c, t));
            latencyDelay.popSample (c);
        }
}

void DrumBussModule::runDrive (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels beyond the oversampler's prepared count are left as they are.
    const auto channels = juce::jmin (block.getNumChannels(), oversampler->numChannels);
    auto drivenBlock = block.getSubsetChannelBlock (0, channels);

    const float target = driveSmoother.getTargetValue();
    const bool wanted = target > driveActiveAbove;
    // wanted looks at the target; requested also covers a ramp still coming down.
    const bool requested = wanted || driveSmoother.getCurrentValue() > driveActiveAbove;
    // Idle only once the ramp is low and the fade-out has finished.
    if (! requested && driveFadeCounter == 0)
    {
        // Idle: the block only takes the oversampler's latency.
        driveWasRunning = false;
        delayByLatency (drivenBlock);
        return;
    }

    // First running block after idle.
    if (! driveWasRunning)
        restartDrive();

    // Only a drive that is wanted and fully faded in can skip the clean copy.
    const bool fullyIn = wanted && driveFadeCounter == driveFadeSamples;
    const auto clean = runCleanPath (drivenBlock, ! fullyIn);

    const bool ramping = driveSmoother.isSmoothing();
    // The block uses one gain when the ramp has settled.
    const float constantGain = ramping ? 1.0f : steadyDriveGain (driveSmoother.getCurrentValue(), driveGainFor);
    if (ramping)
        for (size_t j = 0; j < 2 * drivenBlock.getNumSamples(); ++j) // the ramp advances at twice the rate
            driveGains[j] = driveGainFor (driveSmoother.getNextValue());
    // Null gains tell driveLanes to use constantGain for the whole block.
    shapeBlock (drivenBlock, ramping ? driveGains.data() : nullptr, constantGain);

    if (! fullyIn)
        fadeAgainstClean (drivenBlock, clean, wanted, target, ramping, constantGain);
}

// Starting from idle: no stale samples from the last time it ran.
void DrumBussModule::restartDrive() noexcept
{
    // Filter and oversampler state from the last run would otherwise ring into the new start.
    oversampler->reset();
    halfBand.reset();
    hardShelf.reset();
    driveHighPass.reset();
    driveWasRunning = true;
}

// While a crossfade may run, the clean path goes through latencyDelay in step
// with the oversampler. While the drive is fully in, only the input's last
// samples are kept, to refill the delay when a fade-out begins.
juce::dsp::AudioBlock<float> DrumBussModule::runCleanPath (const juce::dsp::AudioBlock<float>& input,
                                                           bool fadeMayRun) noexcept
{
    // Uses the buffer sized in prepare; process's chunking keeps the input within it.
    juce::dsp::AudioBlock<float> clean (cleanBlock.getArrayOfWritePointers(), input.getNumChannels(),
                                        input.getNumSamples());
    if (fadeMayRun)
    {
        // After blocks that bypassed the delay, its contents are stale; the refill from the tail
        // puts it back in step.
        if (! latencyDelayInStep)
            refillLatencyDelay (input.getNumChannels());
        clean.copyFrom (input);
        delayByLatency (clean);
        latencyDelayInStep = true;
    }
    else
    {
        latencyDelayInStep = false;
    }
    // Kept in both branches, so the tail is current whenever a fade-out begins.
    keepLatencyTail (input);
    return clean;
}

// Channels 0 and 1 side by side; any further channel after them, in the
// second lane (it shares channel 1's filters).
void DrumBussModule::shapeBlock (const juce::dsp::AudioBlock<float>& block, const float* gains,
                                 float constantGain) noexcept
{
    const auto channels = (int) block.getNumChannels();
    // The loop visits c = 0, then 2, 3 and so on. With 4 channels it gives lane pairs (0, 1), (-1,
    // 2), (-1, 3); mono gives (0, -1).
    for (int c = 0; c < channels; c = c == 0 ? 2 : c + 1)
    {
        const int a = c == 0 ? 0 : -1;
        const int b = c == 0 ? (channels > 1 ? 1 : -1) : c;
        // The curve is picked once per lane pair, outside the sample loops.
        switch (driveMode)
        {
            case soft: driveLanes<soft> (block, a, b, gains, constantGain); break;
            case medium: driveLanes<medium> (block, a, b, gains, constantGain); break;
            case hard: driveLanes<hard> (block, a, b, gains, constantGain); break;
            default: driveLanes<thickTube> (block, a, b, gains, constantGain); break;
        }
    }
    // Called once per block, after every lane pair has run.
    halfBand.endBlockUp();
    halfBand.endBlockDown();
}

// A curve that is steeper than 1 at the origin (Thick Tube) jumps in level
// where shaping starts, so the fade-in waits until a rising ramp has got
// there, and a drive going to zero fades out at once, before it gets back.
void DrumBussModule::fadeAgainstClean (const juce::dsp::AudioBlock<float>& driven,
                                       const juce::dsp::AudioBlock<float>& clean, bool wanted, float target,
                                       bool ramping, float constantGain) noexcept
{
    // When the target will shape, the fade-in holds until the ramp's gain has reached
    // driveShapeFrom.
    const bool shapingAhead = driveGainFor (target) >= driveShapeFrom;
    constexpr float step = 1.0f / (float) driveFadeSamples;
    for (size_t i = 0; i < driven.getNumSamples(); ++i)
    {
        // The later of the two oversampled gains of base sample i.
        const float h = ramping ? driveGains[2 * i + 1] : constantGain;
        if (! wanted)
            driveFadeCounter = juce::jmax (0, driveFadeCounter - 1);
        else if (! (shapingAhead && h < driveShapeFrom))
            driveFadeCounter = juce::jmin (driveFadeSamples, driveFadeCounter + 1);

        // E.g. a counter at half of driveFadeSamples gives 0.5, the plain average of driven and
        // clean.
        const float mix = (float) driveFadeCounter * step;
        for (size_t c = 0; c < driven.getNumChannels(); ++c)
        {
            float& y = driven.getChannelPointer (c)[i];
            const float x = clean.getChannelPointer (c)[i];
            // At mix 0 the output is exactly the clean sample.
            y = mix > 0.0f ? x + (y - x) * mix : x;
        }
    }
}

// Up-sampling, the curve with its filters at twice the rate, and down-sampling,
// channel a in lane 0 and b in lane 1 (-1: an idle lane). A chunk at a time,
// in passes: each pass's per-sample dependency chain is short, so samples
// overlap; the curve's samples are independent.
template <int mode>
void DrumBussModule::driveLanes (const juce::dsp::AudioBlock<float>& block, int a, int b, const float* gains,
                                 float constantGain) noexcept
{
    const auto n = block.getNumSamples();
    float* left = a >= 0 ? block.getChannelPointer ((size_t) a) : nullptr;
    float* right = b >= 0 ? block.getChannelPointer ((size_t) b) : nullptr;
    // With one lane idle, the live channel feeds both lanes; the idle lane's output is never
    // written back.
    const float* first = left != nullptr ? left : right;
    const float* second = right != nullptr ? right : left;

    // Lane state is taken out here and stored back after the block.
    auto lanes = halfBand.load (a, b);
    // Works on copies; only lanes whose channels exist take the new state back.
    Biquad4 shelf = hardShelf, highPass = driveHighPass;
    // When no sample could reach driveShapeFrom, the curve pass is skipped, but the oversampling
    // and filters still run.
    const bool shaping = gains != nullptr || constantGain >= driveShapeFrom;
    const Float4 constant = splat4 (constantGain);

    constexpr size_t chunk = 128;
    Float4 twice[chunk]; // per base sample: even samples in lanes 0-1, odd in 2-3
    for (size_t offset = 0; offset < n; offset += chunk)
    {
        const size_t length = juce::jmin (chunk, n - offset);
        for (size_t i = 0; i < length; ++i)
        {
            const float x0 = first[offset + i], x1 = second[offset + i];
            // Each sample goes in twice; the result holds the even oversampled pair in lanes 0-1
            // and the odd pair in lanes 2-3.
            twice[i] = halfBand.up (lanes, Float4 { x0, x1, x0, x1 });
        }

        // Only the hard curve has the low shelf ahead of it.
        if constexpr (mode == hard)
        {
            for (size_t i = 0; i < length; ++i)
            {
                // Even then odd, so the shelf sees the oversampled samples in time order; lanes
                // 2-3 are fed zeros.
                const Float4 even = shelf.step (Float4 { twice[i][0], twice[i][1], 0.0f, 0.0f });
                const Float4 odd = shelf.step (Float4 { twice[i][2], twice[i][3], 0.0f, 0.0f });
                twice[i] = Float4 { even[0], even[1], odd[0], odd[1] };
            }
        }

        if (shaping)
        {
            for (size_t i = 0; i < length; ++i)
            {
                // Base sample offset + i takes gains j and j + 1, e.g. offset 128 and i 3 give 262
                // and 263.
                const size_t j = 2 * (offset + i);
                const Float4 h = gains != nullptr ? Float4 { gains[j], gains[j], gains[j + 1], gains[j + 1] }
                                                  : constant;
                twice[i] = shapeFour<mode> (twice[i], h);
            }
        }

        for (size_t i = 0; i < length; ++i)
        {
            // The high-pass also steps even then odd, in time order, before down-sampling.
            const Float4 even = highPass.step (Float4 { twice[i][0], twice[i][1], 0.0f, 0.0f });
            const Float4 odd = highPass.step (Float4 { twice[i][2], twice[i][3], 0.0f, 0.0f });
            const Float4 y = halfBand.down (lanes, Float4 { even[0], even[1], odd[0], odd[1] });
            if (left != nullptr)
                left[offset + i] = y[0];
            if (right != nullptr)
                right[offset + i] = y[1];
        }
    }
    halfBand.store (lanes);

    // Only the lanes that ran keep their new state, cleared of tiny values at
    // the end of the block as the framework's block filters do.
    const Int4 ran { a >= 0 ? -1 : 0, b >= 0 ? -1 : 0, 0, 0 };
    const auto keep = [&ran] (Biquad4& filter, const Biquad4& processed)
    {
        filter.lv1 = select4 (ran, snapToZero4 (processed.lv1), filter.lv1);
        filter.lv2 = select4 (ran, snapToZero4 (processed.lv2), filter.lv2);
    };
    if constexpr (mode == hard)
        keep (hardShelf, shelf);
    keep (driveHighPass, highPass);
}

// Forwarded to the band section.
void DrumBussModule::processDryCompensation (const juce::dsp::AudioBlock<float>& dryBlock)
{
    bandSection.processDryCompensation (dryBlock);
}
} // namespace Lanternmoth
