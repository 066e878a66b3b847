// The latency the plug-in reports against the delay an impulse really takes
// through the built bundle, for every combination of the drum-buss switches.
#include "tests/support/HostedPlugin.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int blockSize = 512;
constexpr int impulseLength = 4096;

class DrumBussLatency : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (DrumBussLatency, ReportedLatencyEqualsTheMeasuredImpulseDelayForEverySwitchCombination)
{
    const double rate = GetParam();
    Lanternmoth::Testing::HostedPlugin plugin (rate, blockSize);

    int drumBussLatency = -1;
    for (int bits = 0; bits < 8; ++bits)
    {
        const bool comp = (bits & 1) != 0, dist = (bits & 2) != 0, boom = (bits & 4) != 0;
        // Amounts stay at zero so the impulse passes as a clean peak: the
        // compressor is out, the drive idles on its latency delay and the band
        // section is a plain look-ahead.
        plugin.setPlain ("Comp On", comp ? 1.0f : 0.0f);
        plugin.setPlain ("Dist On", dist ? 1.0f : 0.0f);
        plugin.setPlain ("Boom On", boom ? 1.0f : 0.0f);

        for (const float dryWet : { 100.0f, 50.0f, 0.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, switches " + juce::String (bits) + ", dry/wet "
                          + juce::String (dryWet));
            plugin.setPlain ("Dry/Wet", dryWet);
            plugin.prepare (rate, blockSize);

            const int measured = plugin.measureImpulseDelay (blockSize, impulseLength);
            EXPECT_TRUE (plugin.waitForLatency (measured))
                << "measured " << measured << ", reported " << plugin->getLatencySamples();

            if (bits == 0)
            {
                EXPECT_EQ (measured, 0);
            }
            else
            {
                // One latency whatever runs.
                EXPECT_GT (measured, 24);
                if (drumBussLatency < 0)
                    drumBussLatency = measured;
                EXPECT_EQ (measured, drumBussLatency);
            }
        }
    }
}

namespace
{
std::string rateName (const ::testing::TestParamInfo<double>& rate) { return "At" + std::to_string ((int) rate.param); }
} // namespace

INSTANTIATE_TEST_SUITE_P (Rates, DrumBussLatency, ::testing::Values (44100.0, 48000.0, 96000.0), rateName);
