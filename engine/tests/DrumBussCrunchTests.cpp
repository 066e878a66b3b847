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
    crunch->design();
    crunch->setShape (9.0f, 3.0f);
    crunch->setEmphasis (0.5f, 3.3f);
    return crunch;
}
} // namespace

TEST (DrumBussCrunch, MonoBlocksInBetweenLeaveTheSecondChannelWhereItWas)
{
    constexpr int n = 77; // not a multiple of the ring lengths
    const auto first = emphasisedInput (n, 1), middle = emphasisedInput (n, 2), last = emphasisedInput (n, 3);
    const std::vector<bool> flags ((size_t) n, true);
    bool active[n];
    std::copy (flags.begin(), flags.end(), active);
    std::vector<Float4> out ((size_t) n), expected ((size_t) n);

    // Stereo, mono, stereo again; the reference never sees the mono block.
    auto crunch = makeCrunch();
    crunch->processStereo (first.data(), active, out.data(), n);
    crunch->processMono (middle.data(), active, out.data(), n);
    crunch->processStereo (last.data(), active, out.data(), n);

    auto reference = makeCrunch();
    reference->processStereo (first.data(), active, expected.data(), n);
    reference->processStereo (last.data(), active, expected.data(), n);

    int mismatches = 0;
    for (int i = 0; i < n; ++i)
        mismatches += out[(size_t) i][1] != expected[(size_t) i][1] ? 1 : 0;
    EXPECT_EQ (mismatches, 0);

    // And channel 0 of a mono run is channel 0 of a stereo one.
    auto mono = makeCrunch();
    auto stereo = makeCrunch();
    std::vector<Float4> monoOut ((size_t) n), stereoOut ((size_t) n);
    mono->processMono (first.data(), active, monoOut.data(), n);
    stereo->processStereo (first.data(), active, stereoOut.data(), n);
    mismatches = 0;
    for (int i = 0; i < n; ++i)
        mismatches += monoOut[(size_t) i][0] != stereoOut[(size_t) i][0] ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    EXPECT_GT (std::abs (stereoOut[(size_t) n - 1][0]), 0.0f);
}
