#include "engine/LanternmothAudioProcessor.h"
#include "services/ActivityLog.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <limits>
#include <unistd.h>

using Lanternmoth::Diagnostics::ActivityLog;

namespace
{
juce::StringArray bodiesOf (const juce::File& file)
{
    juce::StringArray bodies;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    for (const auto& line : lines)
        bodies.add (line.fromFirstOccurrenceOf ("  ", false, false));
    return bodies;
}

void render (LanternmothAudioProcessor& p, int samples, float value)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

// Two instances share one session: the first opens it, the last one's
// destruction tears it down and closes it; in between the engine reports its
// life cycle and its audio-path faults with fixed texts. (One test, in a
// fresh process: the log is the process's own and is placed once, where the
// first instance finds the user's folder.)
TEST (EngineDiagnosticsHooks, TwoInstancesReportTheirLivesInOneSession)
{
    if (! Lanternmoth::Testing::isFreshProcessRun())
        return Lanternmoth::Testing::expectPassInFreshProcess();

    Lanternmoth::Testing::TempHome home;
    auto first = std::make_unique<LanternmothAudioProcessor>();
    const auto logFile = ActivityLog::getInstance().getLogFile();
    ASSERT_EQ (logFile.getParentDirectory(), home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth"));

    auto second = std::make_unique<LanternmothAudioProcessor>();
    EXPECT_EQ (LanternmothAudioProcessor::getLiveInstanceCount(), 2);

    second->prepareToPlay (48000.0, 512);
    render (*second, 0, 0.0f);    // an empty block is legal and reports nothing
    render (*second, 1024, 0.1f); // longer than prepared
    render (*second, 256, std::numeric_limits<float>::quiet_NaN());
    second->releaseResources();
    render (*second, 256, 0.1f);
    second.reset();

    // Nothing is torn down while one instance lives.
    EXPECT_FALSE (logFile.loadFileAsString().contains ("SESSION TEARDOWN"));
    first.reset();
    EXPECT_EQ (LanternmothAudioProcessor::getLiveInstanceCount(), 0);

    const auto tag = "[pid " + juce::String ((juce::int64)::getpid()) + "]";
    const auto bodies = bodiesOf (logFile);
    ASSERT_EQ (bodies.size(), 12) << bodies.joinIntoString ("\n");
    EXPECT_TRUE (bodies[0].startsWith ("SESSION OPEN  " + tag + "  Lanternmoth 1.1.4 | host: "));
    EXPECT_EQ (bodies[1], "instance created (1 live)");
    EXPECT_EQ (bodies[2], "instance created (2 live)");
    EXPECT_TRUE (bodies[3].startsWith ("prepareToPlay sr/block/ch/latency a=48000.000 b=512.000 c=2.000")) << bodies[3];
    EXPECT_EQ (bodies[4], juce::String::fromUTF8 ("oversized block \xe2\x80\x94 chunking a=1024.000 b=512.000"));
    EXPECT_EQ (bodies[5], juce::String::fromUTF8 ("!! non-finite audio \xe2\x80\x94 DSP reset"));
    EXPECT_EQ (bodies[6], "releaseResources");
    EXPECT_EQ (bodies[7], "render while unprepared a=256.000");
    EXPECT_EQ (bodies[8], "instance destroyed");
    EXPECT_EQ (bodies[9], "instance destroyed");
    EXPECT_EQ (bodies[10], "SESSION TEARDOWN  " + tag);
    EXPECT_EQ (bodies[11], "SESSION CLOSE  " + tag);
    EXPECT_FALSE (ActivityLog::parsePreviousSession (logFile.loadFileAsString()).unclean);

    // A later first instance opens a new session of its own.
    std::make_unique<LanternmothAudioProcessor>().reset();
    const auto later = bodiesOf (logFile);
    ASSERT_EQ (later.size(), 17);
    EXPECT_TRUE (later[12].startsWith ("SESSION OPEN  " + tag));
    EXPECT_EQ (later[13], "instance created (1 live)");
    EXPECT_EQ (later[14], "instance destroyed");
    EXPECT_EQ (later[15], "SESSION TEARDOWN  " + tag);
    EXPECT_EQ (later[16], "SESSION CLOSE  " + tag);
}
