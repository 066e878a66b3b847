/*
 * Runs audio through a tape-style delay: each channel is written into a power-of-two ring and read
 * back a base delay later, with that delay swung by wow, flutter, drift and scrape, then
 * saturated, low-passed by wear and scaled by a dropout gain. prepare sizes the rings from the
 * sample rate and must come before processing. The setters sanitise each control, and all but
 * saturation mark the per-block constants stale. processWithDry takes a plain fixed-delay path
 * when every control is zero; otherwise it works in stretches: advanceModulation, then
 * findReadPositions, then processStereo or processChannel. A dry block, when given, goes through
 * its own rings at the same read positions, so wet and dry stay aligned.
 */
#include "engine/TapeModule.h"

#include "engine/VectorMath.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
using namespace VectorMath;

constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Ring margin beyond twice the base delay: room for the cubic read's
// neighbours and the lower clamp, so no read ever reaches the write point.
constexpr int ringMargin = 64;
constexpr int ringEdge = 4; // the delay stays this far from both ends of the ring
// The modulation swing is clamped to the base delay minus this, so the modulated delay never falls
// below 8 samples; a base of 480 allows a swing of ±472.
constexpr int spanMargin = 8;

// modulationForBlock and prepare turn these into sample counts; at 48 kHz: 960 for smoothing,
// 24000 for drift, 576 for flutter noise, 1200 for dropout, and a scrape every 2880 to 9599
// samples.
constexpr double smoothingSeconds = 0.02;
constexpr double driftSeconds = 0.5;
constexpr double flutterNoiseSeconds = 0.012;
constexpr double dropoutSeconds = 0.025;
constexpr double scrapeMinSeconds = 0.06;
constexpr double scrapeSpreadSeconds = 0.14;

// NaN or infinite input becomes 0; anything else is clamped to 0–100.
float sanitiseAmount (float x) noexcept { return std::isfinite (x) ? juce::jlimit (0.0f, 100.0f, x) : 0.0f; }

// Subtracts 2π only once, so the phase stays within [0, 2π] only while each step added is at most
// 2π.
float wrapTwoPi (float phase) noexcept { return phase > twoPi ? phase - twoPi : phase; }

// Each ring repeats its first samples after its end, so that the four taps
// of a read are always contiguous.
constexpr int ringMirror = 3;

// The copies past the end let loadColumns4 take four consecutive floats from (i - 1) & mask even
// when that index is one of the last three of the ring.
inline void writeRing (float* ring, int size, int index, float x) noexcept
{
    ring[index] = x;
    if (index < ringMirror)
        ring[size + index] = x;
}

// Four-point Catmull-Rom through taps a, b, c, e at fraction t past b.
inline Float4 cubic (Float4 a, Float4 b, Float4 c, Float4 e, Float4 t) noexcept
{
    // Horner form of the Catmull-Rom polynomial: t = 0 gives b and t = 1 gives c.
    return (((a - 2.5f * b + 2.0f * c - 0.5f * e) + (1.5f * (b - c) + 0.5f * (e - a)) * t) * t + 0.5f * (c - a)) * t
           + b;
}

// Four-point Catmull-Rom on a power-of-two ring.
inline float readCubicAt (const float* ring, int mask, float position) noexcept
{
    // Positions are always positive here, so truncation is the floor.
    const int i = (int) position;
    // Each tap index is masked, so this read works without the mirrored copies.
    const float t = position - (float) i;
    const float a = ring[(i - 1) & mask];
    const float b = ring[i & mask];
    const float c = ring[(i + 1) & mask];
    const float e = ring[(i + 2) & mask];
    return (((a - 2.5f * b + 2.0f * c - 0.5f * e) + (1.5f * (b - c) + 0.5f * (e - a)) * t) * t + 0.5f * (c - a)) * t
           + b;
}
} // namespace

// Builds a saturator fixed at s. processModulated passes this function to blockSaturator.
TapeModule::Saturator TapeModule::Saturator::at (float s) noexcept
{
    Saturator saturator;
    saturator.set (s);
    return saturator;
}

void TapeModule::Saturator::set (float s) noexcept
{
    // drive = 10^(0.3·s^1.2) and blend = s^0.6. At s = 0: drive 1, blend 0, wetScale 0 (no
    // change). At s = 1: drive ≈ 1.995, norm ≈ 1.318, wetScale ≈ 0.759.
    drive = std::pow (10.0f, std::pow (s, 1.2f) * 0.3f);
    blend = std::pow (s, 0.6f);
    norm = std::pow (juce::jmax (drive, 1.0f), 0.4f);
    wetScale = blend / norm;
}

TapeModule::TapeModule() = default;

void TapeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Stored first because the smoother length and the block constants are derived from it.
    sampleRate = spec.sampleRate;

    // Sized from the rate so that twice the base delay always fits, at any rate a host uses.
    ringSize = juce::nextPowerOfTwo (2 * getBaseDelaySamples() + ringMargin);
    // The mask works only because the size is a power of two. For example, 2·480 + 64 = 1024 gives
    // mask 1023.
    ringMask = ringSize - 1;
    // Each ring gets ringMirror extra floats to hold the mirrored taps.
    for (auto* ring : { &wetRing[0], &wetRing[1], &dryRing[0], &dryRing[1] })
        ring->assign ((size_t) (ringSize + ringMirror), 0.0f);

    // A 20 ms ramp, for example 960 samples at 48 kHz.
    saturationSmoother.reset ((int) std::floor (sampleRate * smoothingSeconds));
    // The rate has changed, so every sample-based constant must be worked out again.
    modulationStale = true;
    reset();
}

void TapeModule::reset()
{
    for (auto* ring : { &wetRing[0], &wetRing[1], &dryRing[0], &dryRing[1] })
        std::fill (ring->begin(), ring->end(), 0.0f);

    // Jumps the smoother straight to the current saturation, so no ramp plays after a reset.
    saturationSmoother.setCurrentAndTargetValue (saturation);
    writeIndex = 0;
    wowPhaseA = wowPhaseB = flutterPhaseA = flutterPhaseB = 0.0f;
    driftCounter = 0;
    driftTarget = driftValue = 0.0f;
    flutterNoise = flutterNoiseTarget = 0.0f;
    flutterNoiseCounter = 0;
    wearState[0] = wearState[1] = 0.0f;
    scrapeOffset = scrapeTarget = 0.0f;
    // With both countdowns at 0, the first modulated sample draws fresh scrape and dropout
    // targets.
    scrapeCountdown = 0;
    dropoutCountdown = 0;
    dropoutGain = dropoutTarget = 1.0f;
}

// Saturation does not mark the constants stale: it changes through the smoother, sample by sample.
void TapeModule::setSaturation (float amount) { saturation = sanitiseAmount (amount); }
void TapeModule::setWow (float amount) { setModulationControl (wow, amount); }
void TapeModule::setFlutter (float amount) { setModulationControl (flutter, amount); }
void TapeModule::setWear (float amount) { setModulationControl (wear, amount); }
void TapeModule::setFlux (float amount) { setModulationControl (flux, amount); }

// The block's modulation constants are worked out again only when a control
// they follow changes.
void TapeModule::setModulationControl (float& control, float amount) noexcept
{
    const float x = sanitiseAmount (amount);
    // Sanitised values are never NaN, so an equal value leaves the cached constants in place.
    if (! (x == control))
    {
        control = x;
        modulationStale = true;
    }
}

void TapeModule::setMixAmount (float wetProportion)
{
    // A non-finite proportion gives fully wet (1); anything else is clamped to 0–1.
    mixAmount = std::isfinite (wetProportion) ? juce::jlimit (0.0f, 1.0f, wetProportion) : 1.0f;
}

void TapeModule::process (const juce::dsp::AudioBlock<float>& block) { processWithDry (block, nullptr); }

void TapeModule::processWithDry (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry)
{
    // Does nothing until prepare has set ringSize.
    if (wet.getNumChannels() < 1 || wet.getNumSamples() < 1 || ringSize == 0)
        return;

    // A dry block that cannot follow the wet one sample for sample is left alone.
    jassert (dry == nullptr || dry->getNumSamples() >= wet.getNumSamples());
    if (dry != nullptr && dry->getNumSamples() < wet.getNumSamples())
        dry = nullptr;

    // Retargeted once per block, so a saturation change ramps over the smoothing time.
    saturationSmoother.setTargetValue (saturation);

    const bool allZero = saturation == 0.0f && wow == 0.0f && flutter == 0.0f && wear == 0.0f && flux == 0.0f;
    // The plain path is taken only once the ramp has finished, so a fade down to zero saturation
    // completes in the modulated path.
    if (allZero && ! saturationSmoother.isSmoothing())
        processPlain (wet, dry);
    else
        processModulated (wet, dry);
}

void TapeModule::processPlain (const juce::dsp::AudioBlock<float>& wet,
                               const juce::dsp::AudioBlock<float>* dry) noexcept
{
    const size_t nch = wet.getNumChannels();
    const size_t n = wet.getNumSamples();
    // Dry channels beyond the wet block's count are never touched.
    const size_t dryChannels = dry != nullptr ? juce::jmin (dry->getNumChannels(), nch) : 0;
    const int D = getBaseDelaySamples();

    for (size_t i = 0; i < n; ++i)
    {
        const auto w = (size_t) writeIndex;
        // Adding ringSize before masking keeps the index non-negative: write 5, D 480 and size
        // 1024 give (5 - 480 + 1024) & 1023 = 549.
        const auto read = (size_t) ((writeIndex - D + ringSize) & ringMask);
        for (size_t j = 0; j < nch; ++j)
        {
            // Channel 0 uses slot 0; every later channel uses slot 1.
            const size_t slot = j == 0 ? 0 : 1;
            float& x = wet.getChannelPointer (j)[i];
            writeRing (wetRing[slot].data(), ringSize, (int) w, x);
            x = wetRing[slot][read];
            if (j < dryChannels)
            {
                float& d = dry->getChannelPointer (j)[i];
                writeRing (dryRing[slot].data(), ringSize, (int) w, d);
                d = dryRing[slot][read];
            }
        }
        writeIndex = (writeIndex + 1) & ringMask;
    }
}

TapeModule::Modulation TapeModule::modulationForBlock() const noexcept
{
    const auto fs = (float) sampleRate;
    Modulation m;
    m.flux = flux / 100.0f;
    m.wear = wear / 100.0f;
    const float c = m.flux, d = m.wear;
    // Flux deepens both wow and flutter; wow 50 with flux 100 gives min(1, 0.5 + 0.45) = 0.95.
    const float wowDepth = juce::jmin (1.0f, wow / 100.0f + 0.45f * c);
    const float flutterDepth = juce::jmin (1.0f, flutter / 100.0f + 0.45f * c);
    m.base = (float) getBaseDelaySamples();
    // The depths are in samples: at 48 kHz and full depth, wA is 216, wB 576, fA 33.6 and fB 72.
    m.wA = wowDepth * 0.0045f * fs;
    m.wB = wowDepth * 0.012f * fs;
    m.fA = flutterDepth * 0.0007f * fs;
    m.fB = flutterDepth * 0.0015f * fs;
    m.wowScaleB = 0.7f * m.wA;
    m.driftScale = 0.4f * m.wB;
    // One-pole low-pass from 20 kHz down to 2.5 kHz at full wear.
    m.wearCoef = std::exp (-twoPi * (20000.0f - 17500.0f * d) / fs);
    m.span = juce::jmax (m.base - (float) spanMargin, 0.0f);
    m.maxDelay = (float) (ringSize - ringEdge);

    m.driftInterval = (int) (sampleRate * driftSeconds);
    m.flutterNoiseInterval = (int) (sampleRate * flutterNoiseSeconds);
    m.dropoutInterval = (int) (sampleRate * dropoutSeconds);
    m.scrapeMin = (int) (sampleRate * scrapeMinSeconds);
    m.scrapeSpread = (int) (sampleRate * scrapeSpreadSeconds);

    // Flux speeds up the two wow oscillators by up to 55% and 35%.
    m.wowStepB = wowRateB * twoPi * (1.0f + 0.55f * c) / fs;
    m.wowStepA = wowRateA * twoPi * (1.0f + 0.35f * c) / fs;
    m.flutterStepA = flutterRateA * twoPi / fs;
    m.flutterStepB = flutterRateB * twoPi / fs;
    // Reaches 0.45 at full wear, so dropout targets then fall between 0.55 and 1.
    m.dropoutDepth = 0.45f * d * d;
    // At full flux and 48 kHz this is 336 samples, so scrape targets lie within ±168.
    m.scrapeDepth = 2.0f * c * 0.0035f * fs;
    // Ranges from 0.6 with no flux to 2.0 at full flux, so drift targets lie within ±0.3 to ±1.0.
    m.driftDepth = 2.0f * (0.7f * c + 0.3f);
    return m;
}

// Per stretch of samples: the modulation's recurrence (oscillator phases and
// random targets) first, then the sines and read positions four samples at a
// time, then the rings: the reads sample by sample, the saturation four at a
// time, the wear sample by sample. Reads always lie at least four samples
// behind the write, so a channel's writes can all go first.
void TapeModule::processModulated (const juce::dsp::AudioBlock<float>& wet,
                                   const juce::dsp::AudioBlock<float>* dry) noexcept
{
    const size_t nch = wet.getNumChannels();
    const size_t n = wet.getNumSamples();
    const size_t dryChannels = dry != nullptr ? juce::jmin (dry->getNumChannels(), nch) : 0;

    // Rebuilt only after a control or the rate has changed.
    if (modulationStale)
    {
        modulation = modulationForBlock();
        modulationStale = false;
    }
    // Starts from the smoother's current value, converted from percent to 0–1.
    Saturator saturate = blockSaturator (saturationSmoother.getCurrentValue() * 0.01f, Saturator::at);
    Stretch stretch;

    for (size_t start = 0; start < n; start += modulationStretch)
    {
        stretch.length = juce::jmin (modulationStretch, n - start);
        // Rounds up to whole vectors: with four lanes, a length of 13 is padded to 16.
        stretch.padded = (stretch.length + lanes - 1) / lanes * lanes;
        // Read positions and ring writes are taken from this index; writeIndex itself moves only
        // after the stretch.
        stretch.firstWrite = writeIndex;

        advanceModulation (modulation, saturate, stretch);
        findReadPositions (modulation, stretch);

        // The shared stereo path is used only when wet and dry both have exactly two channels.
        if (nch == 2 && dryChannels == 2)
        {
            float* x[2] = { wet.getChannelPointer (0) + start, wet.getChannelPointer (1) + start };
            float* dx[2] = { dry->getChannelPointer (0) + start, dry->getChannelPointer (1) + start };
            processStereo (modulation, stretch, x, dx);
        }
        else
        {
            for (size_t j = 0; j < nch; ++j)
                processChannel (modulation, stretch, j == 0 ? 0 : 1, wet.getChannelPointer (j) + start,
                                j < dryChannels ? dry->getChannelPointer (j) + start : nullptr);
        }

        // The channel routines write from firstWrite without moving writeIndex, so it advances
        // here once per stretch.
        writeIndex = (stretch.firstWrite + (int) stretch.length) & ringMask;
    }
}

// Steps every random and oscillator state one sample at a time and records its values in the
// stretch's arrays for the vector stages.
void TapeModule::advanceModulation (const Modulation& m, Saturator& saturate, Stretch& stretch) noexcept
{
    const float c = m.flux;
    for (size_t k = 0; k < stretch.length; ++k)
    {
        // Drift: a slow random wander of the wow.
        if (++driftCounter > m.driftInterval)
        {
            driftCounter = 0;
            driftTarget = (random.nextFloat() - 0.5f) * m.driftDepth;
        }
        // A one-pole glide with a time constant of about 16700 samples.
        driftValue += (driftTarget - driftValue) * 6.0e-5f;

        wowPhaseB = wrapTwoPi (wowPhaseB + m.wowStepB);
        wowPhaseA = wrapTwoPi (wowPhaseA + m.wowStepA);

        // Flutter speed wobbles with smoothed noise.
        if (++flutterNoiseCounter > m.flutterNoiseInterval)
        {
            flutterNoiseCounter = 0;
            flutterNoiseTarget = (random.nextFloat() - 0.5f) * 2.0f;
        }
        flutterNoise += (flutterNoiseTarget - flutterNoise) * 0.06f;

        // The flutter noise lies in [-1, 1], so at full flux flutter A's speed moves by up to ±35%
        // and flutter B's by up to ±55%.
        flutterPhaseA = wrapTwoPi (flutterPhaseA + (0.35f * c * flutterNoise + 1.0f) * m.flutterStepA);
        flutterPhaseB = wrapTwoPi (flutterPhaseB + (0.55f * c * flutterNoise + 1.0f) * m.flutterStepB);

        if (--scrapeCountdown <= 0)
        {
            // jmax keeps the bound passed to nextInt at least 1.
            scrapeCountdown = m.scrapeMin + random.nextInt (juce::jmax (1, m.scrapeSpread));
            scrapeTarget = (random.nextFloat() - 0.5f) * m.scrapeDepth;
        }
        scrapeOffset += (scrapeTarget - scrapeOffset) * 4.0e-4f;

        if (--dropoutCountdown <= 0)
        {
            dropoutCountdown = m.dropoutInterval;
            dropoutTarget = 1.0f - random.nextFloat() * m.dropoutDepth;
        }
        dropoutGain += (dropoutTarget - dropoutGain) * 0.02f;

        stretch.phaseWowB[k] = wowPhaseB;
        stretch.phaseWowA[k] = wowPhaseA;
        stretch.phaseFlutterB[k] = flutterPhaseB;
        stretch.phaseFlutterA[k] = flutterPhaseA;
        stretch.drift[k] = driftValue;
        stretch.scrape[k] = scrapeOffset;
        stretch.gains[k] = dropoutGain;

        // The saturator is recomputed per sample only while ramping; otherwise the block's values
        // repeat.
        if (saturationSmoother.isSmoothing())
            saturate.set (saturationSmoother.getNextValue() * 0.01f);
        stretch.drives[k] = saturate.drive;
        stretch.wetScales[k] = saturate.wetScale;
        // The dry share complements blend: all dry at s = 0, none at s = 1.
        stretch.dryScales[k] = 1.0f - saturate.blend;
    }
    // The padding lanes compute harmless values that are never used.
    for (size_t k = stretch.length; k < stretch.padded; ++k)
    {
        stretch.phaseWowB[k] = stretch.phaseWowA[k] = stretch.phaseFlutterB[k] = stretch.phaseFlutterA[k] = 0.0f;
        stretch.drift[k] = stretch.scrape[k] = stretch.gains[k] = 0.0f;
        stretch.drives[k] = stretch.wetScales[k] = stretch.dryScales[k] = 0.0f;
    }
}

// Sums the oscillators, drift and scrape, scales the sum by the mix amount, clamps it to ±span,
// adds the base delay, and clamps the delay to [4, ringSize - 4].
void TapeModule::findReadPositions (const Modulation& m, Stretch& stretch) const noexcept
{
    const Float4 lowerSpan = splat4 (-m.span), upperSpan = splat4 (m.span);
    const Float4 minDelay = splat4 ((float) ringEdge), maxDelay = splat4 (m.maxDelay);
    const int firstWrite = stretch.firstWrite;
    for (size_t k = 0; k < stretch.padded; k += lanes)
    {
        const Float4 moved = (m.wowScaleB * sin4 (load4 (stretch.phaseWowB + k))
                              + m.wB * sin4 (load4 (stretch.phaseWowA + k)) + m.driftScale * load4 (stretch.drift + k)
                              + m.fA * sin4 (load4 (stretch.phaseFlutterB + k))
                              + m.fB * sin4 (load4 (stretch.phaseFlutterA + k)) + load4 (stretch.scrape + k))
                             * mixAmount;
        const Float4 spanned = moved < lowerSpan ? lowerSpan : (upperSpan < moved ? upperSpan : moved);
        const Float4 wanted = spanned + m.base;
        const Float4 delay = wanted < minDelay ? minDelay : (maxDelay < wanted ? maxDelay : wanted);
        const Float4 write { (float) ((firstWrite + (int) k) & ringMask),
                             (float) ((firstWrite + (int) k + 1) & ringMask),
                             (float) ((firstWrite + (int) k + 2) & ringMask),
                             (float) ((firstWrite + (int) k + 3) & ringMask) };
        // Adding ringSize keeps positions positive for the truncation in the reads: write 10 with
        // a delay of 480.5 in a 1024 ring gives 553.5.
        store4 (stretch.readPositions + k, write - delay + (float) ringSize);
    }
}

// Computes tanh(g·x) - 0.1·tanh((g·x)²) and blends it with the input by wetScale and dryScale; at
// zero saturation the sample passes unchanged.
void TapeModule::saturate (float* samples, const Stretch& stretch) noexcept
{
    for (size_t k = 0; k < stretch.padded; k += lanes)
    {
        const Float4 r = load4 (samples + k);
        const Float4 driven = load4 (stretch.drives + k) * r;
        const Float4 shaped = saturatingTanh4 (driven) - 0.1f * saturatingTanh4 (driven * driven);
        store4 (samples + k, shaped * load4 (stretch.wetScales + k) + load4 (stretch.dryScales + k) * r);
    }
}

// Both channels' wet and dry rings share each read position: the four reads
// in the lanes of one vector, the two channels' wear side by side.
void TapeModule::processStereo (const Modulation& m, Stretch& stretch, float* const* x, float* const* dx) noexcept
{
    const size_t len = stretch.length;
    float* rings[4] = { wetRing[0].data(), wetRing[1].data(), dryRing[0].data(), dryRing[1].data() };
    const float* sources[4] = { x[0], x[1], dx[0], dx[1] };
    // All four rings take the whole stretch before any read, which the read delay of at least four
    // samples allows.
    for (size_t r = 0; r < 4; ++r)
        for (size_t k = 0; k < len; ++k)
            writeRing (rings[r], ringSize, (stretch.firstWrite + (int) k) & ringMask, sources[r][k]);

    float* left = stretch.samples[0];
    float* right = stretch.samples[1];
    for (size_t k = 0; k < len; ++k)
    {
        // Positions are always positive here, so truncation is the floor.
        const float position = stretch.readPositions[k];
        const int i = (int) position;
        const Float4 t = splat4 (position - (float) i);
        // One tap of the four rings in each vector.
        Float4 tap0, tap1, tap2, tap3;
        // Takes four consecutive floats from each ring and transposes them, so each vector holds
        // one tap of all four rings; its lanes are left wet, right wet, left dry and right dry.
        loadColumns4 (rings, (i - 1) & ringMask, tap0, tap1, tap2, tap3);
        const Float4 read = cubic (tap0, tap1, tap2, tap3, t);
        left[k] = read[0];
        right[k] = read[1];
        dx[0][k] = read[2];
        dx[1][k] = read[3];
    }
    // The padding is zeroed so that saturate's vector reads see defined values.
    for (size_t k = len; k < stretch.padded; ++k)
        left[k] = right[k] = 0.0f;

    saturate (left, stretch);
    saturate (right, stretch);

    const float d = m.wear;
    if (d > 0.0f)
    {
        const Float4 keep = splat4 (m.wearCoef), take = splat4 (1.0f - m.wearCoef);
        const Float4 dry4 = splat4 (1.0f - d), wear4 = splat4 (d);
        Float4 state { wearState[0], wearState[1], 0.0f, 0.0f };
        for (size_t k = 0; k < len; ++k)
        {
            const Float4 y { left[k], right[k], 0.0f, 0.0f };
            state = take * y + keep * state;
            // The dropout gain is applied after wear, to the wet output only.
            const Float4 out = (dry4 * y + wear4 * state) * stretch.gains[k];
            x[0][k] = out[0];
            x[1][k] = out[1];
        }
        wearState[0] = state[0];
        wearState[1] = state[1];
    }
    else
    {
        for (size_t k = 0; k < len; ++k)
        {
            x[0][k] = left[k] * stretch.gains[k];
            x[1][k] = right[k] * stretch.gains[k];
        }
    }
}

// One channel on its own rings (slot 0 for channel 0, 1 for the others);
// dx, when given, rides the same read positions.
void TapeModule::processChannel (const Modulation& m, Stretch& stretch, size_t slot, float* x, float* dx) noexcept
{
    const size_t len = stretch.length;
    float* ring = wetRing[slot].data();
    float* samples = stretch.samples[0];
    for (size_t k = 0; k < len; ++k)
        writeRing (ring, ringSize, (stretch.firstWrite + (int) k) & ringMask, x[k]);
    for (size_t k = 0; k < len; ++k)
        samples[k] = readCubicAt (ring, ringMask, stretch.readPositions[k]);
    for (size_t k = len; k < stretch.padded; ++k)
        samples[k] = 0.0f;

    saturate (samples, stretch);

    const float d = m.wear;
    // Loaded even when wear is zero, in which case it is stored back unchanged.
    float state = wearState[slot];
    for (size_t k = 0; k < len; ++k)
    {
        float y = samples[k];
        if (d > 0.0f)
        {
            state = (1.0f - m.wearCoef) * y + m.wearCoef * state;
            y = (1.0f - d) * y + d * state;
        }
        x[k] = y * stretch.gains[k];
    }
    wearState[slot] = state;

    // The dry signal is only delayed: no saturation, wear or dropout gain.
    if (dx != nullptr)
    {
        float* dryRingData = dryRing[slot].data();
        for (size_t k = 0; k < len; ++k)
            writeRing (dryRingData, ringSize, (stretch.firstWrite + (int) k) & ringMask, dx[k]);
        for (size_t k = 0; k < len; ++k)
            dx[k] = readCubicAt (dryRingData, ringMask, stretch.readPositions[k]);
    }
}

// Writes the input into both the dry and the wet rings and outputs the dry ring at the fixed base
// delay, so both rings hold recent input when processing resumes.
void TapeModule::processBypassDelay (const juce::dsp::AudioBlock<float>& block)
{
    const size_t nch = block.getNumChannels();
    const size_t n = block.getNumSamples();
    if (nch < 1 || n < 1 || ringSize == 0)
        return;

    const int D = getBaseDelaySamples();
    for (size_t i = 0; i < n; ++i)
    {
        const auto w = (size_t) writeIndex;
        const auto read = (size_t) ((writeIndex - D + ringSize) & ringMask);
        for (size_t j = 0; j < nch; ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            float& x = block.getChannelPointer (j)[i];
            writeRing (dryRing[slot].data(), ringSize, (int) w, x);
            writeRing (wetRing[slot].data(), ringSize, (int) w, x);
            x = dryRing[slot][read];
        }
        writeIndex = (writeIndex + 1) & ringMask;
    }
}
} // namespace Lanternmoth
