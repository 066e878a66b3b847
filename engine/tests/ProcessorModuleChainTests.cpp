// The EQ, tape and resampler as the processor drives them: latency, dry
// alignment, chunking, switching and bad input.
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/SignalChecks.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using Lanternmoth::Testing::allFinite;
using Lanternmoth::Testing::sameBits;
using Settings = std::vector<std::pair<const char*, float>>;

// Both filter corners sit inside the audio band and the two mode switches take different values,
// so each EQ stage has work to do.
const Settings eqOn {
    { ID::eqHpfFreq, 90.0f }, { ID::eqLpfFreq, 8000.0f }, { ID::eqLowMode, 1.0f }, { ID::eqHighMode, 0.0f }
};
const Settings tapeHalf { { ID::tapeEnabled, 1.0f },  { ID::tapeSat, 50.0f },  { ID::tapeWow, 50.0f },
                          { ID::tapeFlutter, 50.0f }, { ID::tapeWear, 50.0f }, { ID::tapeFlux, 50.0f } };
// An 11025 Hz hold rate, 8 bits and a 60 % mix, so the resampled and the unprocessed signal both
// reach the output.
const Settings resamplerOn {
    { ID::resEnabled, 1.0f }, { ID::resSampleRate, 11025.0f }, { ID::resBitDepth, 8.0f }, { ID::resMix, 60.0f }
};

class ProcessorModuleChain : public ::testing::Test
{
protected:
    // Declared before any processor is made in a test, so each processor is built while this
    // temporary home exists.
    Lanternmoth::Testing::TempHome home;

    // The tape seed is set before any parameter, so the same seed and settings give the same
    // output on every run. Settings apply in order, so a later entry for an ID overrides an
    // earlier one.
    static std::unique_ptr<LanternmothAudioProcessor> make (const std::vector<Settings>& parts, juce::int64 seed = 77)
    {
        auto p = std::make_unique<LanternmothAudioProcessor>();
        p->setTapeRandomSeed (seed);
        for (const auto& settings : parts)
            for (const auto& [id, value] : settings)
                set (*p, id, value);
        return p;
    }

    static void set (LanternmothAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        // Callers pass plain values. convertTo0to1 maps them, for example 8000 Hz, into the
        // parameter's normalised range before the host-style notification.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // One generator runs across both channels, so the channels differ but a given seed always
    // yields the same buffer. Samples are uniform in [-level, level).
    static juce::AudioBuffer<float> noise (int samples, juce::int64 seed, float level = 0.5f)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (2, samples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * level);
        return buffer;
    }

    // Processes signal in place, block by block, at the host block size. A length that is not a
    // multiple of blockSize ends with one shorter block.
    static void render (LanternmothAudioProcessor& p, juce::AudioBuffer<float>& signal, int blockSize)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, blockSize);
        for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
        {
            const int n = juce::jmin (blockSize, signal.getNumSamples() - offset);
            // avoidReallocating keeps the existing storage, so the short final block reuses it.
            block.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, signal, c, offset, n);
            p.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                signal.copyFrom (c, offset, block, c, 0, n);
        }
    }
};
} // namespace

// A processor prepared for 512 samples must split each 1300-sample block. It must still match, bit
// for bit, one that takes the block whole, given the same seed and settings.
TEST_F (ProcessorModuleChain, ChunkedAndUnchunkedBlocksGiveTheSameOutputWithAFixedTapeSeed)
{
    const Settings mix { { ID::stereoWidth, 140.0f }, { ID::masterDryWet, 80.0f } };
    auto chunked = make ({ eqOn, tapeHalf, resamplerOn, mix });
    auto whole = make ({ eqOn, tapeHalf, resamplerOn, mix });
    chunked->prepareToPlay (48000.0, 512); // 1300-sample blocks arrive as 512 + 512 + 276
    // 2048 is above 1300, so this processor never has to split a block.
    whole->prepareToPlay (48000.0, 2048);

    const auto input = noise (1300 * 40, 21);
    auto a = input;
    auto b = input;
    render (*chunked, a, 1300);
    render (*whole, b, 1300);
    EXPECT_TRUE (allFinite (a));
    EXPECT_TRUE (sameBits (a, b));
    // Without this check, a chain that passed input through unchanged would also satisfy the
    // equality above.
    EXPECT_FALSE (sameBits (a, input));
}

TEST_F (ProcessorModuleChain, TapeLatencyIsTheBaseDelayAndTheImpulseArrivesThenAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        // The base delay is 22 ms rounded to the nearest sample: 48000 x 0.022 = 1056, 44100 x
        // 0.022 = 970.2 -> 970, 22050 x 0.022 = 485.1 -> 485.
        const int expected = (int) (rate * 0.022 + 0.5);
        // Dry/wet 50: the dry copy must ride the tape's delay, or the impulse splits in two.
        for (float dryWet : { 100.0f, 50.0f, 0.0f })
        {
            // Only the tape switch and the dry/wet are set. The impulse must come out unchanged,
            // exactly at the latency, at every dry/wet.
            auto p = make ({ { { ID::tapeEnabled, 1.0f }, { ID::masterDryWet, dryWet } } });
            p->prepareToPlay (rate, 512);
            EXPECT_EQ (p->computeLatencySamples(), expected) << rate << " Hz";
            EXPECT_EQ (p->getLatencySamples(), expected) << "reported at once on the message thread";

            // 2048 samples after the delay show that nothing else arrives later, such as a second
            // copy of the impulse.
            juce::AudioBuffer<float> signal (2, expected + 2048);
            signal.clear();
            signal.setSample (0, 0, 0.5f);
            signal.setSample (1, 0, 0.5f);
            render (*p, signal, 512);
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_NEAR (signal.getSample (0, i), i == expected ? 0.5f : 0.0f, 1.0e-6f)
                    << rate << " Hz, dry/wet " << dryWet << ", sample " << i;
        }
    }
}

TEST_F (ProcessorModuleChain, BypassWithTapeOnKeepsTheTapeDelayAndReturnsWithoutAGap)
{
    auto p = make ({ { { ID::tapeEnabled, 1.0f } } });
    p->prepareToPlay (44100.0, 256);
    const auto input = noise (256 * 40, 4);
    auto output = input;

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 256);
    // Blocks cycle through processed, parameter bypass and host bypass for k mod 3 = 0, 1, 2. Each
    // block is written back at its own offset, so output is one continuous stream.
    for (int k = 0; k < 40; ++k)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, k * 256, 256);
        // Cycle: processed, bypass parameter, host bypass.
        set (*p, ID::bypass, k % 3 == 1 ? 1.0f : 0.0f);
        if (k % 3 == 2)
            p->processBlockBypassed (block, midi);
        else
            p->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, k * 256, block, c, 0, 256);
    }

    // Every sample of both channels must equal the input 970 samples earlier (44100 x 0.022,
    // rounded), with silence before. So no bypass path drops the delay or leaves a gap when
    // processing returns.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), i >= 970 ? input.getSample (c, i - 970) : 0.0f, 1.0e-6f)
                << "channel " << c << ", sample " << i;
}

TEST_F (ProcessorModuleChain, TapeSwitchedOffRestartsFromSilenceAndTogglingEveryBlockStaysFinite)
{
    for (double rate : { 22050.0, 48000.0, 384000.0 })
    {
        auto p = make ({ eqOn });
        p->prepareToPlay (rate, 512);
        // Same 22 ms rule: 485 at 22050 Hz, 1056 at 48 kHz, 8448 at 384 kHz.
        const int D = (int) (rate * 0.022 + 0.5);
        juce::MidiBuffer midi;

        // With the tape's controls at 0 its output is its ring, D samples late:
        // after off and on again that ring must be silent.
        set (*p, ID::tapeEnabled, 1.0f);
        auto first = noise (512, 1);
        p->processBlock (first, midi);
        set (*p, ID::tapeEnabled, 0.0f);
        auto off = noise (512, 2);
        p->processBlock (off, midi);
        set (*p, ID::tapeEnabled, 1.0f);
        auto again = noise (512, 3);
        p->processBlock (again, midi);
        // At 22050 Hz only the first 485 samples come from the ring. At the higher rates D exceeds
        // 512, so the whole block must be zero.
        EXPECT_EQ (again.getMagnitude (0, juce::jmin (512, D)), 0.0f) << rate << " Hz";

        for (const auto& [id, value] : resamplerOn)
            set (*p, id, value);
        // Every tape control is doubled from 50 to 100 and the resampler is on too, so toggling is
        // tested at the heaviest settings.
        for (const auto& [id, value] : tapeHalf)
            set (*p, id, value * 2.0f);
        // 300 blocks alternate tape on and off. Output must stay finite and within full scale, and
        // the reported latency must follow the switch in the same block.
        for (int k = 0; k < 300; ++k)
        {
            const bool on = k % 2 == 0;
            set (*p, ID::tapeEnabled, on ? 1.0f : 0.0f);
            auto block = noise (512, 100 + k, 0.9f);
            p->processBlock (block, midi);
            ASSERT_TRUE (allFinite (block)) << rate << " Hz, block " << k;
            ASSERT_LE (block.getMagnitude (0, 512), 1.0f);
            ASSERT_EQ (p->computeLatencySamples(), on ? D : 0);
        }
    }
}

// NaN is stored straight into the raw values, without going through normalisation. The second
// processor keeps the defaults and must produce exactly the same bits.
TEST_F (ProcessorModuleChain, NonFiniteParametersFromTheHostReadAsDefaults)
{
    const Settings tapeSome { { ID::tapeEnabled, 1.0f }, { ID::tapeSat, 30.0f }, { ID::resEnabled, 1.0f } };
    auto withNaN = make ({ tapeSome }, 5);
    auto withDefaults = make ({ tapeSome }, 5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* id : { ID::eqHpfFreq, ID::eqLpfFreq, ID::eqLowMode, ID::tapeWow, ID::resMix, ID::resSampleRate,
                            ID::masterDryWet, ID::inputGain })
        withNaN->parameters.getRawParameterValue (id)->store (nan);
    // Both use seed 5 and are prepared after the NaN stores, so any difference can only come from
    // how NaN is read.
    withNaN->prepareToPlay (48000.0, 512);
    withDefaults->prepareToPlay (48000.0, 512);

    const auto input = noise (512 * 20, 8);
    auto a = input;
    auto b = input;
    render (*withNaN, a, 512);
    render (*withDefaults, b, 512);
    EXPECT_TRUE (allFinite (a));
    EXPECT_TRUE (sameBits (a, b));
}

TEST_F (ProcessorModuleChain, EqCornersPastNyquistAreLimitedAtEveryRate)
{
    for (double rate : { 22050.0, 32000.0, 44100.0, 96000.0, 384000.0 })
    {
        // Cut at 19499 Hz: the corner is limited to 0.48 x rate where that is lower,
        // and a 1 kHz tone passes at unity.
        auto p = make ({ { { ID::eqLpfFreq, 19499.0f }, { ID::eqHpfFreq, 20.0f } } });
        p->prepareToPlay (rate, 512);
        // One second of tone. RMS is taken over the second half so that the filters' settling is
        // left out. At 22050 Hz the corner falls to 0.48 x 22050 = 10584 Hz.
        const int length = (int) rate;
        juce::AudioBuffer<float> tone (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                tone.setSample (
                    c, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / (float) rate));
        render (*p, tone, 512);
        ASSERT_TRUE (allFinite (tone));
        // A 0.5-amplitude sine has RMS 0.5 / sqrt 2 ~ 0.3536, and 0.003 is under 1 % of that.
        EXPECT_NEAR (tone.getRMSLevel (0, length / 2, length / 2), 0.5f / std::sqrt (2.0f), 0.003f) << rate << " Hz";

        // Shelves at both band edges, every stage on: stable and finite.
        auto q = make ({ tapeHalf,
                         resamplerOn,
                         { { ID::eqHpfFreq, 20000.0f },
                           { ID::eqLowMode, 1.0f },
                           { ID::eqLpfFreq, 20000.0f },
                           { ID::eqHighMode, 1.0f } } });
        // Both corners at 20 kHz lie past Nyquist at 22050 and 32000 Hz, so the limit must hold
        // with shelves and every other stage running.
        q->prepareToPlay (rate, 512);
        auto signal = noise (length / 2, 9, 0.9f);
        render (*q, signal, 512);
        EXPECT_TRUE (allFinite (signal)) << rate << " Hz";
    }
}

TEST_F (ProcessorModuleChain, ModulesAllocateAndLockNothingWhileSettingsMove)
{
    if (! Lanternmoth::Testing::ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    // All three modules are on, so each of their setting changes is processed inside the checked
    // call.
    auto p = make ({ eqOn, tapeHalf, resamplerOn });
    p->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    auto block = noise (512, 10);

    for (int k = 0; k < 64; ++k)
    {
        // Settings move between blocks as a host automates them.
        set (*p, ID::eqHpfFreq, 40.0f + (float) k * 10.0f);
        set (*p, ID::eqLpfFreq, 15000.0f - (float) k * 100.0f);
        set (*p, ID::eqLowMode, (float) (k % 2));
        set (*p, ID::eqHighMode, (float) ((k / 2) % 2));
        set (*p, ID::tapeWow, (float) (k % 100));
        set (*p, ID::tapeEnabled, k % 8 == 7 ? 0.0f : 1.0f);
        set (*p, ID::resMix, (float) ((k * 7) % 100));
        set (*p, ID::bypass, k % 16 == 15 ? 1.0f : 0.0f);

        // The check starts after the parameter writes, so only processBlock is counted. The same
        // buffer is processed again in place each time, so the test itself allocates nothing.
        Lanternmoth::Testing::ScopedRealtimeCheck check;
        p->processBlock (block, midi);
        ASSERT_EQ (check.allocations(), 0) << "block " << k;
        ASSERT_EQ (check.locks(), 0) << "block " << k;
    }
}
