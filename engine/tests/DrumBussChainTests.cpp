// The drum buss inside the processor: latency, dry alignment, switching and
// bad input, through processBlock.
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "engine/tests/DrumBussTestSupport.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace Lanternmoth::Testing;
namespace ID = Lanternmoth::ParameterIDs;

namespace
{
// The block size processBlock receives; the switch points in the tests below are multiples of it,
// so their changes fire.
constexpr int blockSize = 256;
using Settings = std::vector<std::pair<const char*, float>>;

class DrumBussChain : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<LanternmothAudioProcessor> processor = std::make_unique<LanternmothAudioProcessor>();

    // Takes the plain (unnormalised) value, converts it to the 0–1 range, and notifies the host as
    // a host edit would.
    void set (const char* id, float plain) const
    {
        auto* param = processor->parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    void apply (const Settings& settings) const
    {
        for (const auto& [id, value] : settings)
            set (id, value);
    }

    int moduleLatency() const
    {
        // Band-section delay added to the module's reported latency, the total that switching on
        // any section should add.
        return processor->drumBussModule.latencySamples.load() + Lanternmoth::DrumBussModule::bandSectionDelay;
    }

    // Runs the signal through processBlock in blocks; before the block that
    // starts at a key of `changes`, its settings are applied.
    void render (juce::AudioBuffer<float>& signal, const std::vector<std::pair<int, Settings>>& changes = {}) const
    {
        juce::MidiBuffer midi;
        // Allocated once; setSize below shrinks it for a short final block and asks to avoid
        // reallocating.
        juce::AudioBuffer<float> block (signal.getNumChannels(), blockSize);
        for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
        {
            // A change fires only when its key equals a block start, so keys that are not
            // multiples of 256 are silently ignored.
            for (const auto& [at, settings] : changes)
                if (at == offset)
                    apply (settings);
            const int n = juce::jmin (blockSize, signal.getNumSamples() - offset);
            block.setSize (signal.getNumChannels(), n, false, false, true);
            for (int c = 0; c < signal.getNumChannels(); ++c)
                block.copyFrom (c, 0, signal, c, offset, n);
            processor->processBlock (block, midi);
            for (int c = 0; c < signal.getNumChannels(); ++c)
                signal.copyFrom (c, offset, block, c, 0, n);
        }
    }
};

struct Switches
{
    bool comp, dist, boom;

    juce::String name() const
    {
        return juce::String (comp ? "comp " : "") + (dist ? "dist " : "") + (boom ? "boom" : "");
    }
};

std::vector<Switches> everyCombination()
{
    std::vector<Switches> all;
    // Bits 0, 1 and 2 select comp, dist and boom, giving all eight combinations, including the one
    // with everything off.
    for (int bits = 0; bits < 8; ++bits)
        all.push_back ({ (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0 });
    return all;
}
} // namespace

TEST_F (DrumBussChain, LatencyAddsTheModuleAndLookAheadWhileAnySectionIsOn)
{
    for (const auto& s : everyCombination())
    {
        SCOPED_TRACE (s.name());
        apply ({ { ID::compEnabled, s.comp ? 1.0f : 0.0f },
                 { ID::distEnabled, s.dist ? 1.0f : 0.0f },
                 { ID::boomEnabled, s.boom ? 1.0f : 0.0f } });
        // Prepared on the test thread, so the reported figure is updated at once and can be
        // checked next to the computed one.
        processor->prepareToPlay (48000.0, blockSize);
        const int expected = (s.comp || s.dist || s.boom) ? moduleLatency() : 0;
        EXPECT_EQ (processor->computeLatencySamples(), expected);
        EXPECT_EQ (processor->getLatencySamples(), expected);
    }
    // Ensures that the all-off case and the on cases actually differ.
    EXPECT_GT (processor->drumBussModule.latencySamples.load(), 0);
}

TEST_F (DrumBussChain, DryPathStaysAlignedWithTheWetPathInEveryCombination)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9728;
    const std::initializer_list<Partial> partials { { 100.0f, 0.3f }, { 1000.0f, 0.2f }, { 5000.0f, 0.1f } };

    for (const auto& s : everyCombination())
        for (const float dampHz : { 20000.0f, 18999.0f })
        {
            // Skips the all-off combination, and skips the 18999 Hz damp setting unless dist is
            // on; the 18999 Hz setting is meant to exercise dist's damp filter.
            if (! (s.comp || s.dist || s.boom) || (dampHz < 19000.0f && ! s.dist))
                continue;
            SCOPED_TRACE (s.name() + ", damp " + juce::String (dampHz));
            apply ({ { ID::compEnabled, s.comp ? 1.0f : 0.0f },
                     { ID::distEnabled, s.dist ? 1.0f : 0.0f },
                     { ID::boomEnabled, s.boom ? 1.0f : 0.0f },
                     { ID::distDamp, dampHz } });

            juce::AudioBuffer<float> outputs[2];
            for (const int wet : { 0, 1 })
            {
                // Runs each combination twice with the same input: at 50% dry/wet and at 100% wet.
                set (ID::masterDryWet, wet == 1 ? 100.0f : 50.0f);
                processor->prepareToPlay (rate, blockSize);
                outputs[wet] = makeTone (partials, rate, length);
                render (outputs[wet]);
            }
            // Half dry, half wet equals all wet when both paths line up
            // (the only difference left is the damp filter's slight roll-off).
            for (int c = 0; c < 2; ++c)
                EXPECT_LT (maxDifference (outputs[0], outputs[1], c, 0, length), 0.01f);
        }
}

TEST_F (DrumBussChain, SwitchingSectionsOnAndOffNeverSteps)
{
    constexpr double rate = 48000.0;
    const Settings everything { { ID::compEnabled, 1 }, { ID::compAmount, 50 },     { ID::compTransients, 40 },
                                { ID::boomEnabled, 1 }, { ID::compBoomAmount, 40 }, { ID::distEnabled, 1 },
                                { ID::distDrive, 50 },  { ID::distCrunch, 60 },     { ID::outputGain, -6 } };
    const std::initializer_list<Partial> partials { { 100.0f, 0.25f }, { 1000.0f, 0.15f } };

    for (const float dryWet : { 100.0f, 50.0f })
        for (const char* section : { ID::compEnabled, ID::distEnabled, ID::boomEnabled })
        {
            SCOPED_TRACE (juce::String (section) + " at dry/wet " + juce::String (dryWet));
            apply (everything);
            set (ID::masterDryWet, dryWet);
            processor->prepareToPlay (rate, blockSize);

            // Off at block 48 and back on at block 96 of 144; `settle` is the 4096-sample window
            // inspected after each switch.
            constexpr int off = 12288, on = 24576, length = 36864, settle = 4096;
            auto output = makeTone (partials, rate, length);
            render (output, { { off, { { section, 0.0f } } }, { on, { { section, 1.0f } } } });

            for (int c = 0; c < 2; ++c)
            {
                // Steady reference: the largest step in the settled windows before each switch and
                // at the very end.
                const float steady = std::max ({ maxStep (output, c, off - settle, off),
                                                 maxStep (output, c, on - settle, on),
                                                 maxStep (output, c, length - settle, length) });
                EXPECT_LT (maxStep (output, c, off, off + settle), 1.3f * steady);
                EXPECT_LT (maxStep (output, c, on, on + settle), 1.3f * steady);
            }
        }
}

TEST_F (DrumBussChain, NonFiniteInputSilencesTheBlockAndTheNextBlocksRecover)
{
    constexpr double rate = 48000.0;
    apply ({ { ID::compEnabled, 1 },
             { ID::compAmount, 80 },
             { ID::compTransients, 50 },
             { ID::boomEnabled, 1 },
             { ID::compBoomAmount, 80 },
             { ID::distEnabled, 1 },
             { ID::distDrive, 80 },
             { ID::distCrunch, 80 } });
    processor->prepareToPlay (rate, blockSize);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        auto signal = makeTone ({ { 120.0f, 0.5f }, { 3000.0f, 0.2f } }, rate, 32 * blockSize);
        // Bad samples land inside block 8 on both channels, at different offsets.
        signal.setSample (0, 8 * blockSize + 200, bad);
        signal.setSample (1, 8 * blockSize + 17, bad);
        render (signal);

        EXPECT_TRUE (allFinite (signal));
        // Checks channel 0 only: audio is present before the bad block (blocks 0–7) and again from
        // block 16 to the end.
        EXPECT_GT (peak (signal, 0, 0, 8 * blockSize), 0.1f);
        EXPECT_GT (peak (signal, 0, 16 * blockSize, 32 * blockSize), 0.1f);
    }
}

TEST_F (DrumBussChain, ProcessBlockWithEveryDrumBussSectionNeitherAllocatesNorLocks)
{
    if (! ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable in this build";

    constexpr double rate = 48000.0;
    apply ({ { ID::compEnabled, 1 },
             { ID::compAmount, 100 },
             { ID::compTransients, 100 },
             { ID::boomEnabled, 1 },
             { ID::compBoomAmount, 100 },
             { ID::distEnabled, 1 },
             { ID::distDrive, 100 },
             { ID::distCrunch, 100 },
             { ID::distDamp, 6000 },
             { ID::masterDryWet, 60 } });
    processor->prepareToPlay (rate, blockSize);
    auto signal = makeTone ({ { 70.0f, 0.4f }, { 2000.0f, 0.3f } }, rate, 32 * blockSize);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);

    // Counting covers only the render loop; the processor, signal, block and MIDI buffer were all
    // allocated before this point.
    ScopedRealtimeCheck check;
    for (int b = 0; b < 32; ++b)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, b * blockSize, blockSize);
        processor->processBlock (block, midi);
    }

    EXPECT_EQ (check.allocations(), 0);
    EXPECT_EQ (check.locks(), 0);
}
