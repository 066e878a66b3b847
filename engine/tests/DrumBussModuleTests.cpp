/*
 * Tests DrumBussModule through its setters, process, processDryCompensation, latencySamples and
 * gainReductionDb. With the compressor at zero, the output is a pure delay by the reported latency
 * plus bandSectionDelay. The compressor's reduction follows a double-precision detector and gain
 * law, and every drive mode keeps that delay, saturates differently and switches without steps.
 * Mono output equals the first stereo channel, processing and setters neither allocate nor lock,
 * and hostile input stays finite and dies away. Each module is prepared before its settings are
 * applied, and run feeds buffers in fixed blocks, with an optional change at one block boundary.
 */
#include "engine/DrumBussModule.h"
#include "engine/tests/DrumBussTestSupport.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Lanternmoth::DrumBussModule;
using namespace Lanternmoth::Testing;

namespace
{
// This is the maximum block each module is prepared for, and the size run uses. Test lengths and
// change points are chosen as multiples of it so they fall on block boundaries.
constexpr int blockSize = 256;

// channels defaults to stereo; with an empty setup the module keeps whatever state prepare leaves
// it in.
std::unique_ptr<DrumBussModule> makeModule (double rate, int channels = 2,
                                            const std::function<void (DrumBussModule&)>& setup = {})
{
    // Settings arrive after preparation, as the processor sends them.
    auto module = std::make_unique<DrumBussModule>();
    module->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    if (setup)
        setup (*module);
    return module;
}

// Processes in blocks; change runs before the block starting at `at`.
void run (DrumBussModule& module, juce::AudioBuffer<float>& signal, int at = -1,
          const std::function<void (DrumBussModule&)>& change = {})
{
    forEachBlock (signal, blockSize,
                  [&] (const juce::dsp::AudioBlock<float>& block, int offset)
                  {
                      // The change fires only when a block starts exactly at `at`, so an offset
                      // that is not a multiple of blockSize never fires, and the default -1 never
                      // matches.
                      if (offset == at && change)
                          change (module);
                      module.process (block);
                  });
}

int totalLatency (const DrumBussModule& module)
{
    // This is the offset at which output samples line up with input samples, and the tests compare
    // them there.
    return module.latencySamples.load() + DrumBussModule::bandSectionDelay;
}

juce::AudioBuffer<float> noise (int channels, int length, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
    return buffer;
}

// The integer lag (searched around `around`) at which the output best matches the input.
int bestLag (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int around, int from)
{
    // It tries the nine lags from around-4 to around+4 and keeps the one with the largest dot
    // product of output channel 0 against the input shifted by that lag. On a tie the earlier,
    // smaller lag wins. from must be at least around+4 so that i - lag never goes below zero.
    int best = -1;
    double bestCorrelation = -1.0e30;
    for (int lag = around - 4; lag <= around + 4; ++lag)
    {
        double correlation = 0.0;
        for (int i = from; i < output.getNumSamples(); ++i)
            correlation += (double) output.getSample (0, i) * input.getSample (0, i - lag);
        if (correlation > bestCorrelation)
        {
            bestCorrelation = correlation;
            best = lag;
        }
    }
    return best;
}

std::function<void (DrumBussModule&)> fullDrive (int mode)
{
    return [mode] (DrumBussModule& m)
    {
        m.setDrive (100.0f);
        m.setDriveMode (mode);
    };
}

const char* modeName (int mode)
{
    // Indexed by mode, so mode must be 0..3.
    static const char* names[] { "Soft", "Medium", "Hard", "Thick Tube" };
    return names[mode];
}
} // namespace

TEST (DrumBussModule, AtCompressorAmountZeroTheOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            const auto input = noise (channels, 4000, 3);
            auto output = input;
            // Only the drive mode is set. Because the check below is bit-exact, choosing that mode
            // alone must leave the signal untouched.
            auto module = makeModule (rate, channels,
                                      [] (DrumBussModule& m) { m.setDriveMode (DrumBussModule::hard); });
            run (*module, output);

            const int latency = totalLatency (*module);
            // A positive latency keeps this from passing as a trivial zero-delay identity.
            EXPECT_GT (module->latencySamples.load(), 0);
            EXPECT_EQ (module->gainReductionDb.load(), 0.0f);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    // The first `latency` samples must be exact zeros, and every later sample must
                    // be bit-equal to the input `latency` samples earlier.
                    const float expected = i < latency ? 0.0f : input.getSample (c, i - latency);
                    ASSERT_EQ (output.getSample (c, i), expected) << "sample " << i;
                }
        }
}

TEST (DrumBussModule, GainReductionOnASteadyFullScaleToneFollowsTheDetectorAndGainLaw)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24064; // whole blocks
    const auto input = makeTone ({ { 1000.0f, 1.0f } }, rate, length);
    auto output = input;
    auto module = makeModule (rate, 2, [] (DrumBussModule& m) { m.setCompAmount (100.0f); });
    run (*module, output);

    // The same detector and gain law in double precision: 80 Hz high-pass,
    // 1 ms / 80 ms envelope, threshold -24 dB, ratio 4.
    const double q = 0.707, n = std::tan (juce::MathConstants<double>::pi * 80.0 / rate);
    // This is a bilinear second-order high-pass with n = tan(pi * 80 / rate), normalised by c; at
    // 48 kHz n is about 0.00524.
    const double c = 1.0 / (1.0 + n / q + n * n);
    const double b0 = c, b1 = -2.0 * c, b2 = c, a1 = 2.0 * c * (n * n - 1.0), a2 = c * (1.0 - n / q + n * n);
    const double attack = std::exp (-1.0 / (0.001 * rate)), release = std::exp (-1.0 / (0.08 * rate));
    double s1 = 0.0, s2 = 0.0, envelope = 0.0, minGain = 1.0;
    for (int i = 0; i < length; ++i)
    {
        const double x = input.getSample (0, i);
        // Transposed direct form II: s1 and s2 carry the filter state from sample to sample.
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        const double s = std::abs (y);
        // One-pole follower: the attack coefficient applies while the level rises and the release
        // coefficient while it falls. At 48 kHz attack = exp(-1/48) ≈ 0.9794 and release =
        // exp(-1/3840) ≈ 0.99974.
        const double coef = s > envelope ? attack : release;
        envelope = (1.0 - coef) * s + coef * envelope;
        // dB above the -24 dB threshold; the 1e-9 keeps the log finite when the envelope is zero.
        const double over = 20.0 * std::log10 (envelope + 1.0e-9) + 24.0;
        // Only the final 256 samples count. length is 94 whole blocks, so this is exactly the last
        // block processed.
        if (i >= length - blockSize)
            minGain = std::min (minGain, over > 0.0 ? std::pow (10.0, (0.25 - 1.0) * over * 0.05) : 1.0);
    }
    const double expectedDb = 20.0 * std::log10 (minGain);

    EXPECT_NEAR (module->gainReductionDb.load(), expectedDb, 1.0);
    // The first check compares against the double-precision model and the second against the
    // hand-derived figure, each within 1 dB.
    EXPECT_NEAR (module->gainReductionDb.load(), -18.0, 1.0);
    // About -18 dB of reduction plus 6 dB of make-up.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak (output, 0, length - 4800, length)), -12.0f, 1.0f);
}

TEST (DrumBussModule, DriveKeepsTheReportedLatencyInEveryMode)
{
    const std::initializer_list<Partial> band { { 2000.0f, 0.05f }, { 2900.0f, 0.04f }, { 3700.0f, 0.03f } };
    for (const double rate : { 44100.0, 96000.0 })
        for (int mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + modeName (mode));
            const auto input = makeTone (band, rate, 8192, 1);
            auto output = input;
            auto module = makeModule (rate, 1, fullDrive (mode));
            run (*module, output);
            // The search spans ±4 samples around the reported total latency, starting halfway into
            // the 8192-sample tone, and must peak exactly on it. Starting at 4096 also meets
            // bestLag's from >= around + 4 requirement as long as the latency stays under 4092.
            EXPECT_EQ (bestLag (input, output, totalLatency (*module), 4096), totalLatency (*module));
        }
}

TEST (DrumBussModule, EveryDriveModeSaturatesDifferentlyAndStaysBounded)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;
    const auto input = makeTone ({ { 100.0f, 1.0f } }, rate, length, 1);

    auto clean = input;
    // This clean run is the reference. Over the second half, each mode must differ from it by more
    // than 0.05 and from every earlier mode by more than 0.01.
    run (*makeModule (rate, 1), clean);

    juce::AudioBuffer<float> driven[4];
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (modeName (mode));
        driven[mode] = input;
        run (*makeModule (rate, 1, fullDrive (mode)), driven[mode]);
        EXPECT_TRUE (allFinite (driven[mode]));
        // A full-scale 100 Hz tone at full drive must still peak below 1.5.
        EXPECT_LT (peak (driven[mode], 0, 0, length), 1.5f);
        EXPECT_GT (maxDifference (driven[mode], clean, 0, length / 2, length), 0.05f);
        for (int other = 0; other < mode; ++other)
            EXPECT_GT (maxDifference (driven[mode], driven[other], 0, length / 2, length), 0.01f) << modeName (other);
    }
}

TEST (DrumBussModule, DriveStartsAndStopsWithoutAStepAndReturnsToTheExactDelay)
{
    constexpr double rate = 48000.0;
    constexpr int start = 4096, stop = 12288, length = 20480;
    const std::initializer_list<Partial> partials { { 100.0f, 0.4f }, { 1000.0f, 0.2f } };
    for (int mode = 0; mode < 4; ++mode)
        for (const float drive : { 100.0f, 10.0f })
        {
            SCOPED_TRACE (juce::String (modeName (mode)) + " at " + juce::String (drive));
            const auto input = makeTone (partials, rate, length);
            auto output = input;
            // Drive keeps its default until block 16 (sample 4096), where it is raised. At block
            // 48 (sample 12288) it is set to zero.
            auto module = makeModule (rate, 2, [mode] (DrumBussModule& m) { m.setDriveMode (mode); });
            forEachBlock (output, blockSize,
                          [&] (const juce::dsp::AudioBlock<float>& block, int offset)
                          {
                              if (offset == start)
                                  module->setDrive (drive);
                              if (offset == stop)
                                  module->setDrive (0.0f);
                              module->process (block);
                          });

            // Transitions step no more than the steady clean or driven signal.
            const float steady = juce::jmax (maxStep (output, 0, blockSize, start),
                                             maxStep (output, 0, stop - 2048, stop));
            EXPECT_LT (maxStep (output, 0, start - blockSize, start + 2048), 1.2f * steady);
            EXPECT_LT (maxStep (output, 0, stop, stop + 2048), 1.2f * steady);
            const int latency = totalLatency (*module);
            const int settled = stop + 4096;
            // From 4096 samples after stop, the output must be bit-exact with the delayed input
            // again, so no trace of the drive may remain.
            for (int i = settled; i < length; ++i)
                ASSERT_EQ (output.getSample (0, i), input.getSample (0, i - latency)) << "sample " << i;
        }
}

TEST (DrumBussModule, DriveFadeOutStartsFromTheCurrentInputNotFromStaleSamples)
{
    // Loud while the drive fades in, silent when it fades out: the clean path
    // of the fade-out must carry silence, whatever block size delivers it.
    constexpr double rate = 48000.0;
    constexpr int start = 1024, loudUntil = 2048, stop = 6144, length = 8192;
    using Blocks = std::pair<int, int>;
    for (const auto& [loudBlock, quietBlock] :
         { Blocks { 1, 1 }, Blocks { 5, 5 }, Blocks { blockSize, blockSize }, Blocks { blockSize, 1 } })
    {
        SCOPED_TRACE (juce::String (loudBlock) + " then " + juce::String (quietBlock));
        juce::AudioBuffer<float> signal (1, length);
        signal.clear();
        for (int i = 0; i < loudUntil; ++i)
            signal.setSample (0, i, 0.8f);

        auto module = makeModule (rate, 1);
        juce::dsp::AudioBlock<float> whole (signal);
        // Blocks are loudBlock long while the offset is before loudUntil, and quietBlock long
        // after. Each setDrive fires once, on the first block starting at or after start or stop,
        // so block sizes that do not land on those points still switch exactly once.
        for (int offset = 0, block = loudBlock; offset < length; offset += block)
        {
            block = offset < loudUntil ? loudBlock : quietBlock;
            if (offset >= start && offset < start + block)
                module->setDrive (100.0f);
            if (offset >= stop && offset < stop + block)
                module->setDrive (0.0f);
            // jmin trims the last block to what is left of the buffer; with 5-sample blocks, 8192
            // does not divide evenly.
            module->process (whole.getSubBlock ((size_t) offset, (size_t) juce::jmin (block, length - offset)));
        }
        EXPECT_GT (peak (signal, 0, start, loudUntil), 0.5f);
        // The input is zero from 2048 on, so anything above 1e-4 after stop means the fade-out
        // mixed in samples from the loud stretch.
        EXPECT_LT (peak (signal, 0, stop, length), 1.0e-4f);
    }
}

TEST (DrumBussModule, CompressorSwitchedOnOrOffRampsInsteadOfStepping)
{
    constexpr double rate = 48000.0;
    constexpr int on = 4096, off = 12288, length = 20480;
    const std::initializer_list<Partial> partials { { 1000.0f, 0.9f } };
    const auto input = makeTone (partials, rate, length);
    auto output = input;
    auto module = makeModule (rate);
    forEachBlock (output, blockSize,
                  [&] (const juce::dsp::AudioBlock<float>& block, int offset)
                  {
                      if (offset == on)
                          module->setCompAmount (100.0f);
                      if (offset == off)
                          module->setCompAmount (0.0f);
                      module->process (block);
                  });

    EXPECT_LT (peak (output, 0, off - 2048, off), 0.4f); // it did compress
    // Across the whole run, including both switches, no step may exceed 1.2 times stepBound for
    // this tone and rate.
    EXPECT_LT (maxStep (output, 0, 0, length), 1.2f * stepBound (partials, rate));
}

TEST (DrumBussModule, MonoBlockMatchesTheFirstChannelOfAnIdenticalStereoBlock)
{
    constexpr double rate = 44100.0;
    // The same settings go to both modules, so every stage they enable is part of the mono/stereo
    // comparison.
    const auto everything = [] (DrumBussModule& m)
    {
        m.setCompAmount (60.0f);
        m.setDrive (70.0f);
        m.setDriveMode (DrumBussModule::hard);
        m.setCrunch (50.0f);
        m.setBoomAmount (50.0f);
        m.setTransients (40.0f);
        m.setDamp (8000.0f);
    };
    auto stereo = makeTone ({ { 80.0f, 0.3f }, { 900.0f, 0.2f }, { 7000.0f, 0.1f } }, rate, 8192, 2);
    auto mono = makeTone ({ { 80.0f, 0.3f }, { 900.0f, 0.2f }, { 7000.0f, 0.1f } }, rate, 8192, 1);
    run (*makeModule (rate, 2, everything), stereo);
    run (*makeModule (rate, 1, everything), mono);

    EXPECT_GT (peak (mono, 0, 4096, 8192), 0.05f);
    // The check is bit-exact, sample by sample, and the mono output was first shown not to be
    // silent.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << "sample " << i;
}

TEST (DrumBussModule, ProcessSettersAndDryCompensationNeitherAllocateNorLock)
{
    if (! ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable in this build";

    constexpr double rate = 48000.0;
    auto module = makeModule (rate);
    auto signal = makeTone ({ { 90.0f, 0.5f }, { 2500.0f, 0.2f } }, rate, 64 * blockSize);
    auto dry = signal;
    juce::dsp::AudioBlock<float> wetBlock (signal), dryBlock (dry);

    // Counting starts after preparation and buffer setup. Each of the 64 blocks changes every
    // setting, toggling drive, crunch and solo on and off.
    ScopedRealtimeCheck check;
    for (int b = 0; b < 64; ++b)
    {
        const bool odd = (b % 2) == 1;
        module->setCompAmount (odd ? 80.0f : 20.0f);
        module->setAttack (odd ? 0.5f : 10.0f);
        module->setRelease (odd ? 40.0f : 300.0f);
        module->setDrive ((b % 16) < 8 ? 90.0f : 0.0f);
        module->setDriveMode (b % 4);
        module->setCrunch ((b % 8) < 4 ? 70.0f : 0.0f);
        module->setDamp (odd ? 5000.0f : 20000.0f);
        module->setBoomAmount (odd ? 80.0f : 10.0f);
        module->setBoomFreq (odd ? 45.0f : 120.0f);
        module->setBoomDecay (odd ? 90.0f : 10.0f);
        module->setBoomSolo ((b % 16) == 5);
        module->setTransients (odd ? -70.0f : 70.0f);
        module->process (wetBlock.getSubBlock ((size_t) (b * blockSize), blockSize));
        module->processDryCompensation (dryBlock.getSubBlock ((size_t) (b * blockSize), blockSize));
    }
    // reset is inside the checked region, so it must not allocate or lock either.
    module->reset();

    EXPECT_EQ (check.allocations(), 0);
    EXPECT_EQ (check.locks(), 0);
}

TEST (DrumBussModule, HostileInputStaysFiniteBoundedAndDiesAwayAtEveryRate)
{
    struct Signal
    {
        const char* name;
        std::function<float (int, double)> sample;
    };
    // DC, a 40 Hz full-scale square, and alternating ±1e-39, which is below the smallest normal
    // float.
    const Signal signals[] {
        { "DC", [] (int, double) { return 1.0f; } },
        { "full-scale square",
          [] (int i, double rate) { return std::fmod (i * 40.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f; } },
        { "denormal range", [] (int i, double) { return (i % 3 == 0 ? 1.0f : -1.0f) * 1.0e-39f; } },
    };
    struct Settings
    {
        int mode;
        float boomHz, transients;
    };

    juce::ScopedNoDenormals noDenormals; // as the processor runs it
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const auto& settings : { Settings { DrumBussModule::hard, 30.0f, 100.0f },
                                      Settings { DrumBussModule::thickTube, 150.0f, -100.0f } })
            for (const auto& signal : signals)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + signal.name + ", boom " + juce::String (settings.boomHz));
                // One second of signal, then two seconds of silence. The last tenth of a second
                // must have an RMS below 1e-3.
                const int loud = (int) rate, length = 3 * (int) rate;
                juce::AudioBuffer<float> buffer (2, length);
                buffer.clear();
                for (int i = 0; i < loud; ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, signal.sample (i, rate));

                auto module = makeModule (rate, 2,
                                          [&settings] (DrumBussModule& m)
                                          {
                                              m.setCompAmount (100.0f);
                                              m.setAttack (0.1f);
                                              m.setDrive (100.0f);
                                              m.setDriveMode (settings.mode);
                                              m.setCrunch (100.0f);
                                              m.setDamp (2000.0f);
                                              m.setBoomAmount (100.0f);
                                              m.setBoomFreq (settings.boomHz);
                                              m.setBoomDecay (100.0f);
                                              m.setTransients (settings.transients);
                                          });
                run (*module, buffer);

                ASSERT_TRUE (allFinite (buffer));
                // 20 is about 26 dB above full scale, and the reported reduction must not go below
                // -100 dB.
                EXPECT_LT (peak (buffer, 0, 0, length), 20.0f);
                EXPECT_LT (buffer.getRMSLevel (0, length - (int) rate / 10, (int) rate / 10), 1.0e-3f);
                EXPECT_GE (module->gainReductionDb.load(), -100.0f);
            }
}
