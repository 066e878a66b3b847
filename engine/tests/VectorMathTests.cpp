/*
 * Checks the four-lane vector helpers against scalar references. The two saturating tanh variants
 * and the sine are judged by their worst absolute error over dense input grids. The crossover
 * sections and biquad lanes must match JUCE's Linkwitz-Riley and IIR filters sample for sample.
 * Each test fills a Float4 lane by lane, runs the vector routine, then compares every lane with a
 * double-precision library value or with its own framework filter.
 */
#include "engine/Biquad4.h"
#include "engine/CrossoverSection4.h"
#include "engine/VectorMath.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Math = Lanternmoth::VectorMath;

TEST (VectorMath, TanhStaysWithinTwoTenMillionthsOfTheLibrary)
{
    double worstVector = 0.0;
    // i steps by 4 and each lane adds 0 to 3, so every integer from -2000000 up to 2000003 lands
    // in one lane. At 1e-5 each, that is -20 to about 20 in steps of 1e-5.
    for (int i = -2000000; i <= 2000000; i += 4)
    {
        Math::Float4 x {};
        for (int lane = 0; lane < 4; ++lane)
            x[lane] = (float) (i + lane) * 1.0e-5f; // -20 .. 20, dense around the branch points
        const auto y = Math::saturatingTanh4 (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            // The reference is taken in double, so the gap measured is the vector result's own
            // error, including its final float rounding.
            const double exact = std::tanh ((double) x[lane]);
            worstVector = std::max (worstVector, std::abs ((double) y[lane] - exact));
        }
    }
    EXPECT_LT (worstVector, 2.0e-7);
}

TEST (VectorMath, TanhOfSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A tiny input must come back unchanged, since tanh is x near zero. Infinities and huge inputs
    // must saturate to exactly plus or minus one.
    const float in[] { 0.0f, 1.0e-30f, inf, -inf, 1.0e30f, -1.0e30f };
    const float out[] { 0.0f, 1.0e-30f, 1.0f, -1.0f, 1.0f, -1.0f };
    for (size_t i = 0; i < std::size (in); ++i)
    {
        SCOPED_TRACE (in[i]);
        EXPECT_EQ (Math::saturatingTanh4 (Math::splat4 (in[i]))[0], out[i]);
    }
    // Every lane of the splat holds NaN, and it must come out as NaN rather than a saturated
    // value.
    EXPECT_TRUE (std::isnan (Math::saturatingTanh4 (Math::splat4 (nan))[2]));
}

TEST (VectorMath, CrossoverSectionsGiveTheFrameworksLinkwitzRileySamples)
{
    using Type = juce::dsp::LinkwitzRileyFilterType;
    struct Lane
    {
        Type type;
        float cutoff;
    };
    // Four filters side by side, with different cutoffs and types per lane.
    const Lane lanes[4] {
        { Type::lowpass, 150.0f }, { Type::highpass, 150.0f }, { Type::allpass, 6000.0f }, { Type::highpass, 6000.0f }
    };

    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        Math::CrossoverSection4 first, second;
        juce::dsp::LinkwitzRileyFilter<float> reference[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            first.setCutoff (lane, lanes[lane].cutoff, rate);
            second.setCutoff (lane, lanes[lane].cutoff, rate);
            reference[lane].prepare ({ rate, 512, 1 });
            reference[lane].setType (lanes[lane].type);
            reference[lane].setCutoffFrequency (lanes[lane].cutoff);
        }

        juce::Random random (7);
        int mismatches = 0;
        for (int i = 0; i < 20000; ++i)
        {
            // An impulse every 5000 samples among uniform noise in -1 to 1.
            const float x = i % 5000 == 0 ? 1.0f : random.nextFloat() * 2.0f - 1.0f;
            Math::Float4 high, band, low;
            first.step (Math::splat4 (x), high, band, low);
            const Math::Float4 allPassed = first.allPass (high, band, low);
            Math::Float4 high2, band2, low2;
            // Lanes 0, 1 and 3 feed the first section's low or high output through the second
            // section, matching the framework filter's response. Lane 2 takes its result from the
            // first section's all-pass, so its input here is zero.
            second.step (Math::Float4 { low[0], high[1], 0.0f, high[3] }, high2, band2, low2);
            const float ours[4] { low2[0], high2[1], allPassed[2], high2[3] };
            for (int lane = 0; lane < 4; ++lane)
                if (ours[lane] != reference[lane].processSample (0, x))
                    ++mismatches;
        }
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (VectorMath, SineStaysWithinAFewRoundingStepsOfTheLibraryOverTheOscillatorRange)
{
    // The oscillators' phases run from 0 to just past 2 pi; a margin either side.
    double worst = 0.0;
    // Inputs run from -1 to 8 in steps of 1e-5, covering 0 to 2 pi with a margin either side.
    for (int i = -100000; i <= 800000; i += 4)
    {
        Math::Float4 x {};
        for (int lane = 0; lane < 4; ++lane)
            x[lane] = (float) (i + lane) * 1.0e-5f;
        const auto y = Math::sin4 (x);
        for (int lane = 0; lane < 4; ++lane)
            worst = std::max (worst, std::abs ((double) y[lane] - std::sin ((double) x[lane])));
    }
    EXPECT_LT (worst, 2.0e-7);
}

TEST (VectorMath, BiquadLanesGiveTheFrameworksFilterSamples)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const Coefficients::Ptr sets[] { Coefficients::makeHighPass (48000.0, 20.0f, 0.707f),
                                     Coefficients::makeLowShelf (96000.0, 100.0f, 0.707f, 1.58f),
                                     Coefficients::makePeakFilter (44100.0, 3000.0f, 2.0f, 0.3f) };
    for (const auto& set : sets)
    {
        Math::Biquad4 lanes;
        lanes.setCoefficients (set->getRawCoefficients());
        juce::dsp::IIR::Filter<float> reference[4];
        for (auto& filter : reference)
            filter.coefficients = set;

        juce::Random random (5);
        int mismatches = 0;
        // Holds the filter state from before each step, so odd iterations can replay the same
        // sample one lane at a time.
        Math::Biquad4 previous = lanes;
        for (int i = 0; i < 5000; ++i)
        {
            Math::Float4 x {};
            for (int lane = 0; lane < 4; ++lane)
                x[lane] = random.nextFloat() * 2.0f - 1.0f;
            // All four lanes at once, or each lane alone.
            float ours[4];
            const auto y = lanes.step (x);
            for (int lane = 0; lane < 4; ++lane)
                ours[lane] = i % 2 == 0 ? y[lane] : 0.0f;
            if (i % 2 != 0)
            {
                // On odd iterations the vector step is undone and redone per lane with stepLane.
                // The check then passes only if both paths advance the state identically.
                lanes = previous;
                for (int lane = 0; lane < 4; ++lane)
                    ours[lane] = lanes.stepLane (lane, x[lane]);
            }
            // The state after this sample, from either path, becomes the starting point for the
            // next replay.
            previous = lanes;
            for (int lane = 0; lane < 4; ++lane)
                mismatches += ours[lane] != reference[lane].processSample (x[lane]) ? 1 : 0;
        }
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (VectorMath, ShortChainTanhStaysWithinTwoTenMillionthsOfTheLibraryAndKeepsSpecialValues)
{
    double worst = 0.0;
    for (int i = -2000000; i <= 2000000; i += 4)
    {
        Math::Float4 x {};
        for (int lane = 0; lane < 4; ++lane)
            x[lane] = (float) (i + lane) * 1.0e-5f;
        const auto y = Math::saturatingTanhShortChain4 (x);
        for (int lane = 0; lane < 4; ++lane)
            worst = std::max (worst, std::abs ((double) y[lane] - std::tanh ((double) x[lane])));
    }
    EXPECT_LT (worst, 2.0e-7);

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // All four special inputs go through one call, one per lane, so each lane must keep its own
    // result.
    const auto special = Math::saturatingTanhShortChain4 (Math::Float4 { 1.0e-30f, inf, -inf, nan });
    EXPECT_EQ (special[0], 1.0e-30f);
    EXPECT_EQ (special[1], 1.0f);
    EXPECT_EQ (special[2], -1.0f);
    EXPECT_TRUE (std::isnan (special[3]));
}
