/*
 * Runs the whole processor through the test harness and checks it end to end. A default chain
 * passes noise through almost untouched. Oversized, empty and odd-sized blocks give the same
 * output as blocks of the prepared size. Stereo width scales only the side signal, and the soft
 * clip leaves values below its knee alone. Fully dry and bypassed output is the input delayed by
 * the reported latency, non-finite input and parameter values are contained, and processing
 * neither allocates nor locks. Parameters go onto a ProcessorHarness, usually before prepare, and
 * renderTwice builds two fresh harnesses from one set-up so that their outputs can differ only by
 * block pattern.
 */
#include "engine/ParameterIDs.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using Lanternmoth::Testing::allFinite;
using Lanternmoth::Testing::maxDifference;
using Lanternmoth::Testing::ProcessorHarness;

class SignalChainTest : public ::testing::Test, protected ProcessorHarness
{
protected:
    // Renders the same input twice through fresh processors built by the
    // given set-up, in the two block patterns, and returns both outputs.
    static std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>>
    renderTwice (const std::function<void (ProcessorHarness&)>& setUp, const juce::AudioBuffer<float>& input,
                 int preparedBlock, int blockA, int blockB)
    {
        // Each run gets its own harness with set-up applied before prepare, always at 48 kHz, and
        // processes its own copy of the input, so the two results share no state.
        auto run = [&] (int blockSize)
        {
            ProcessorHarness h;
            setUp (h);
            h.prepare (48000.0, preparedBlock);
            juce::AudioBuffer<float> out (input);
            h.process (out, blockSize);
            return out;
        };
        return { run (blockA), run (blockB) };
    }
};
} // namespace

TEST_F (SignalChainTest, DefaultSettingsPassTheSignalUnchanged)
{
    // The harness is prepared for 256-sample blocks and fed exactly that size, so no chunking is
    // involved.
    prepare (48000.0, 256);
    const auto input = noise (2, 4096, 0.8f);
    auto output = input;
    process (output, 256);
    EXPECT_LT (maxDifference (input, output), 1.0e-7f); // mid/side at width 100 rounds by an ulp
}

TEST_F (SignalChainTest, OversizedBlocksAreRenderedInChunksOfThePreparedSize)
{
    const auto input = noise (2, 1300);
    // Input gain, compressor, tape, width 150 and dry/wet 70 are all on, so any seam at a chunk
    // boundary would show in the output.
    auto setUp = [] (ProcessorHarness& h)
    {
        h.set (ID::inputGain, 6.0f);
        h.set (ID::compEnabled, 1.0f);
        h.set (ID::tapeEnabled, 1.0f);
        h.set (ID::stereoWidth, 150.0f);
        h.set (ID::masterDryWet, 70.0f);
    };

    // One 1300-sample block against 512 + 512 + 276 handed over one by one.
    ProcessorHarness chunked;
    setUp (chunked);
    chunked.prepare (48000.0, 512);
    juce::AudioBuffer<float> one (input);
    // A single call with 1300 samples on a processor prepared for 512 makes it split the block
    // itself.
    chunked.process (one, 1300);

    ProcessorHarness stepped;
    setUp (stepped);
    stepped.prepare (48000.0, 512);
    juce::AudioBuffer<float> three (input);
    stepped.process (three, 512);

    // Exact equality, not a tolerance: internal chunking must behave exactly as if the host had
    // sent the same three blocks.
    EXPECT_EQ (maxDifference (one, three), 0.0f);
    EXPECT_TRUE (allFinite (one));
}

TEST_F (SignalChainTest, EmptyBlocksAreIgnored)
{
    prepare (48000.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // The zero-length buffer goes to processBlock directly rather than through the harness, so
    // nothing splits or skips it first.
    processor.processBlock (empty, midi);

    // The next real block is unaffected.
    const auto input = noise (2, 256);
    auto output = input;
    process (output, 256);
    // Passing within 1e-7, as the default test does, shows the empty call left no state that
    // alters the next block.
    EXPECT_LT (maxDifference (input, output), 1.0e-7f);
}

TEST_F (SignalChainTest, StereoWidthScalesTheSideSignal)
{
    struct Case
    {
        float width, sideGain;
    };
    // sideGain is width / 100. At width 50 with l = 0.2 and r = 0, mid is 0.1 and side is 0.05, so
    // the left output must be 0.15 and the right 0.05; width 0 leaves only mid on both channels.
    for (const auto& c : { Case { 100.0f, 1.0f }, Case { 0.0f, 0.0f }, Case { 200.0f, 2.0f }, Case { 50.0f, 0.5f } })
    {
        SCOPED_TRACE (c.width);
        ProcessorHarness h;
        h.set (ID::stereoWidth, c.width);
        h.prepare (48000.0, 512);
        const auto input = noise (2, 2048, 0.3f);
        auto output = input;
        h.process (output, 512);
        for (int i = 0; i < 2048; ++i)
        {
            const float l = input.getSample (0, i), r = input.getSample (1, i);
            const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f * c.sideGain;
            // ASSERT stops at the first bad sample so that one wrong width does not print
            // thousands of failures.
            ASSERT_NEAR (output.getSample (0, i), mid + side, 1.0e-6f);
            ASSERT_NEAR (output.getSample (1, i), mid - side, 1.0e-6f);
        }
    }
}

TEST_F (SignalChainTest, MonoBlocksAreNeverWidthProcessed)
{
    // Width 0 would collapse stereo to mono, so any width processing of a one-channel block would
    // show as a difference; the test requires a bit-exact match.
    set (ID::stereoWidth, 0.0f);
    prepare (48000.0, 256, 1);
    const auto input = noise (1, 1024);
    auto output = input;
    process (output, 256);
    EXPECT_EQ (maxDifference (input, output), 0.0f);
}

TEST_F (SignalChainTest, SoftClipBendsOnlyAboveTheKnee)
{
    struct Case
    {
        float in, out, tolerance;
    };
    // Magnitudes up to 0.89 come out exactly, 0.891 within 1e-6 and 0.9 only slightly lowered,
    // while 2 and 100 both settle at the 0.966 ceiling.
    const Case cases[] = {
        { 2.0f, 0.966f, 1.0e-4f }, { -0.9f, -0.89996f, 1.0e-5f }, { 0.5f, 0.5f, 0.0f },
        { -0.89f, -0.89f, 0.0f },  { 100.0f, 0.966f, 1.0e-4f },   { 0.891f, 0.891f, 1.0e-6f },
    };
    // One mono processor serves every case in turn, so state carries from case to case.
    prepare (48000.0, 64, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        juce::AudioBuffer<float> block (1, 64);
        for (int i = 0; i < 64; ++i)
            block.setSample (0, i, c.in);
        process (block, 64);
        // Only the block's last sample, index 63, is compared with the expected value after 64
        // samples of constant input.
        EXPECT_NEAR (block.getSample (0, 63), c.out, c.tolerance);
        // This bound holds for every case, including 100, so no input gets past 0.966.
        EXPECT_LE (std::abs (block.getSample (0, 63)), 0.966f);
    }
}

TEST_F (SignalChainTest, FullyDryOutputIsTheUntreatedInputDelayedByTheLatency)
{
    // Dry/wet 0 and output amount 0 both give the input before the input gain,
    // delayed by the reported latency.
    for (const char* id : { ID::masterDryWet, ID::outMagnitude })
    {
        SCOPED_TRACE (id);
        ProcessorHarness h;
        // Each id is set to 0 alone, with +12 dB input gain and the compressor on, so a wet or
        // gained signal would show up clearly.
        h.set (id, 0.0f);
        h.set (ID::inputGain, 12.0f);
        h.set (ID::compEnabled, 1.0f);
        h.prepare (48000.0, 512);
        const int latency = h.processor.getLatencySamples();
        // The delay check below proves nothing unless the chain actually reports a delay.
        ASSERT_GT (latency, 0);

        // The dry/wet smoother starts from the dry/wet value alone and ramps
        // to the output amount over 20 ms: let it settle first.
        const int at = 2048;
        juce::AudioBuffer<float> block (2, 8192);
        block.clear();
        block.setSample (0, at, 0.5f);
        block.setSample (1, at, 0.5f);
        h.process (block, 512);
        // The peak moves by exactly the latency and keeps its 0.5 height, so neither the +12 dB
        // input gain nor the compressor reached it.
        EXPECT_EQ (peakIndex (block), at + latency);
        EXPECT_NEAR (block.getSample (0, at + latency), 0.5f, 1.0e-6f);
    }
}

TEST_F (SignalChainTest, BothBypassPathsGiveTheLatencyAlignedDrySignal)
{
    // Both paths run on separate harnesses: the bypass parameter through processBlock, and the
    // host route through processBlockBypassed with the parameter left at 0.
    for (bool hostBypass : { false, true })
    {
        SCOPED_TRACE (hostBypass ? "host bypass" : "bypass parameter");
        ProcessorHarness h;
        h.set (ID::compEnabled, 1.0f);
        h.set (ID::tapeEnabled, 1.0f);
        h.set (ID::inputGain, 12.0f);
        h.set (ID::outputGain, -12.0f);
        if (! hostBypass)
            h.set (ID::bypass, 1.0f);
        h.prepare (48000.0, 512);
        const int latency = h.processor.getLatencySamples();

        auto block = impulse (2, 4096);
        juce::MidiBuffer midi;
        float* pointers[2] = {};
        // The 4096-sample buffer is walked as eight 512-sample views written in place, so the
        // harness's own splitting never runs.
        for (int offset = 0; offset < 4096; offset += 512)
        {
            pointers[0] = block.getWritePointer (0, offset);
            pointers[1] = block.getWritePointer (1, offset);
            juce::AudioBuffer<float> view (pointers, 2, 512);
            if (hostBypass)
                h.processor.processBlockBypassed (view, midi);
            else
                h.processor.processBlock (view, midi);
        }
        EXPECT_EQ (peakIndex (block), latency);
        // With +12 dB in and -12 dB out set, a height of exactly 0.5 at the latency shows that
        // neither gain touched the bypassed signal.
        EXPECT_NEAR (block.getSample (0, latency), 0.5f, 1.0e-6f);
        EXPECT_GT (h.processor.outputPeak.load(), 0.0f); // the meter follows the bypassed signal
    }
}

TEST_F (SignalChainTest, NonFiniteInputGivesOneSilentBlockThenNormalOutput)
{
    prepare (48000.0, 256);
    // One processor sees all three values in turn, so recovery after each silenced block is tested
    // again on the next value.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        auto block = noise (2, 256);
        // A single bad sample on channel 1 at index 100 must silence all 256 samples of both
        // channels.
        block.setSample (1, 100, bad);
        process (block, 256);
        EXPECT_EQ (block.getMagnitude (0, 256), 0.0f); // every channel
        // The meter also reads zero, so a silenced block shows no level.
        EXPECT_EQ (processor.outputPeak.load(), 0.0f);

        const auto input = noise (2, 256);
        auto next = input;
        process (next, 256);
        // The next clean block passes within the default tolerance, so the silencing lasts one
        // block only.
        EXPECT_LT (maxDifference (input, next), 1.0e-7f);
    }
}

TEST_F (SignalChainTest, NonFiniteParameterValuesReadAsTheirDefaults)
{
    prepare (48000.0, 256);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto* id : { ID::inputGain, ID::outputGain, ID::masterDryWet, ID::stereoWidth, ID::eqHpfFreq, ID::magnitude,
                      ID::tapeEnabled, ID::compEnabled, ID::distMode, ID::resBitDepth })
        processor.parameters.getRawParameterValue (id)->store (nan);

    const auto input = noise (2, 2048);
    auto output = input;
    process (output, 256);
    // The output matching the input within 1e-7 holds only if every one of these reads as its
    // default, since the defaults pass the signal through.
    EXPECT_LT (maxDifference (input, output), 1.0e-7f);
}

TEST_F (SignalChainTest, OversamplingAndEqAmountNeverChangeTheSound)
{
    const auto input = noise (2, 4096);
    auto base = [] (ProcessorHarness& h)
    {
        h.set (ID::compEnabled, 1.0f);
        h.set (ID::distEnabled, 1.0f);
        h.set (ID::distDrive, 40.0f);
        h.set (ID::eqHpfFreq, 200.0f);
    };
    // Both renders use 512-sample blocks, so reference and changed come from two identical runs.
    const auto [reference, changed] = renderTwice (base, input, 512, 512, 512);
    ProcessorHarness h;
    base (h);
    h.set (ID::oversampling, 2.0f);
    h.set (ID::eqMagnitude, 0.0f);
    h.prepare (48000.0, 512);
    auto output = input;
    h.process (output, 512);
    // Oversampling 2 and an EQ amount of 0 must give bit-identical output to the base set-up with
    // its 200 Hz high-pass.
    EXPECT_EQ (maxDifference (reference, output), 0.0f);
    // Two identical fresh runs agreeing exactly is what makes the zero difference above
    // meaningful.
    EXPECT_EQ (maxDifference (reference, changed), 0.0f);
}

TEST_F (SignalChainTest, BlockSizeDoesNotChangeTheOutput)
{
    const auto input = noise (2, 6000);
    auto setUp = [] (ProcessorHarness& h)
    {
        h.set (ID::compEnabled, 1.0f);
        h.set (ID::compAmount, 60.0f);
        h.set (ID::distEnabled, 1.0f);
        h.set (ID::distDrive, 30.0f);
        h.set (ID::resEnabled, 1.0f);
        h.set (ID::resMix, 40.0f);
        h.set (ID::masterDryWet, 60.0f);
    };
    // Sizes 1, 7 and 333 do not divide 512 and 64 does, so block edges fall at different places in
    // each run.
    for (int blockSize : { 1, 7, 64, 333 })
    {
        SCOPED_TRACE (blockSize);
        const auto [a, b] = renderTwice (setUp, input, 512, 512, blockSize);
        // The bound is 1e-5 rather than exact: only the block pattern differs, yet the results may
        // differ by rounding.
        EXPECT_LT (maxDifference (a, b), 1.0e-5f);
    }
}

TEST_F (SignalChainTest, ProcessingAllocatesNothingAndTakesNoLock)
{
    // GTEST_SKIP ends the test here when the counters are unavailable.
    if (! Lanternmoth::Testing::ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    {
        // The counters see what they must catch.
        Lanternmoth::Testing::ScopedRealtimeCheck probe;
        // One heap allocation and one lock taken on purpose under a probe; both counts must
        // register, or zeros later would prove nothing.
        auto* leak = new std::vector<int> (16);
        delete leak;
        juce::CriticalSection section;
        section.enter();
        section.exit();
        ASSERT_GE (probe.allocations(), 1);
        ASSERT_GE (probe.locks(), 1);
    }

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        int blockSize;
    };
    // Defaults, a set-up with every stage on, a 1300-sample block on a processor prepared for 512
    // so its chunking runs, and the bypass path.
    const Case cases[] = {
        { "defaults", {}, 512 },
        { "every stage",
          { { ID::compEnabled, 1 },     { ID::compAmount, 80 }, { ID::compTransients, 50 }, { ID::boomEnabled, 1 },
            { ID::compBoomAmount, 60 }, { ID::distEnabled, 1 }, { ID::distDrive, 70 },      { ID::distCrunch, 50 },
            { ID::distDamp, 6000 },     { ID::tapeEnabled, 1 }, { ID::tapeWow, 50 },        { ID::tapeFlutter, 50 },
            { ID::tapeSat, 50 },        { ID::tapeWear, 50 },   { ID::tapeFlux, 50 },       { ID::resEnabled, 1 },
            { ID::resMix, 50 },         { ID::eqHpfFreq, 120 }, { ID::eqLpfFreq, 8000 },    { ID::stereoWidth, 150 },
            { ID::masterDryWet, 70 } },
          512 },
        { "oversized blocks", { { ID::compEnabled, 1 }, { ID::tapeEnabled, 1 } }, 1300 },
        { "bypass", { { ID::bypass, 1 }, { ID::compEnabled, 1 }, { ID::tapeEnabled, 1 } }, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h;
        for (const auto& [id, value] : c.settings)
            h.set (id, value);
        h.prepare (48000.0, 512);

        auto signal = noise (2, c.blockSize);
        juce::MidiBuffer midi;
        // This first block runs before the check starts, so only the blocks after it are counted.
        h.processor.processBlock (signal, midi); // first block outside the check

        // The NaN at channel 0, index 3, makes the last counted block take the non-finite
        // silencing path.
        juce::AudioBuffer<float> nanBlock (2, c.blockSize);
        nanBlock.clear();
        nanBlock.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());

        // Counting covers the check's lifetime: twenty normal blocks reusing the same buffer, then
        // the NaN block.
        Lanternmoth::Testing::ScopedRealtimeCheck check;
        for (int i = 0; i < 20; ++i)
            h.processor.processBlock (signal, midi);
        h.processor.processBlock (nanBlock, midi);

        EXPECT_EQ (check.allocations(), 0);
        EXPECT_EQ (check.locks(), 0);
    }
}
