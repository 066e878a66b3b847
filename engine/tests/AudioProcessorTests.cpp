/*
 * Tests the plugin's audio processor through the ProcessorHarness fixture, which supplies
 * `processor` and the helpers `prepare`, `set`, `noise`, `process`, `impulse` and `peakIndex`. The
 * checks cover the fixed identity answers, the bus layouts it accepts, how latency is computed,
 * and when that latency is reported to the host. They also cover preparation from another thread
 * or with impossible rates and block sizes, silence after release, and the static live-instance
 * count. Latency has two readings: computeLatencySamples gives the figure for the current switches
 * at once, while getLatencySamples only changes once the figure has been reported, either directly
 * from prepareToPlay on the message thread or later by the processor's timer.
 */
#include "engine/ParameterIDs.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <thread>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using Lanternmoth::Testing::allFinite;
using Lanternmoth::Testing::ProcessorHarness;
using Lanternmoth::Testing::pumpUntil;

// Builds a layout with exactly one input bus and one output bus, so each case below asks about a
// single main-bus pair.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// The fixture adds nothing of its own; it mixes gtest's Test with the harness so that each test
// gets a fresh processor and the harness helpers.
class AudioProcessorTest : public ::testing::Test, protected ProcessorHarness
{
};
} // namespace

TEST_F (AudioProcessorTest, IdentityAndFixedAnswers)
{
    EXPECT_EQ (processor.getName(), "Lanternmoth");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getBypassParameter(), nullptr); // the host's bypass stays the wrapper's own
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_TRUE (processor.getProgramName (0).isNotEmpty());

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // Both main buses start as stereo, which the layout test accepts alongside mono.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST_F (AudioProcessorTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // Only the two matching mono or stereo pairs are accepted. Mismatched widths, surround and LCR
    // sets, and any disabled bus are all rejected.
    const Case cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },
        { stereo, juce::AudioChannelSet::disabled(), false },
    };
    for (const auto& c : cases)
    {
        // Labels any failure with the layout pair, because the loop's expectations are otherwise
        // indistinguishable.
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST_F (AudioProcessorTest, LatencyFollowsTheTapeAndDrumBussSwitches)
{
    prepare (48000.0, 512);
    // With every switch off, nothing adds latency, so both the computed and the reported figures
    // are zero.
    EXPECT_EQ (processor.computeLatencySamples(), 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    set (ID::tapeEnabled, 1.0f);
    EXPECT_EQ (processor.computeLatencySamples(), 1056); // round (48000 x 22 ms)

    // The drum buss figure is the module's own reported latency plus a fixed 24 samples. Switching
    // on any one of the three sections should add this same amount.
    const int drumBuss = processor.drumBussModule.latencySamples.load() + 24;
    for (auto* section : { ID::compEnabled, ID::distEnabled, ID::boomEnabled })
    {
        SCOPED_TRACE (section);
        set (section, 1.0f);
        EXPECT_EQ (processor.drumBussLatencySamples(), drumBuss);
        EXPECT_EQ (processor.computeLatencySamples(), 1056 + drumBuss);
        // Each section is switched off again so the next iteration measures a single section on
        // its own.
        set (section, 0.0f);
    }

    // prepareToPlay on the message thread reports at once.
    prepare (44100.0, 256);
    // Only the tape is still on here, and this call runs on the test thread, so the new figure is
    // reported without waiting for the timer: round(44100 × 0.022) = round(970.2) = 970.
    EXPECT_EQ (processor.getLatencySamples(), 970);
}

TEST_F (AudioProcessorTest, TimerReportsALatencyChangedWhilePlaying)
{
    prepare (48000.0, 512);
    set (ID::tapeEnabled, 1.0f);
    auto block = noise (2, 512);
    process (block, 512);
    // The tape switch changes the computed latency, but processBlock does not report it to the
    // host.
    EXPECT_EQ (processor.getLatencySamples(), 0); // not yet told

    // Runs the message loop until the timer has pushed the new figure; a false result means it
    // never arrived.
    EXPECT_TRUE (pumpUntil ([this] { return processor.getLatencySamples() != 0; }));
    EXPECT_EQ (processor.getLatencySamples(), 1056);
}

TEST_F (AudioProcessorTest, PreparationOffTheMessageThreadLeavesTheReportToTheTimer)
{
    // Hosts may prepare on their own threads: nothing there may be told to
    // the host directly, but the figure must reach it within a timer period
    // or two, and the processor must be ready to play.
    set (ID::tapeEnabled, 1.0f);
    set (ID::compEnabled, 1.0f);
    const juce::AudioProcessor::BusesLayout stereo = layoutOf (juce::AudioChannelSet::stereo(),
                                                               juce::AudioChannelSet::stereo());
    // The layout and rate details are set on the test thread, so that the other thread only calls
    // prepareToPlay.
    ASSERT_TRUE (processor.setBusesLayout (stereo));
    processor.setRateAndBufferSizeDetails (96000.0, 480);
    std::thread host ([this] { processor.prepareToPlay (96000.0, 480); });
    host.join();

    // Tape at 96 kHz is 96000 × 0.022 = 2112 samples; compression adds the drum buss module's
    // latency plus the same 24 samples as above.
    const int expected = 2112 + processor.drumBussModule.latencySamples.load() + 24;
    EXPECT_EQ (processor.computeLatencySamples(), expected);
    // Preparing on a non-message thread updates the computed figure but leaves the reported one
    // untouched.
    EXPECT_EQ (processor.getLatencySamples(), 0); // not told from the host's thread

    auto block = noise (2, 480);
    process (block, 480);
    EXPECT_TRUE (allFinite (block));
    EXPECT_TRUE (pumpUntil ([&] { return processor.getLatencySamples() != 0; }));
    EXPECT_EQ (processor.getLatencySamples(), expected);

    // Prepared at that rate: the tape's delay is the 96 kHz one, so an
    // impulse comes out at the reported latency.
    set (ID::compEnabled, 0.0f);
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    // A block of silence first flushes the noise from the earlier block out of the delay lines, so
    // the impulse peak is the only peak.
    process (silence, 480);
    auto impulse = ProcessorHarness::impulse (2, 4096);
    process (impulse, 480);
    // 2112 is the 96 kHz tape delay; the 48 kHz value would have been 1056.
    EXPECT_EQ (peakIndex (impulse), 2112);
}

TEST_F (AudioProcessorTest, PreparationWithImpossibleValuesLeavesItSilentAndUnprepared)
{
    struct Case
    {
        double rate;
        int block;
    };
    // Covers zero, negative, NaN and infinite rates plus zero and negative block sizes; each must
    // leave the processor unprepared.
    const Case cases[] = { { 0.0, 512 },
                           { -48000.0, 512 },
                           { std::numeric_limits<double>::quiet_NaN(), 512 },
                           { std::numeric_limits<double>::infinity(), 512 },
                           { 48000.0, 0 },
                           { 48000.0, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.block));
        processor.prepareToPlay (c.rate, c.block);
        auto block = noise (2, 128);
        process (block, 128);
        // Magnitude exactly zero: an unprepared processor must clear the noise rather than pass it
        // through.
        EXPECT_EQ (block.getMagnitude (0, 128), 0.0f);
    }

    // A sane preparation afterwards works normally.
    prepare (48000.0, 128);
    auto block = noise (2, 128);
    process (block, 128);
    // A valid prepare after all the bad ones makes the processor produce sound again, so the bad
    // calls left no lasting state.
    EXPECT_GT (block.getMagnitude (0, 128), 0.0f);
}

TEST_F (AudioProcessorTest, ReleasedProcessorRendersSilence)
{
    prepare (48000.0, 256);
    // After release the processor counts as unprepared, and a render must clear the buffer, just
    // as after a failed prepare.
    processor.releaseResources();
    auto block = noise (2, 256);
    process (block, 256);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
}

TEST (AudioProcessorInstances, TheProcessorBuiltWithoutTestsHasNoTeardownProbe)
{
    // Only the test build of the bundle carries the probe that starts a
    // stubborn worker when this variable asks for one.
    const auto probeThreads = []
    {
        int count = 0;
        for (const auto& entry :
             juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
            if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == "LmStubbornProbe")
                ++count;
        return count;
    };
    Lanternmoth::Testing::TempHome home;
    ::setenv ("LANTERNMOTH_TEST_STUBBORN_WORKER_MS", "3000", 1);
    {
        LanternmothAudioProcessor processor;
        // Checked while the processor is alive; a probe thread would exist by this point in a
        // build that carried one.
        EXPECT_EQ (probeThreads(), 0);
    }
    ::unsetenv ("LANTERNMOTH_TEST_STUBBORN_WORKER_MS");
}

TEST (AudioProcessorInstances, CountLiveInstancesAcrossCreationAndDestruction)
{
    Lanternmoth::Testing::TempHome home;
    // Counted relative to the starting value, so instances left alive by other tests in the same
    // process do not break the check.
    const int before = LanternmothAudioProcessor::getLiveInstanceCount();
    {
        LanternmothAudioProcessor first;
        EXPECT_EQ (LanternmothAudioProcessor::getLiveInstanceCount(), before + 1);
        {
            LanternmothAudioProcessor second;
            EXPECT_EQ (LanternmothAudioProcessor::getLiveInstanceCount(), before + 2);
        }
        EXPECT_EQ (LanternmothAudioProcessor::getLiveInstanceCount(), before + 1);
    }
    // Nested scopes show that each destructor decrements the count, returning it to its starting
    // value.
    EXPECT_EQ (LanternmothAudioProcessor::getLiveInstanceCount(), before);
}
