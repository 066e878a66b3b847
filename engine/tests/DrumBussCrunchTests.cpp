/*
 * Checks that DrumBussCrunch's mono and stereo paths agree with each other. A processor that
 * handled a mono run between two stereo runs must give the same output element 1 as a reference
 * that only saw the stereo runs. A mono run's element 0 must also equal a stereo run's element 0
 * on the same input. Every processor comes from makeCrunch, so both sides of each comparison start
 * from identical settings, and seeded generators make every run repeat.
 */
#include "engine/DrumBussCrunch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

using Lanternmoth::DrumBussCrunch;
using Float4 = DrumBussCrunch::Float4;

namespace
{
std::vector<Float4> emphasisedInput (int n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<Float4> input ((size_t) n);
    for (auto& x : input)
        x = Float4 { 0.0f, 0.0f, random.nextFloat() - 0.5f, random.nextFloat() - 0.5f };
    return input;
}

std::unique_ptr<DrumBussCrunch> makeCrunch()
{
    auto crunch = std::make_unique<DrumBussCrunch>();
    // design runs before the setters, and every instance gets the same calls, so any output
    // difference comes from the sequence under test.
    crunch->design();
    crunch->setShape (9.0f, 3.0f);
    crunch->setEmphasis (0.5f, 3.3f);
    return crunch;
}
} // namespace

TEST (DrumBussCrunch, MonoSamplesInBetweenLeaveTheSecondChannelWhereItWas)
{
    constexpr int n = 77; // not a multiple of the ring lengths
    const auto first = emphasisedInput (n, 1), middle = emphasisedInput (n, 2), last = emphasisedInput (n, 3);

    // Stereo, mono, stereo again; the reference never sees the mono run.
    auto crunch = makeCrunch();
    auto reference = makeCrunch();
    crunch->beginStereo();
    reference->beginStereo();
    for (int i = 0; i < n; ++i)
    {
        crunch->processStereo (first[(size_t) i]);
        reference->processStereo (first[(size_t) i]);
    }
    for (int i = 0; i < n; ++i)
        crunch->processMono (middle[(size_t) i]);

    // Both get beginStereo again, so the only thing that separates them during the last run is the
    // mono run crunch alone processed.
    crunch->beginStereo();
    reference->beginStereo();
    int mismatches = 0;
    for (int i = 0; i < n; ++i)
        mismatches += crunch->processStereo (last[(size_t) i])[1] != reference->processStereo (last[(size_t) i])[1] ? 1
                                                                                                                    : 0;
    EXPECT_EQ (mismatches, 0);

    // And channel 0 of a mono run is channel 0 of a stereo one.
    auto mono = makeCrunch();
    auto stereo = makeCrunch();
    stereo->beginStereo();
    mismatches = 0;
    float last0 = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        last0 = stereo->processStereo (first[(size_t) i])[0];
        mismatches += mono->processMono (first[(size_t) i])[0] != last0 ? 1 : 0;
    }
    EXPECT_EQ (mismatches, 0);
    // Fails if the comparison only matched silence: the last stereo element 0 must be nonzero.
    EXPECT_GT (std::abs (last0), 0.0f);
}
