#include "engine/TapeModule.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Lanternmoth::TapeModule;
using Lanternmoth::Testing::sameBits;

juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
    return buffer;
}

void prepare (TapeModule& tape, double rate, int channels = 2, juce::int64 seed = 42)
{
    tape.setRandomSeed (seed);
    tape.prepare ({ rate, 512, (juce::uint32) channels });
}

void setAll (TapeModule& tape, float sat, float wow, float flutter, float wear, float flux)
{
    tape.setSaturation (sat);
    tape.setWow (wow);
    tape.setFlutter (flutter);
    tape.setWear (wear);
    tape.setFlux (flux);
}

// Runs wet and dry through the tape in blocks of the given sizes (cycled).
void run (TapeModule& tape, juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& dry, const std::vector<int>& sizes)
{
    juce::dsp::AudioBlock<float> wetBlock (wet), dryBlock (dry);
    size_t offset = 0;
    for (size_t k = 0; offset < (size_t) wet.getNumSamples(); ++k)
    {
        const auto n = juce::jmin ((size_t) sizes[k % sizes.size()], (size_t) wet.getNumSamples() - offset);
        const auto d = dryBlock.getSubBlock (offset, n);
        tape.processWithDry (wetBlock.getSubBlock (offset, n), &d);
        offset += n;
    }
}

void expectDelayedExactly (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int delay,
                           const char* what)
{
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float expected = i >= delay ? input.getSample (c, i - delay) : 0.0f;
            ASSERT_EQ (output.getSample (c, i), expected) << what << ", channel " << c << ", sample " << i;
        }
}
} // namespace

TEST (TapeModule, EveryControlAtZeroDelaysWetAndDryByExactlyTheBaseDelay)
{
    struct Case
    {
        double rate;
        int delay;
    };
    for (const auto& c : { Case { 22050.0, 485 }, Case { 44100.0, 970 }, Case { 48000.0, 1056 }, Case { 96000.0, 2112 },
                           Case { 192000.0, 4224 }, Case { 384000.0, 8448 } })
        for (int channels : { 1, 2 })
        {
            TapeModule tape;
            prepare (tape, c.rate, channels);
            EXPECT_EQ (tape.getBaseDelaySamples(), c.delay);
            // The rings hold twice the base delay at any rate, so the delay is never cut short.
            EXPECT_TRUE (juce::isPowerOfTwo (tape.getRingSize()));
            EXPECT_GE (tape.getRingSize(), 2 * c.delay);

            const auto input = noise (channels, 3 * c.delay + 700, 1);
            auto wet = input;
            auto dry = noise (channels, input.getNumSamples(), 2);
            const auto dryInput = dry;
            run (tape, wet, dry, { 512, 1, 333 });
            expectDelayedExactly (input, wet, c.delay, "wet");
            expectDelayedExactly (dryInput, dry, c.delay, "dry");
        }
}

TEST (TapeModule, ModulatedDelayStaysWithinItsBoundsOverLongRuns)
{
    // The dry copy rides the same read position without saturation, and the
    // cubic read is exact on straight lines: feeding the sample index (wrapped
    // to keep it exact in floats) reads the delay back sample by sample.
    constexpr int period = 1 << 16;
    int ratesThatHitABound = 0;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        TapeModule tape;
        prepare (tape, rate, 1, 1234);
        setAll (tape, 0.0f, 100.0f, 100.0f, 0.0f, 100.0f); // every source of movement at full
        tape.setMixAmount (1.0f);

        const int D = tape.getBaseDelaySamples();
        const double span = D - 8;
        const int total = (int) (rate * 60.0); // many drift, scrape and flutter-noise targets
        constexpr int block = 4096;
        juce::AudioBuffer<float> wet (1, block), dry (1, block);
        wet.clear();
        double lowest = 1.0e9, highest = -1.0e9;

        for (int start = 0; start < total; start += block)
        {
            auto* x = dry.getWritePointer (0);
            for (int i = 0; i < block; ++i)
                x[i] = (float) ((start + i) % period);
            run (tape, wet, dry, { block });

            for (int i = 0; i < block; ++i)
            {
                const int index = start + i;
                // Skip reads that straddle the wrap of the index signal, and the start.
                if (index < 2 * D || index % period < 2 * D + 8)
                    continue;
                const double delay = (double) (index % period) - (double) x[i];
                lowest = juce::jmin (lowest, delay);
                highest = juce::jmax (highest, delay);
            }
        }

        EXPECT_GE (lowest, juce::jmax (4.0, D - span) - 0.05) << rate << " Hz";
        EXPECT_LE (highest, D + span + 0.05) << rate << " Hz";
        // And the delay really moves: most of the allowed span is used.
        EXPECT_GT (highest - lowest, span) << rate << " Hz";
        if (lowest < D - span + 0.05 || highest > D + span - 0.05)
            ++ratesThatHitABound;
    }
    // A minute at full depth pushes the modulation past the span now and then:
    // the limit itself has been exercised, not only respected.
    EXPECT_GT (ratesThatHitABound, 0);
}

TEST (TapeModule, MixAmountZeroHoldsTheDelayStillButKeepsSaturationAndWear)
{
    TapeModule tape;
    prepare (tape, 48000.0);
    setAll (tape, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f);
    tape.setMixAmount (0.0f);
    tape.reset(); // saturation starts at its setting, without a ramp

    const auto input = noise (2, 20000, 3);
    auto wet = input;
    auto dry = input;
    run (tape, wet, dry, { 512 });

    expectDelayedExactly (input, dry, 1056, "dry");

    double difference = 0.0;
    for (int i = 1056; i < input.getNumSamples(); ++i)
    {
        const float y = wet.getSample (0, i);
        ASSERT_TRUE (std::isfinite (y));
        ASSERT_LE (std::abs (y), 1.0f);
        difference = juce::jmax (difference, (double) std::abs (y - input.getSample (0, i - 1056)));
    }
    EXPECT_GT (difference, 0.05) << "saturation and wear must still colour the wet signal";
}

TEST (TapeModule, SameSeedGivesTheSameOutputWhateverTheBlockSizes)
{
    const auto input = noise (2, 96000, 4);
    auto render = [&input] (juce::int64 seed, std::vector<int> sizes)
    {
        TapeModule tape;
        prepare (tape, 48000.0, 2, seed);
        setAll (tape, 60.0f, 40.0f, 70.0f, 50.0f, 80.0f); // set after prepare: the saturation ramps
        tape.setMixAmount (0.8f);
        auto wet = input;
        auto dry = noise (2, input.getNumSamples(), 5);
        run (tape, wet, dry, sizes);
        return std::make_pair (wet, dry);
    };

    const auto whole = render (99, { 96000 });
    const auto chunked = render (99, { 1, 7, 64, 513, 2048, 31 });
    EXPECT_TRUE (sameBits (whole.first, chunked.first));
    EXPECT_TRUE (sameBits (whole.second, chunked.second));

    const auto otherSeed = render (100, { 96000 });
    EXPECT_FALSE (sameBits (whole.first, otherSeed.first)) << "the modulation must draw from the seeded source";
}

TEST (TapeModule, BypassDelayKeepsTheRingsFilledForAGaplessReturn)
{
    // Alternating bypassed and plain blocks must read as one continuous delay,
    // on the wet and the dry ring alike.
    TapeModule tape;
    prepare (tape, 44100.0);
    const auto input = noise (2, 970 * 6, 6);
    auto wet = input;
    auto dry = input;
    juce::dsp::AudioBlock<float> wetBlock (wet), dryBlock (dry);
    constexpr size_t block = 300;
    bool bypassed = true;
    for (size_t offset = 0; offset < (size_t) input.getNumSamples(); offset += block, bypassed = ! bypassed)
    {
        const auto n = juce::jmin (block, (size_t) input.getNumSamples() - offset);
        auto w = wetBlock.getSubBlock (offset, n);
        auto d = dryBlock.getSubBlock (offset, n);
        if (bypassed)
        {
            tape.processBypassDelay (w);
            d.copyFrom (w);
        }
        else
            tape.processWithDry (w, &d);
    }
    expectDelayedExactly (input, wet, 970, "wet");
    expectDelayedExactly (input, dry, 970, "dry");
}

TEST (TapeModule, ResetRestartsFromSilentRings)
{
    TapeModule tape;
    prepare (tape, 48000.0);
    setAll (tape, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f);
    auto loud = noise (2, 4096, 7);
    auto loudDry = loud;
    run (tape, loud, loudDry, { 512 });

    tape.reset();
    setAll (tape, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    juce::AudioBuffer<float> silence (2, 1056), silenceDry (2, 1056);
    silence.clear();
    silenceDry.clear();
    run (tape, silence, silenceDry, { 512 });
    EXPECT_EQ (silence.getMagnitude (0, 1056), 0.0f);
    EXPECT_EQ (silenceDry.getMagnitude (0, 1056), 0.0f);
}

TEST (TapeModule, FullSettingsAndBadValuesStayFiniteAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 88200.0, 176400.0, 384000.0 })
    {
        TapeModule tape;
        prepare (tape, rate);
        setAll (tape, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f);
        tape.setMixAmount (std::numeric_limits<float>::quiet_NaN());

        auto wet = noise (2, (int) (rate * 0.5), 8);
        for (int i = 0; i < wet.getNumSamples(); i += 97)
            wet.setSample (0, i, 1.5f); // hot peaks
        auto dry = wet;
        run (tape, wet, dry, { 480 });

        // Non-finite settings read as 0: the tape falls back to its plain delay.
        setAll (tape, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f);
        tape.setFlux (0.0f);
        auto more = noise (2, (int) (rate * 0.1), 9);
        auto moreDry = more;
        run (tape, more, moreDry, { 480 });

        for (const auto* buffer : { &wet, &dry, &more, &moreDry })
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer->getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer->getSample (c, i))) << rate << " Hz";
        EXPECT_LE (wet.getMagnitude (0, wet.getNumSamples()), 1.6f) << rate << " Hz";
    }
}

TEST (TapeModule, StereoFastPathGivesThePerChannelPathsSamples)
{
    // Stereo wet with a stereo dry takes the path that reads all four rings
    // at once; a mono dry sends the same wet through the path that runs each
    // channel on its own. With one seed both must give the same bits, with
    // and without wear, and the dry channel they share too.
    for (const double rate : { 44100.0, 96000.0 })
        for (const float wear : { 0.0f, 60.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, wear " + juce::String (wear));
            const auto input = noise (2, 30000, 10);
            const auto dryInput = noise (2, input.getNumSamples(), 11);
            const auto render = [&] (int dryChannels)
            {
                TapeModule tape;
                prepare (tape, rate, 2, 77);
                setAll (tape, 70.0f, 60.0f, 50.0f, wear, 40.0f);
                tape.setMixAmount (0.9f);
                auto wet = input;
                juce::AudioBuffer<float> dry (dryChannels, input.getNumSamples());
                for (int c = 0; c < dryChannels; ++c)
                    dry.copyFrom (c, 0, dryInput, c, 0, input.getNumSamples());
                run (tape, wet, dry, { 333, 1, 512, 64 });
                return std::make_pair (wet, dry);
            };

            const auto fast = render (2);
            const auto perChannel = render (1);
            EXPECT_TRUE (sameBits (fast.first, perChannel.first));
            EXPECT_EQ (std::memcmp (fast.second.getReadPointer (0), perChannel.second.getReadPointer (0),
                                    sizeof (float) * (size_t) input.getNumSamples()),
                       0);
            EXPECT_FALSE (sameBits (fast.first, input)) << "the tape must have acted";
        }
}
