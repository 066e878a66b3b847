#include "tests/support/HostedPlugin.h"
#include "tests/support/TempHome.h"
#include "tools/host/BundleHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <unistd.h>

using Lanternmoth::Host::BundleHost;
using Lanternmoth::Testing::HostedPlugin;
using Lanternmoth::Testing::TempHome;

namespace
{
juce::File pluginModule() { return HostedPlugin::builtBundle().getChildFile ("Contents/x86_64-linux/Lanternmoth.so"); }

bool isLoaded (const juce::File& module)
{
    auto* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose (handle);
    return true;
}

// Threads of this process with the given name, as the system lists them.
int threadsNamed (const std::string& name)
{
    int count = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        std::ifstream comm (entry.getFile().getChildFile ("comm").getFullPathName().toStdString());
        std::string threadName;
        if (std::getline (comm, threadName) && threadName == name)
            ++count;
    }
    return count;
}

juce::StringArray bodiesOf (const juce::File& file)
{
    juce::StringArray lines, bodies;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    for (const auto& line : lines)
        bodies.add (line.fromFirstOccurrenceOf ("  ", false, false));
    return bodies;
}
} // namespace

// Instances of the plug-in in one host process write to one log and form one
// session, which closes when the last instance goes.
TEST (DiagnosticsEndToEnd, TwoInstancesInOneHostShareOneLogAndOneSession)
{
    TempHome home;
    BundleHost host;
    juce::String error;
    ASSERT_TRUE (host.scan (HostedPlugin::builtBundle(), error)) << error;

    auto first = host.createInstance (48000.0, 512, error);
    ASSERT_NE (first, nullptr) << error;
    auto second = host.createInstance (48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    first->prepareToPlay (48000.0, 512);
    second.reset();
    first.reset();

    const auto logFile = home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log");
    ASSERT_TRUE (logFile.existsAsFile());
    const auto bodies = bodiesOf (logFile);

    // Scanning may have made and dropped an instance of its own first: look at the last session.
    const auto tag = "[pid " + juce::String ((juce::int64)::getpid()) + "]";
    int open = -1;
    for (int i = 0; i < bodies.size(); ++i)
        if (bodies[i].startsWith ("SESSION OPEN"))
            open = i;
    ASSERT_GE (open, 0) << bodies.joinIntoString ("\n");
    EXPECT_TRUE (bodies[open].startsWith ("SESSION OPEN  " + tag + "  Lanternmoth 1.1.4 | host: "));

    juce::StringArray session;
    for (int i = open; i < bodies.size(); ++i)
        if (! bodies[i].startsWith ("prepareToPlay") && ! bodies[i].startsWith ("releaseResources"))
            session.add (bodies[i]);
    const juce::String expected[] = { bodies[open],           "instance created (1 live)", "instance created (2 live)",
                                      "instance destroyed",   "instance destroyed",        "SESSION TEARDOWN  " + tag,
                                      "SESSION CLOSE  " + tag };
    EXPECT_EQ (session.joinIntoString ("\n"), juce::StringArray (expected, 7).joinIntoString ("\n"));
    EXPECT_TRUE (logFile.loadFileAsString().contains ("prepareToPlay sr/block/ch/latency a=48000.000 b=512.000"));
}

// A worker that ignores its stop request outlives its plug-in instance: the
// instance's destruction waits its bounded time and hands the worker to the
// keeper, which pins the module, so that the host unloading the plug-in
// leaves the worker's code in place until it ends by itself.
TEST (DiagnosticsEndToEnd, ADetachedWorkerKeepsThePluginLoadedUntilItEnds)
{
    const auto module = pluginModule();
    if (isLoaded (module))
        GTEST_SKIP() << "needs a process of its own, as CTest gives it";

    const std::string probeName = "LmStubbornProbe";
    // Long enough that the first worker (the scan's instance starts one too)
    // still runs when the last is counted, on a loaded machine or under a
    // sanitizer as well.
    ::setenv ("LANTERNMOTH_TEST_STUBBORN_WORKER_MS", "10000", 1);
    TempHome home;
    {
        BundleHost host;
        juce::String error;
        ASSERT_TRUE (host.scan (HostedPlugin::builtBundle(), error)) << error;
        auto instance = host.createInstance (48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        ASSERT_TRUE (isLoaded (module));
        // A new thread takes its name once it runs, which on a loaded
        // machine can be a while after it was started: count once the
        // count has held still for a moment.
        int workers = threadsNamed (probeName);
        for (int still = 0, waited = 0; still < 250 && waited < 3000; waited += 10)
        {
            juce::Thread::sleep (10);
            const int now = threadsNamed (probeName);
            still = now == workers ? still + 10 : 0;
            workers = now;
        }
        ASSERT_GE (workers, 1);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        const auto destructionMs = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_GE (destructionMs, 140.0) << "it did wait for the worker";
        // ... but not until the worker's end, 10 s away: it still runs, handed over, not killed.
        EXPECT_EQ (threadsNamed (probeName), workers);
    }

    // The host lets go of the module (its cache closes it, as at host exit).
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_TRUE (isLoaded (module)) << "the module was unloaded under a running worker";
    EXPECT_GE (threadsNamed (probeName), 1);

    // The workers end by themselves, running pinned code to the end.
    for (int waited = 0; threadsNamed (probeName) > 0 && waited < 30000; waited += 20)
        juce::Thread::sleep (20);
    EXPECT_EQ (threadsNamed (probeName), 0);
    EXPECT_TRUE (isLoaded (module));
    ::unsetenv ("LANTERNMOTH_TEST_STUBBORN_WORKER_MS");
}
