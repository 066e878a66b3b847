// What making an instance prepares for a first editor, as a host makes one:
// the built bundle loaded through the framework's VST3 hosting, each case in
// a fresh process, so that the framework (the host's and the plug-in's) has
// not built its desktop or read its fonts before.

#include "tests/support/FreshProcess.h"
#include "tests/support/HostedPlugin.h"
#include "tests/support/RequiredDisplay.h"
#include "tools/host/BundleHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <pthread.h>

namespace
{
using Lanternmoth::Host::BundleHost;
using Lanternmoth::Testing::expectPassInFreshProcess;
using Lanternmoth::Testing::HostedPlugin;
using Lanternmoth::Testing::isFreshProcessRun;

// Every fork in this process from the first call on, whichever framework
// copy (the host's or the plug-in's) asks for it.
std::atomic<int> forks { 0 };

int countForks()
{
    static const bool counting = pthread_atfork ([] { ++forks; }, nullptr, nullptr) == 0;
    return counting ? forks.load() : -1;
}

// Pumps the host's messages until the condition holds, for at most 30 s.
bool pumpUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        BundleHost::pumpMessages (5);
    }
    return true;
}

juce::String logText (const HostedPlugin& plugin)
{
    return plugin.home.getDataFolder()
        .getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log")
        .loadFileAsString();
}

} // namespace

// A host's scan, a render without a display, a check run with DISPLAY unset:
// an instance that can never show an editor prepares none, and so starts no
// child process (the framework's desktop asks the desktop settings whether
// dark mode is on and which scale to use by running a program).
TEST (EditorWarmUpEndToEnd, AnInstanceMadeAndRunWithoutADisplayStartsNoChildProcess)
{
    if (! isFreshProcessRun())
        return expectPassInFreshProcess ({ { "DISPLAY", "" }, { "CTEST_RESOURCE_GROUP_0_DISPLAYS", "" } });
    ASSERT_TRUE (Lanternmoth::Testing::missingDisplayReason().has_value());

    const int before = countForks();
    ASSERT_GE (before, 0) << "cannot count forks";
    {
        HostedPlugin plugin;
        plugin.prepare (48000.0, 512);
        juce::AudioBuffer<float> signal (2, 4096);
        signal.clear();
        signal.setSample (0, 0, 1.0f);
        plugin.process (signal, 512);

        // The plug-in's timer has logged the prepare: everything the instance
        // posted to its message thread when it was made has run by then.
        EXPECT_TRUE (pumpUntil ([&] { return logText (plugin).contains ("prepareToPlay"); }))
            << logText (plugin);
    }
    EXPECT_EQ (countForks() - before, 0) << "child processes started for an instance without a display";

    // The count sees a child process when one is started.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start ("/bin/true"));
    child.waitForProcessToFinish (10000);
    EXPECT_EQ (countForks() - before, 1);
}
