#include "engine/ResamplerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace
{
using Lanternmoth::ResamplerModule;

// Mix set before prepare, so it starts without a ramp.
void prepare (ResamplerModule& r, double rate, float targetRate, float bits, float mix, int channels = 2)
{
    r.setTargetRate (targetRate);
    r.setBitDepth (bits);
    r.setMix (mix);
    r.prepare ({ rate, 4096, (juce::uint32) channels });
}

void process (ResamplerModule& r, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    for (size_t offset = 0; offset < block.getNumSamples(); offset += 4096)
        r.process (block.getSubBlock (offset, juce::jmin ((size_t) 4096, block.getNumSamples() - offset)));
}

float quantise (float x, float levels) { return juce::jlimit (-1.0f, 1.0f, std::round (x * levels) / levels); }
} // namespace

TEST (ResamplerModule, HoldPeriodFollowsTheTargetRate)
{
    struct Case
    {
        double rate;
        float target;
    };
    const Case cases[] = { { 48000.0, 4000.0f },  { 48000.0, 12000.0f },  { 96000.0, 8000.0f },
                           { 44100.0, 11025.0f }, { 384000.0, 48000.0f }, { 22050.0, 4000.0f },
                           { 48000.0, 7000.0f },  { 48000.0, 48000.0f },  { 44100.0, 48000.0f } };

    for (const auto& c : cases)
    {
        // Every input sample is a distinct multiple of 1/32768, so 16 bits
        // keep it exactly and a captured sample shows in the output.
        ResamplerModule r;
        prepare (r, c.rate, c.target, 16.0f, 100.0f, 1);
        const int length = (int) c.rate;
        juce::AudioBuffer<float> buffer (1, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, (float) ((i % 20000) - 10000) / 32768.0f);
        const auto input = buffer;
        process (r, buffer);

        const double expectedPeriod = juce::jmax (1.0, c.rate / c.target);
        std::vector<int> captures;
        for (int i = 0; i < length; ++i)
        {
            if (buffer.getSample (0, i) == input.getSample (0, i))
            {
                captures.push_back (i);
            }
            else if (! captures.empty())
            {
                ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, captures.back()))
                    << "between captures the held value repeats";
            }
        }

        ASSERT_GT (captures.size(), 10u);
        for (size_t k = 1; k < captures.size(); ++k)
        {
            const int gap = captures[k] - captures[k - 1];
            ASSERT_TRUE (gap == (int) std::floor (expectedPeriod) || gap == (int) std::ceil (expectedPeriod))
                << c.rate << " Hz -> " << c.target << " Hz: gap " << gap;
        }
        const double meanGap = (double) (captures.back() - captures.front()) / (double) (captures.size() - 1);
        EXPECT_NEAR (meanGap, expectedPeriod, 1.0e-3 * expectedPeriod) << c.rate << " Hz -> " << c.target << " Hz";
    }
}

TEST (ResamplerModule, FourKilohertzAt48kCapturesEveryTwelfthSample)
{
    ResamplerModule r;
    prepare (r, 48000.0, 4000.0f, 16.0f, 100.0f, 1);
    juce::AudioBuffer<float> buffer (1, 480000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) ((i % 20000) - 10000) / 32768.0f);
    const auto input = buffer;
    process (r, buffer);

    // The phase sums twelve float steps of 1/12 to just under 1 the first
    // time round, so the first capture may come one sample late; from then on
    // every twelfth sample, for ten seconds.
    int first = 0;
    while (first < 13 && buffer.getSample (0, first) != input.getSample (0, first))
        ++first;
    ASSERT_TRUE (first == 11 || first == 12) << first;
    for (int i = first; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, first + (i - first) / 12 * 12)) << i;
}

TEST (ResamplerModule, QuantisesToTheStepsOfTheBitDepth)
{
    struct Case
    {
        float bits;
        float step;
    };
    const Case cases[] = { { 16.0f, 1.0f / 32768.0f }, { 12.0f, 1.0f / 2048.0f },
                           { 8.0f, 1.0f / 128.0f },    { 4.5f, 1.0f / std::pow (2.0f, 3.5f) },
                           { 4.0f, 1.0f / 8.0f },      { 2.0f, 1.0f / 8.0f } }; // below the range: limited to 4 bits

    for (const auto& c : cases)
    {
        ResamplerModule r;
        prepare (r, 48000.0, 48000.0f, c.bits, 100.0f);
        constexpr int length = 100000;
        juce::AudioBuffer<float> buffer (2, length);
        for (int i = 0; i < length; ++i)
        {
            const float x = -1.3f + 2.6f * (float) i / (float) (length - 1); // past full scale both ways
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        const auto input = buffer;
        process (r, buffer);

        std::set<float> values;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float y = buffer.getSample (ch, i);
                ASSERT_NEAR (y, quantise (input.getSample (ch, i), 1.0f / c.step), 1.0e-6f) << c.bits << " bits";
                ASSERT_LE (std::abs (y), 1.0f);
                values.insert (y);
            }

        // Full scale both ways, and the levels inside it evenly spaced by one
        // step (with a fractional depth the last level short of full scale
        // is less than a step from it).
        EXPECT_EQ (*values.begin(), -1.0f);
        EXPECT_EQ (*values.rbegin(), 1.0f);
        std::vector<float> inner;
        for (float v : values)
            if (std::abs (v) < 1.0f)
                inner.push_back (v);
        ASSERT_GT (inner.size(), 10u);
        for (size_t k = 1; k < inner.size(); ++k)
            ASSERT_NEAR (inner[k] - inner[k - 1], c.step, c.step * 1.0e-3f) << c.bits << " bits at " << inner[k];
        // Every level k / L with |k| < L, L = 2^bits / 2.
        EXPECT_EQ ((int) inner.size(), 2 * (int) std::ceil (1.0f / c.step - 1.0e-3f) - 1) << c.bits << " bits";
    }
}

TEST (ResamplerModule, ZeroMixIsBitIdenticalAndMixMovesOverTwentyMilliseconds)
{
    ResamplerModule r;
    prepare (r, 48000.0, 4000.0f, 4.0f, 0.0f);

    juce::AudioBuffer<float> buffer (2, 2000);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    auto untouched = buffer;
    process (r, untouched);
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (std::memcmp (untouched.getReadPointer (c), buffer.getReadPointer (c), sizeof (float) * 2000), 0);

    // 0 -> 100 ramps linearly over floor(48000 x 0.02) = 960 samples. With a
    // constant input the quantised value is known: 0.3 at 4 bits is 0.25.
    r.setMix (100.0f);
    r.setTargetRate (48000.0f); // every sample captured
    juce::AudioBuffer<float> constant (2, 1200);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (constant.getWritePointer (c), 0.3f, 1200);
    process (r, constant);
    for (int i = 0; i < 1200; ++i)
    {
        const float m = juce::jmin (1.0f, (float) (i + 1) / 960.0f);
        ASSERT_NEAR (constant.getSample (0, i), (1.0f - m) * 0.3f + m * 0.25f, 1.0e-5f) << i;
    }
    EXPECT_EQ (constant.getSample (1, 1199), 0.25f);
}

TEST (ResamplerModule, NonFiniteSettingsReadAsDefaults)
{
    ResamplerModule r;
    prepare (r, 48000.0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 100.0f);
    r.setMix (std::numeric_limits<float>::infinity()); // not finite: reads as 0
    r.reset();

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 0, 0.123456f);
    const auto input = buffer;
    process (r, buffer);
    EXPECT_EQ (buffer.getSample (0, 0), input.getSample (0, 0)) << "mix 0 leaves the block untouched";

    r.setMix (100.0f);
    r.reset();
    process (r, buffer);
    // 48 kHz target and 16 bits: every sample captured, quantised to 1/32768.
    EXPECT_EQ (buffer.getSample (0, 0), std::round (0.123456f * 32768.0f) / 32768.0f);
}
