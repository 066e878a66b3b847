/*
 * Models tape transport on a double block. Each sample is written into its slot's ring and read
 * back by cubic interpolation at baseDelay() plus wow, flutter, drift and scrape modulation. The
 * read is then saturated, low-passed by wear and scaled by the dropout gain. An optional dry block
 * runs through its own rings at the same read position, so it stays time-aligned with the wet
 * block. With every effect at zero, and in processBypassDelay(), the read is a plain whole-sample
 * delay of the same length. prepare() must run first, since it sizes the rings.
 */
#include "engine/tests/models/TapeModel.h"

#include <cmath>

namespace Lanternmoth::Models
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Subtracts at most one turn, which is enough while each step added is under 2π.
float wrap (float phase) { return phase > twoPi ? phase - twoPi : phase; }

// True modulo: -1 maps to ringSize - 1, where % alone would give -1.
int ringPosition (int i) { return ((i % TapeModel::ringSize) + TapeModel::ringSize) % TapeModel::ringSize; }
} // namespace

// For s in 0..1: s = 0 gives drive 1 and blend 0, a pass-through; s = 1 gives drive 10^0.3 ≈ 2,
// full blend and norm ≈ 1.32.
TapeModel::Saturation::Saturation (double s)
    : drive (std::pow (10.0, std::pow (s, 1.2) * 0.3))
    , blend (std::pow (s, 0.6))
    , norm (std::pow (std::max (drive, 1.0), 0.4))
{
}

double TapeModel::Saturation::operator() (double r) const
{
    const double driven = drive * r;
    // tanh minus a small even term, tanh of the square, makes the two halves differ; the result is
    // divided by norm and crossfaded with the input by blend.
    return (std::tanh (driven) - 0.1 * std::tanh (driven * driven)) / norm * blend + (1.0 - blend) * r;
}

void TapeModel::prepare (double rate)
{
    sampleRate = rate;
    for (auto* ring : { &wetRing[0], &wetRing[1], &dryRing[0], &dryRing[1] })
        ring->assign (ringSize, 0.0);
    saturationSmoother.reset ((int) std::floor (rate * 0.02));
    reset();
}

void TapeModel::reset()
{
    for (auto* ring : { &wetRing[0], &wetRing[1], &dryRing[0], &dryRing[1] })
        std::fill (ring->begin(), ring->end(), 0.0);
    saturationSmoother.setCurrentAndTargetValue (saturation);
    writeIndex = 0;
    wowPhaseA = wowPhaseB = flutterPhaseA = flutterPhaseB = 0.0f;
    driftCounter = 0;
    driftTarget = driftValue = 0.0f;
    flutterNoise = flutterNoiseTarget = 0.0f;
    flutterNoiseCounter = 0;
    wearState[0] = wearState[1] = 0.0;
    scrapeOffset = scrapeTarget = 0.0f;
    scrapeCountdown = dropoutCountdown = 0;
    dropoutGain = dropoutTarget = 1.0f;
}

double TapeModel::readCubic (const std::vector<double>& ring, double p)
{
    const int i = ringPosition ((int) std::floor (p));
    const double t = p - std::floor (p);
    const double a = ring[(size_t) ringPosition (i - 1)], b = ring[(size_t) i];
    const double c = ring[(size_t) ringPosition (i + 1)], e = ring[(size_t) ringPosition (i + 2)];
    // Four-point cubic in Catmull-Rom form through a, b, c, e, evaluated at fraction t between b
    // and c; t = 0 returns b exactly.
    return (((a - 2.5 * b + 2.0 * c - 0.5 * e) + (1.5 * (b - c) + 0.5 * (e - a)) * t) * t + 0.5 * (c - a)) * t + b;
}

void TapeModel::processWithDry (const juce::dsp::AudioBlock<double>& wet, const juce::dsp::AudioBlock<double>* dry)
{
    const size_t nch = wet.getNumChannels(), n = wet.getNumSamples();
    const size_t dryChannels = dry != nullptr ? std::min (nch, dry->getNumChannels()) : 0;
    const int D = baseDelay();
    saturationSmoother.setTargetValue (saturation);

    // With every effect off and no saturation ramp, each ring is a whole-sample delay of D, the
    // same delay the modulated path centres on.
    if (saturation == 0.0f && wow == 0.0f && flutter == 0.0f && wear == 0.0f && flux == 0.0f
        && ! saturationSmoother.isSmoothing())
    {
        for (size_t i = 0; i < n; ++i)
        {
            const auto read = (size_t) ringPosition (writeIndex - D);
            for (size_t j = 0; j < nch; ++j)
            {
                const size_t slot = j == 0 ? 0 : 1;
                double& x = wet.getChannelPointer (j)[i];
                wetRing[slot][(size_t) writeIndex] = x;
                x = wetRing[slot][read];
                if (j < dryChannels)
                {
                    double& d = dry->getChannelPointer (j)[i];
                    dryRing[slot][(size_t) writeIndex] = d;
                    d = dryRing[slot][read];
                }
            }
            writeIndex = (writeIndex + 1) % ringSize;
        }
        return;
    }

    // Per block.
    const auto fs = (float) sampleRate;
    Saturation saturate (saturationSmoother.getCurrentValue() * 0.01);
    const float c = flux / 100.0f;
    const double d = wear / 100.0;
    // Flux deepens both wow and flutter; each depth is capped at 1.
    const double wowDepth = std::min (1.0, wow / 100.0 + 0.45 * c);
    const double flutterDepth = std::min (1.0, flutter / 100.0 + 0.45 * c);
    const double base = D;
    // Modulation amplitudes are in samples: at 48 kHz and depth 1, wB is 576.
    const double wA = wowDepth * 0.0045 * sampleRate, wB = wowDepth * 0.012 * sampleRate;
    const double fA = flutterDepth * 0.0007 * sampleRate, fB = flutterDepth * 0.0015 * sampleRate;
    // One-pole low-pass whose corner falls from 20000 Hz at wear 0 to 2500 Hz at wear 100.
    const double wearCoef = std::exp (-2.0 * juce::MathConstants<double>::pi * (20000.0 - 17500.0 * d) / sampleRate);
    // Limits the modulation swing so that the delay never drops below 8 samples.
    const double span = std::max (base - 8.0, 0.0);
    const int driftInterval = (int) (sampleRate * 0.5);
    const int flutterNoiseInterval = (int) (sampleRate * 0.012);
    const int dropoutInterval = (int) (sampleRate * 0.025);
    const int scrapeMin = (int) (sampleRate * 0.06);
    const int scrapeSpread = (int) (sampleRate * 0.14);

    for (size_t i = 0; i < n; ++i)
    {
        // The modulation, in single precision like the module's state.
        if (++driftCounter > driftInterval)
        {
            driftCounter = 0;
            // A new drift target every half second, within ±(0.7c + 0.3), approached slowly by the
            // one-pole step below.
            driftTarget = (random.nextFloat() - 0.5f) * (2.0f * (0.7f * c + 0.3f));
        }
        driftValue += (driftTarget - driftValue) * 6.0e-5f;

        wowPhaseB = wrap (wowPhaseB + wowRateB * twoPi * (1.0f + 0.55f * c) / fs);
        wowPhaseA = wrap (wowPhaseA + wowRateA * twoPi * (1.0f + 0.35f * c) / fs);

        if (++flutterNoiseCounter > flutterNoiseInterval)
        {
            flutterNoiseCounter = 0;
            flutterNoiseTarget = (random.nextFloat() - 0.5f) * 2.0f;
        }
        flutterNoise += (flutterNoiseTarget - flutterNoise) * 0.06f;

        flutterPhaseA = wrap (flutterPhaseA + (0.35f * c * flutterNoise + 1.0f) * (flutterRateA * twoPi / fs));
        flutterPhaseB = wrap (flutterPhaseB + (0.55f * c * flutterNoise + 1.0f) * (flutterRateB * twoPi / fs));

        if (--scrapeCountdown <= 0)
        {
            // Scrapes take a new target after a random 60 to 200 ms. The max keeps nextInt's bound
            // positive at very low rates.
            scrapeCountdown = scrapeMin + random.nextInt (std::max (1, scrapeSpread));
            scrapeTarget = (random.nextFloat() - 0.5f) * (2.0f * c * 0.0035f * fs);
        }
        scrapeOffset += (scrapeTarget - scrapeOffset) * 4.0e-4f;

        if (--dropoutCountdown <= 0)
        {
            dropoutCountdown = dropoutInterval;
            // Dropout dips grow with the square of wear, reaching up to 45% at wear 100.
            dropoutTarget = 1.0f - random.nextFloat() * (0.45f * (float) d * (float) d);
        }
        dropoutGain += (dropoutTarget - dropoutGain) * 0.02f;

        const double m = (0.7 * wA * std::sin (wowPhaseB) + wB * std::sin (wowPhaseA) + 0.4 * wB * driftValue
                          + fA * std::sin (flutterPhaseB) + fB * std::sin (flutterPhaseA) + scrapeOffset)
                         * mixAmount;
        // The outer clamp keeps the read at least 4 samples behind the write, so the cubic's
        // furthest tap, at floor + 2, never reaches the sample just written.
        const double delay = juce::jlimit (4.0, 16380.0, juce::jlimit (-span, span, m) + base);
        // Adding ringSize keeps the position positive before readCubic wraps it.
        const double readPos = writeIndex - delay + ringSize;

        // The saturation curve is rebuilt per sample only while its ramp moves.
        if (saturationSmoother.isSmoothing())
            saturate = Saturation (saturationSmoother.getNextValue() * 0.01);

        for (size_t j = 0; j < nch; ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            double& x = wet.getChannelPointer (j)[i];
            wetRing[slot][(size_t) writeIndex] = x;
            double y = saturate (readCubic (wetRing[slot], readPos));
            if (d > 0.0)
            {
                wearState[slot] = (1.0 - wearCoef) * y + wearCoef * wearState[slot];
                y = (1.0 - d) * y + d * wearState[slot];
            }
            x = y * dropoutGain;
            if (j < dryChannels)
            {
                double& dx = dry->getChannelPointer (j)[i];
                dryRing[slot][(size_t) writeIndex] = dx;
                // The dry copy gets the same modulated delay but no saturation, wear or dropout.
                dx = readCubic (dryRing[slot], readPos);
            }
        }
        writeIndex = (writeIndex + 1) % ringSize;
    }
}

void TapeModel::processBypassDelay (const juce::dsp::AudioBlock<double>& block)
{
    const int D = baseDelay();
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto read = (size_t) ringPosition (writeIndex - D);
        for (size_t j = 0; j < block.getNumChannels(); ++j)
        {
            const size_t slot = j == 0 ? 0 : 1;
            double& x = block.getChannelPointer (j)[i];
            dryRing[slot][(size_t) writeIndex] = x;
            // Both rings are filled, so a switch back to processing finds recent history in each.
            wetRing[slot][(size_t) writeIndex] = x;
            x = dryRing[slot][read];
        }
        writeIndex = (writeIndex + 1) % ringSize;
    }
}
} // namespace Lanternmoth::Models
