// While the host keeps playing, switching the last drum-buss section or the
// tape on or off changes the reported latency: the host hears the new figure
// and an impulse sent next arrives exactly there.
#include "tests/support/HostedPlugin.h"
#include "tests/support/MessageLoopWait.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::Testing::HostedPlugin;

constexpr int blockSize = 256;
} // namespace

TEST (LatencyWhilePlaying, TheHostHearsEveryChangeAndTheDelayFollows)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        HostedPlugin plugin (rate, blockSize);
        plugin.prepare (rate, blockSize);
        ASSERT_TRUE (plugin.waitForLatency (0));
        const int tape = (int) (rate * 0.022 + 0.5);

        // One step: switch, keep playing a block, let the host hear, measure.
        int drumBuss = -1;
        const auto step = [&] (const char* name, float value, int expected, const char* what)
        {
            SCOPED_TRACE (what);
            plugin.setPlain (name, value);
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            plugin.process (block, blockSize);
            if (expected < 0) // the drum buss's own figure, learned at the first switch
            {
                EXPECT_TRUE (Lanternmoth::Testing::pumpUntil ([&] { return plugin->getLatencySamples() != 0; }));
                drumBuss = plugin->getLatencySamples();
                EXPECT_GT (drumBuss, 24);
                expected = drumBuss;
            }
            EXPECT_TRUE (plugin.waitForLatency (expected)) << plugin->getLatencySamples();
            EXPECT_EQ (plugin.measureImpulseDelay (blockSize, expected + 3 * blockSize + 1024), expected);
        };

        step ("Comp On", 1, -1, "the first section on");
        step ("Boom On", 1, drumBuss, "a second section on");
        step ("Comp On", 0, drumBuss, "one of two off");
        step ("Boom On", 0, 0, "the last section off");
        step ("Dist On", 1, drumBuss, "another section on");
        step ("Tape On", 1, tape + drumBuss, "tape on");
        step ("Dist On", 0, tape, "the last section off, tape on");
        step ("Tape On", 0, 0, "tape off");
        step ("Tape On", 1, tape, "tape alone on");
    }
}
