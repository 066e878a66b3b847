// The built bundle, loaded through the framework's VST3 hosting as a host
// loads it: what a host sees and what a user would notice.
#include "tests/support/HostedPlugin.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/SignalChecks.h"
#include "tools/host/TestSignal.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::Host::BundleHost;
using Lanternmoth::Testing::HostedPlugin;
using Lanternmoth::Testing::maxDifference;
using Lanternmoth::Testing::runMessageLoopFor;

// Names the host must report, in order, for parameter indices 0 to 40; the test below checks index
// i of the host's list against entry i, so reordering parameters means reordering this array.
const char* const parameterNames[] = {
    "Bypass",
    "Magnitude",
    "Oversampling",
    "EQ Amount",
    "Drum Buss Amount",
    "Tape Amount",
    "Resampler Amount",
    "Output Amount",
    "Input Gain",
    "EQ Low Cutoff",
    "EQ High Cutoff",
    "EQ Low Mode",
    "EQ High Mode",
    "Comp On",
    "Comp Amount",
    "Transients",
    "Attack",
    "Release",
    "Boom On",
    "Boom Amount",
    "Boom Freq",
    "Boom Decay",
    "Boom Solo",
    "Dist On",
    "Drive",
    "Drive Mode",
    "Crunch",
    "Damp",
    "Tape On",
    "Tape Sat",
    "Wow",
    "Flutter",
    "Wear",
    "Flux",
    "Resampler On",
    "Sample Rate",
    "Bit Depth",
    "Resampler Mix",
    "Output Gain",
    "Dry/Wet",
    "Stereo Width",
};

// Scans every sample of every channel and stops at the first NaN or infinity; a buffer with no
// channels or no samples counts as finite.
bool finite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

} // namespace

// Only scans the bundle's description, so it checks what a host lists before creating an instance;
// on failure the scan fills the error string, which the assertion prints.
TEST (HostPath, FactoryDescribesThePlugIn)
{
    BundleHost host;
    juce::String error;
    ASSERT_TRUE (host.scan (HostedPlugin::builtBundle(), error)) << error;
    const auto& desc = host.getDescription();
    EXPECT_EQ (desc.name, "Lanternmoth");
    EXPECT_EQ (desc.manufacturerName, "Greyfernhall");
    EXPECT_EQ (desc.version, "1.1.4");
    EXPECT_EQ (desc.category, "Fx|Distortion|Dynamics");
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (desc.numInputChannels, 2);
    EXPECT_EQ (desc.numOutputChannels, 2);
}

TEST (HostPath, HostSeesTheParametersInOrderPlusItsOwnBypass)
{
    HostedPlugin plugin;
    const auto& params = plugin->getParameters();
    // 42 is the 41 names above plus one parameter added on the host's side, which is why the loop
    // stops at 41.
    ASSERT_EQ (params.size(), 42);
    for (int i = 0; i < 41; ++i)
    {
        EXPECT_EQ (params[i]->getName (256), parameterNames[i]) << "index " << i;
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_NE (hostBypass, params[0]); // the "Bypass" parameter is a plain one

    // Defaults as the host reads them.
    EXPECT_EQ (plugin.findParameter ("Drive Mode")->getCurrentValueAsText(), "Thick Tube");
    EXPECT_EQ (plugin.findParameter ("Oversampling")->getCurrentValueAsText(), "2x");
    EXPECT_EQ (plugin.findParameter ("EQ Low Mode")->getCurrentValueAsText(), "Cut");
    // getValue is normalised, so 1.0 means Magnitude defaults to the top of its range.
    EXPECT_FLOAT_EQ (plugin.findParameter ("Magnitude")->getValue(), 1.0f);
}

TEST (HostPath, AcceptsMonoAndStereoAndRefusesOtherLayouts)
{
    HostedPlugin plugin;
    // Builds a layout with exactly one input bus and one output bus, so each check differs only in
    // channel sets.
    auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo, stereo)));
    // Equal channel counts are required; mono in with stereo out and the reverse are both refused.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (stereo, mono)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));

    // A mono instance processes sound.
    plugin.prepare (48000.0, 256, 1);
    // The instance was prepared for one channel, so the loop is made with one channel to match.
    auto signal = Lanternmoth::Host::makeDrumLoop (48000.0, 0.5, 1);
    plugin.process (signal, 256);
    EXPECT_TRUE (finite (signal));
    // Peak of channel 0 over the whole buffer; above 0.1 means the mono path produced sound rather
    // than silence.
    EXPECT_GT (signal.getMagnitude (0, 0, signal.getNumSamples()), 0.1f);
}

TEST (HostPath, ReportedLatencyMatchesTheMeasuredDelayAtEveryRate)
{
    HostedPlugin plugin;
    plugin.setPlain ("Tape On", 1.0f);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        plugin.prepare (rate, 512);
        // 22 ms rounded to the nearest sample: 44100 gives 970, 48000 gives 1056 and 96000 gives
        // 2112.
        const int expected = (int) (rate * 0.022 + 0.5);
        // The reported latency reaches the host asynchronously, so the test waits for it before
        // measuring; a timeout stops this test.
        ASSERT_TRUE (plugin.waitForLatency (expected));
        // The second argument grows with the expected delay, so the impulse can still be found at
        // 96 kHz.
        EXPECT_EQ (plugin.measureImpulseDelay (512, expected + 4096), expected);
    }

    // With tape off, both the report and the measured delay must fall back to zero.
    plugin.setPlain ("Tape On", 0.0f);
    plugin.prepare (48000.0, 512);
    ASSERT_TRUE (plugin.waitForLatency (0));
    EXPECT_EQ (plugin.measureImpulseDelay (512, 4096), 0);
}

TEST (HostPath, LatencyChangeWhilePlayingReachesTheHost)
{
    HostedPlugin plugin;
    plugin.prepare (48000.0, 512);
    ASSERT_TRUE (plugin.waitForLatency (0));
    // Tape is switched on after prepare, so only processing can make the plug-in notice and report
    // the new latency of 1056 samples at 48 kHz.
    plugin.setPlain ("Tape On", 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    plugin.process (block, 512);
    EXPECT_TRUE (plugin.waitForLatency (1056));
}

TEST (HostPath, StateSavedThroughTheHostRestoresEveryParameter)
{
    juce::MemoryBlock saved;
    juce::StringArray texts;
    {
        HostedPlugin plugin;
        // Each value differs from its default, so a restore that leaves defaults in place fails
        // the comparison.
        plugin.setPlain ("Comp On", 1.0f);
        plugin.setPlain ("Drive Mode", 1.0f);
        plugin.setPlain ("Magnitude", 37.5f);
        plugin.setPlain ("Release", 123.4f);
        plugin.setPlain ("EQ Low Cutoff", 150.0f);
        plugin.setPlain ("Stereo Width", 170.0f);
        plugin->getStateInformation (saved);
        for (auto* p : plugin->getParameters())
            texts.add (p->getCurrentValueAsText());
    }
    // An empty state would make the restore below check nothing.
    ASSERT_GT (saved.getSize(), 0u);

    HostedPlugin restored;
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    runMessageLoopFor (50); // the restored values reach the host through the plug-in's own loop
    const auto& params = restored->getParameters();
    // Only the plug-in's own 41 parameters are compared; the host-side bypass at index 41 is not
    // part of the saved state.
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ (params[i]->getCurrentValueAsText(), texts[i]) << params[i]->getName (64);
    // A plain value of 1.0 reads as "Medium", while the default reads "Thick Tube", so this line
    // proves the choice came from the saved data.
    EXPECT_EQ (restored.findParameter ("Drive Mode")->getCurrentValueAsText(), "Medium");

    // Saving the restored instance gives back the same bytes.
    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

TEST (HostPath, HostBypassPassesTheSignalDelayedByTheLatency)
{
    HostedPlugin plugin;
    plugin.setPlain ("Tape On", 1.0f);
    plugin.setPlain ("Input Gain", 12.0f);
    plugin.prepare (48000.0, 512);
    ASSERT_TRUE (plugin.waitForLatency (1056));
    // With tape on, a bypassed plug-in must still delay the signal by its reported 1056 samples so
    // the host's delay compensation stays aligned.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    // Lets the bypass change reach the plug-in before measuring.
    runMessageLoopFor (20);

    const int delay = plugin.measureImpulseDelay (512, 4096);
    EXPECT_EQ (delay, 1056);
}

TEST (HostPath, BlockSizesFromOneToEightThousandGiveTheSameSound)
{
    const double rate = 48000.0;
    const auto input = Lanternmoth::Host::makeDrumLoop (rate, 1.0);

    // A fresh instance for each block size, so no state carries over from one render into the
    // next.
    auto render = [&] (int blockSize)
    {
        HostedPlugin plugin;
        plugin.setPlain ("Comp On", 1.0f);
        plugin.setPlain ("Comp Amount", 60.0f);
        plugin.setPlain ("Dist On", 1.0f);
        plugin.setPlain ("Drive", 40.0f);
        plugin.setPlain ("Dry/Wet", 80.0f);
        // Prepared once for the largest block; each render differs only in the block size passed
        // to process.
        plugin.prepare (rate, 8192);
        juce::AudioBuffer<float> out (input);
        plugin.process (out, blockSize);
        return out;
    };

    // The 8192-sample render is the reference; every smaller block size must match it within 1e-5.
    const auto reference = render (8192);
    EXPECT_TRUE (finite (reference));
    for (int blockSize : { 1, 17, 64, 480, 4096 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_LT (maxDifference (reference, render (blockSize)), 1.0e-5f);
    }
}

TEST (HostPath, EveryCommonRateProcessesCleanly)
{
    // One instance is prepared again at each rate, so this also checks that re-preparing after
    // processing at another rate works.
    HostedPlugin plugin;
    plugin.setPlain ("Comp On", 1.0f);
    plugin.setPlain ("Dist On", 1.0f);
    plugin.setPlain ("Drive", 70.0f);
    plugin.setPlain ("Tape On", 1.0f);
    plugin.setPlain ("Resampler On", 1.0f);
    plugin.setPlain ("Resampler Mix", 50.0f);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        plugin.prepare (rate, 512);
        auto signal = Lanternmoth::Host::makeDrumLoop (rate, 1.0);
        plugin.process (signal, 512);
        EXPECT_TRUE (finite (signal));
        // Peak across all channels must be above 0.05 and at most 0.97: audible, yet below full
        // scale with several stages on at once.
        EXPECT_GT (signal.getMagnitude (0, signal.getNumSamples()), 0.05f);
        EXPECT_LE (signal.getMagnitude (0, signal.getNumSamples()), 0.97f);
    }
}
