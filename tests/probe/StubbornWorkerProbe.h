#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Lanternmoth
{
// A test probe for the teardown path, built into the test build of the
// bundle only (cmake/Plugin.cmake), where each processor owns one. It is
// inert unless the environment variable
// LANTERNMOTH_TEST_STUBBORN_WORKER_MS holds a positive number of milliseconds
// (read once per process, at most 10000). Then each owner starts a worker
// that only sleeps for that long and ignores every request to stop, and the
// owner's destruction runs the stop-or-detach protocol on it: the end-to-end
// tests use it to see a worker outlive its plug-in instance and the host's
// unloading of the module. The worker touches nothing but its own clock.
class StubbornWorkerProbe
{
public:
    StubbornWorkerProbe();
    ~StubbornWorkerProbe();

    static constexpr const char* threadName = "LmStubbornProbe";

    // The probe's run time from the environment, 0 when it is off.
    static int configuredMilliseconds();

private:
    std::unique_ptr<juce::Thread> worker;

    JUCE_DECLARE_NON_COPYABLE (StubbornWorkerProbe)
};
} // namespace Lanternmoth
