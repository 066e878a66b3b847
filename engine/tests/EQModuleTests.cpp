/*
 * Checks the EQ module's low and high sides, each in cut or shelf mode, by what comes out of it.
 * Default settings and cut sides at the band edges must leave samples bit-identical. Measured
 * magnitudes must match analogue prototypes mapped through the prewarped bilinear transform:
 * measureDb turns a 65536-sample impulse response into dB with a direct Fourier sum at chosen
 * frequencies, and expectedDb gives the formula's value at the same points. Further tests cover
 * the 0.48 × rate corner limit, mode switches that keep filter state, non-finite or out-of-range
 * settings, and settings given before prepare.
 */
#include "engine/EQModule.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
using Lanternmoth::EQModule;
using Lanternmoth::Testing::sameBits;

constexpr double pi = 3.14159265358979323846;
// Also the magnitude a cut must have at its corner: 20·log10(0.707) is about −3.01 dB.
constexpr double butterworthQ = 0.707;
// Squared it is 10^−0.3, the plateau of about −6 dB that the shelf test expects. At the corner a
// shelf's magnitude is A itself, about −3.01 dB.
const double shelfA = std::pow (10.0, -0.15); // sqrt of the -6.02 dB shelf gain

// Uniform noise in [−1, 1), filled channel by channel from a seeded juce::Random, so equal seeds
// give equal buffers. The mode-switch test relies on this to replay one history (seed 11) in two
// modules.
juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// A maximum block of 4096 matches the block size measureDb hands to process.
void prepare (EQModule& eq, double rate, int channels = 2) { eq.prepare ({ rate, 4096, (juce::uint32) channels }); }

// Magnitude in dB of the module's response at each frequency, from a long
// impulse response on both channels (which must agree).
std::vector<double> measureDb (EQModule& eq, double rate, const std::vector<double>& frequencies)
{
    // Sixteen blocks of 4096 samples. The Fourier sum below ignores anything past the end, so the
    // filters' response must have died away by then.
    constexpr int length = 1 << 16;
    juce::AudioBuffer<float> impulse (2, length);
    impulse.clear();
    // The impulse goes into both channels so the byte comparison below can show that they were
    // filtered alike.
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    juce::dsp::AudioBlock<float> block (impulse);
    for (size_t offset = 0; offset < (size_t) length; offset += 4096)
        eq.process (block.getSubBlock (offset, 4096));

    // Compares raw bytes, so even a one-bit difference between the channels fails.
    EXPECT_EQ (std::memcmp (impulse.getReadPointer (0), impulse.getReadPointer (1), sizeof (float) * length), 0)
        << "channel 1 must see the same filter as channel 0";

    std::vector<double> result;
    for (double f : frequencies)
    {
        std::complex<double> sum = 0.0;
        // Angular frequency in radians per sample; for example, 1 kHz at 48 kHz gives about 0.131.
        const double w = 2.0 * pi * f / rate;
        for (int n = 0; n < length; ++n)
            sum += (double) impulse.getSample (0, n) * std::polar (1.0, -w * n);
        result.push_back (20.0 * std::log10 (std::abs (sum)));
    }
    return result;
}

// Analogue prototypes at the prewarped frequency: the bilinear transform with
// prewarping at the corner maps f to omega = tan(pi f / fs) / tan(pi c / fs).
double expectedDb (bool lowSide, int mode, double corner, double rate, double f)
{
    // When f equals the corner, omega is exactly 1, which is where the cut and shelf corner checks
    // look.
    const double omega = std::tan (pi * f / rate) / std::tan (pi * corner / rate);
    const std::complex<double> s (0.0, omega);
    std::complex<double> h;
    if (mode == EQModule::cut)
    {
        // Second-order Butterworth denominator s² + s/Q + 1. At omega 1 it reduces to j/Q, so |h|
        // = Q on either side.
        const auto den = s * s + s / butterworthQ + 1.0;
        // The low side cuts lows with the high-pass s²/den, and the high side cuts highs with the
        // low-pass 1/den.
        h = lowSide ? s * s / den : 1.0 / den;
    }
    else
    {
        // With r = sqrt(A)/Q, each shelf's numerator and denominator have equal magnitude at omega
        // 1, leaving |h| = A (−3.01 dB). Far into the shelved side, |h| tends to A², about −6.02
        // dB.
        const double A = shelfA, r = std::sqrt (A) / butterworthQ;
        h = lowSide ? A * (s * s + r * s + A) / (A * s * s + r * s + 1.0)
                    : A * (A * s * s + r * s + 1.0) / (s * s + r * s + A);
    }
    return 20.0 * std::log10 (std::abs (h));
}

// One row of the response table: which side is set, its mode, the cutoff handed to the setter, the
// rate, and the corner the filter is expected to end at.
struct ResponseCase
{
    bool lowSide;
    int mode;
    float cutoff;
    double rate;
    double corner; // after the 0.48 x rate limit
};

class EQResponse : public ::testing::TestWithParam<ResponseCase>
{
};
} // namespace

// Default settings (a 20 Hz low cut and a 20 kHz high cut) must pass noise unchanged at every
// rate. That includes 22050 Hz, where 20 kHz lies above 0.48 × rate (10584 Hz).
TEST (EQModule, DefaultsLeaveTheSignalBitIdenticalAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (int channels : { 1, 2 })
        {
            EQModule eq;
            prepare (eq, rate, channels);
            const auto input = noise (channels, 2048, 7);
            auto output = input;
            eq.process (juce::dsp::AudioBlock<float> (output));
            EXPECT_TRUE (sameBits (input, output)) << rate << " Hz, " << channels << " channel(s)";
        }
}

// The pairs 21/21.01 and 19500/19499 pin where cut sides are left out: at 21 Hz or below and at
// 19500 Hz or above. A shelf at either edge still changes the signal. Out-of-range cutoffs clamp
// into 20..20000 and so land in the skipped region.
TEST (EQModule, CutSidesAtTheBandEdgesAreSkippedAndShelvesNever)
{
    struct Case
    {
        float low;
        int lowMode;
        float high;
        int highMode;
        bool untouched;
    };
    const Case cases[] = {
        { 21.0f, EQModule::cut, 20000.0f, EQModule::cut, true },    //
        { 21.01f, EQModule::cut, 20000.0f, EQModule::cut, false },  //
        { 20.0f, EQModule::cut, 19500.0f, EQModule::cut, true },    //
        { 20.0f, EQModule::cut, 19499.0f, EQModule::cut, false },   //
        { 20.0f, EQModule::shelf, 20000.0f, EQModule::cut, false }, //
        { 20.0f, EQModule::cut, 20000.0f, EQModule::shelf, false }, //
        { 5.0f, EQModule::cut, 25000.0f, EQModule::cut, true },     // clamped into 20..20000
    };

    for (const auto& c : cases)
    {
        EQModule eq;
        prepare (eq, 48000.0);
        eq.setLowCutoff (c.low);
        eq.setLowMode (c.lowMode);
        eq.setHighCutoff (c.high);
        eq.setHighMode (c.highMode);
        // Seed 3 gives every case the same input.
        const auto input = noise (2, 4096, 3);
        auto output = input;
        eq.process (juce::dsp::AudioBlock<float> (output));
        EXPECT_EQ (sameBits (input, output), c.untouched)
            << "low " << c.low << " mode " << c.lowMode << ", high " << c.high << " mode " << c.highMode;
    }
}

TEST_P (EQResponse, MagnitudeMatchesTheButterworthAndShelfFormulas)
{
    const auto c = GetParam();
    EQModule eq;
    prepare (eq, c.rate);
    if (c.lowSide)
    {
        eq.setLowCutoff (c.cutoff);
        eq.setLowMode (c.mode);
    }
    else
    {
        eq.setHighCutoff (c.cutoff);
        eq.setHighMode (c.mode);
        // The low side must stay out of the way: a low shelf is never skipped.
    }

    std::vector<double> frequencies;
    // Probe points run from an eighth to eight times the corner, kept only above 5 Hz and below
    // 0.49 × rate. For 21.01 Hz at 96 kHz the 0.125 point (2.6 Hz) drops out. For 15360 Hz at 32
    // kHz, points from 1.25× up (19200 Hz and beyond) exceed 15680 Hz and drop out.
    for (double ratio : { 0.125, 0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0, 8.0 })
        if (c.corner * ratio > 5.0 && c.corner * ratio < 0.49 * c.rate)
            frequencies.push_back (c.corner * ratio);

    const auto measured = measureDb (eq, c.rate, frequencies);
    for (size_t k = 0; k < frequencies.size(); ++k)
    {
        const double expected = expectedDb (c.lowSide, c.mode, c.corner, c.rate, frequencies[k]);
        // Single-precision coefficients and state: tight in the pass band,
        // looser down the slope (low corners put the poles close to z = 1).
        const double tolerance = expected > -6.5 ? 0.03 : expected > -30.0 ? 0.1 : 0.5;
        EXPECT_NEAR (measured[k], expected, tolerance) << frequencies[k] << " Hz";
    }

    // Both branches expect about −3.01 dB: Q for a cut and A for a shelf, as expectedDb gives at
    // omega 1.
    const double atCorner = measureDb (eq, c.rate, { c.corner }).front();
    if (c.mode == EQModule::cut)
        EXPECT_NEAR (atCorner, 20.0 * std::log10 (butterworthQ), 0.02) << "-3 dB at the corner";
    else
        EXPECT_NEAR (atCorner, -3.01, 0.03) << "half the shelf's depth at the corner";

    if (c.mode == EQModule::shelf)
    {
        // The plateau (gain 10^-0.3, -6 dB) well inside the shelved region:
        // a fiftieth (low) or ten times (high) of the corner, prewarped.
        const double t = std::tan (pi * c.corner / c.rate) * (c.lowSide ? 0.02 : 10.0);
        const double plateauHz = c.rate / pi * std::atan (t);
        EXPECT_NEAR (measureDb (eq, c.rate, { plateauHz }).front(), -6.0, 0.02) << "shelf plateau at " << plateauHz;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, EQResponse,
                          ::testing::Values (ResponseCase { true, EQModule::cut, 80.0f, 48000.0, 80.0 },
                                             ResponseCase { true, EQModule::cut, 1000.0f, 44100.0, 1000.0 },
                                             ResponseCase { true, EQModule::cut, 21.01f, 96000.0, 21.01 },
                                             ResponseCase { true, EQModule::shelf, 300.0f, 48000.0, 300.0 },
                                             ResponseCase { true, EQModule::shelf, 2000.0f, 192000.0, 2000.0 },
                                             ResponseCase { false, EQModule::cut, 9000.0f, 48000.0, 9000.0 },
                                             ResponseCase { false, EQModule::cut, 2000.0f, 44100.0, 2000.0 },
                                             ResponseCase { false, EQModule::cut, 19000.0f, 32000.0,
                                                            15360.0 }, // limited to 0.48 x rate
                                             ResponseCase { false, EQModule::cut, 19499.0f, 22050.0, 10584.0 },
                                             ResponseCase { false, EQModule::shelf, 3000.0f, 48000.0, 3000.0 },
                                             ResponseCase { false, EQModule::shelf, 20000.0f, 96000.0, 20000.0 }),
                          [] (const ::testing::TestParamInfo<ResponseCase>& param)
                          {
                              const auto& c = param.param;
                              // Names each row from side, mode, cutoff and rate cut to integers;
                              // the 21.01 Hz row becomes LowCut21HzAt96000.
                              const auto name = juce::String (c.lowSide ? "Low" : "High")
                                                + (c.mode == EQModule::cut ? "Cut" : "Shelf")
                                                + juce::String ((int) c.cutoff) + "HzAt" + juce::String ((int) c.rate);
                              return name.toStdString();
                          });

TEST (EQModule, CornerStaysAtTwentyKilohertzAt44100)
{
    // 0.48 x 44100 is 21168: a 19499 Hz corner is not limited, so -3 dB falls at 19499 Hz.
    EQModule eq;
    prepare (eq, 44100.0);
    eq.setHighCutoff (19499.0f);
    EXPECT_NEAR (measureDb (eq, 44100.0, { 19499.0 }).front(), 20.0 * std::log10 (butterworthQ), 0.02);
}

TEST (EQModule, ModeSwitchKeepsFilterStateAndTakesEffectAtOnce)
{
    // Switching Cut to Shelf mid-stream must neither clear the state (no
    // restart transient) nor need a reset: the result equals a module that
    // ran the same history.
    EQModule a, b;
    prepare (a, 48000.0);
    prepare (b, 48000.0);
    for (auto* eq : { &a, &b })
    {
        eq->setLowCutoff (200.0f);
        eq->setHighCutoff (5000.0f);
    }
    auto first = noise (2, 1024, 11);
    auto firstCopy = first;
    // a and b receive identical calls throughout, so after both switch to shelf their second
    // blocks must match bit for bit.
    a.process (juce::dsp::AudioBlock<float> (first));
    b.process (juce::dsp::AudioBlock<float> (firstCopy));

    a.setLowMode (EQModule::shelf);
    a.setHighMode (EQModule::shelf);
    b.setLowMode (EQModule::shelf);
    b.setHighMode (EQModule::shelf);
    auto second = noise (2, 1024, 12);
    auto secondCopy = second;
    a.process (juce::dsp::AudioBlock<float> (second));
    b.process (juce::dsp::AudioBlock<float> (secondCopy));
    EXPECT_TRUE (sameBits (second, secondCopy));

    // Same history, but reset before switching: the carried state must show.
    EQModule c;
    prepare (c, 48000.0);
    c.setLowCutoff (200.0f);
    c.setHighCutoff (5000.0f);
    auto history = noise (2, 1024, 11);
    c.process (juce::dsp::AudioBlock<float> (history));
    // reset clears the state built by the first 1024 samples. Comparing against a's output
    // (second) then shows that a carried its state across the switch.
    c.reset();
    c.setLowMode (EQModule::shelf);
    c.setHighMode (EQModule::shelf);
    auto third = noise (2, 1024, 12);
    c.process (juce::dsp::AudioBlock<float> (third));
    EXPECT_FALSE (sameBits (second, third));
}

TEST (EQModule, NonFiniteCutoffsReadAsDefaultsAndNeverProduceNaN)
{
    EQModule eq;
    prepare (eq, 48000.0);
    // The NaN and infinite cutoffs must be read back as 20 Hz and 20 kHz.
    eq.setLowCutoff (std::numeric_limits<float>::quiet_NaN());
    eq.setHighCutoff (std::numeric_limits<float>::infinity());
    EXPECT_EQ (eq.getLowCutoff(), 20.0f);
    EXPECT_EQ (eq.getHighCutoff(), 20000.0f);

    eq.setLowMode (EQModule::shelf);
    eq.setHighMode (7); // out of range reads as Cut
    EXPECT_EQ (eq.getHighMode(), EQModule::cut);

    auto buffer = noise (2, 4096, 5);
    eq.process (juce::dsp::AudioBlock<float> (buffer));
    // ASSERT stops at the first non-finite sample instead of reporting every one.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

TEST (EQModule, SettingsChangedBeforePrepareAreApplied)
{
    // The processor hands values over before the first prepare (a preset
    // loaded at start-up): prepare must design from them.
    EQModule early, late;
    early.setLowCutoff (500.0f);
    early.setLowMode (EQModule::shelf);
    prepare (early, 48000.0);
    prepare (late, 48000.0);
    late.setLowCutoff (500.0f);
    late.setLowMode (EQModule::shelf);

    auto a = noise (2, 2048, 9);
    auto b = a;
    early.process (juce::dsp::AudioBlock<float> (a));
    late.process (juce::dsp::AudioBlock<float> (b));
    EXPECT_TRUE (sameBits (a, b));
}
