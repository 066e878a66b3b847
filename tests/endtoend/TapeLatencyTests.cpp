// The latency the bundle reports with tape on is where an impulse comes out.
#include "tests/support/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::Testing::HostedPlugin;
} // namespace

TEST (TapeLatency, ReportedLatencyMatchesTheMeasuredImpulseDelay)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        HostedPlugin plugin;
        plugin.setPlain ("Tape On", 1);
        plugin.prepare (rate, 512);
        const int expected = (int) (rate * 0.022 + 0.5);
        ASSERT_TRUE (plugin.waitForLatency (expected)) << rate << " Hz: " << plugin->getLatencySamples();
        EXPECT_EQ (plugin.measureImpulseDelay (512, expected + 4096), plugin->getLatencySamples()) << rate << " Hz";
    }
}

TEST (TapeLatency, HeavyTapeAtFullyDryStillArrivesAtTheReportedLatency)
{
    // A fully dry mix stops the delay movement: the dry copy, carried through
    // the tape's rings, comes out exactly at the reported latency.
    HostedPlugin plugin;
    plugin.setPlain ("Tape On", 1);
    for (const char* name : { "Tape Sat", "Wow", "Flutter", "Wear", "Flux" })
        plugin.setPlain (name, 100);
    plugin.setPlain ("Dry/Wet", 0);
    plugin.prepare (48000.0, 256);
    ASSERT_TRUE (plugin.waitForLatency (1056));
    EXPECT_EQ (plugin.measureImpulseDelay (256, 4096), 1056);
}

TEST (TapeLatency, SwitchingTapeOffWhilePlayingDropsTheLatency)
{
    HostedPlugin plugin;
    plugin.setPlain ("Tape On", 1);
    plugin.prepare (48000.0, 512);
    ASSERT_TRUE (plugin.waitForLatency (1056));

    plugin.setPlain ("Tape On", 0);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    plugin.process (block, 512); // the next block recomputes it; the timer tells the host
    ASSERT_TRUE (plugin.waitForLatency (0));
    EXPECT_EQ (plugin.measureImpulseDelay (512, 4096), 0);
}
