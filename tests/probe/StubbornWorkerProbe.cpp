/*
 * Starts a thread that sleeps out a fixed span and never checks for a stop request, but only when
 * the configured span is positive. On destruction, the probe hands that thread, or an empty
 * pointer, to stopOrDetachThread. The span is read once per process and clamped to 0..10000, so a
 * parsed 25000 becomes 10000.
 */
#include "tests/probe/StubbornWorkerProbe.h"

#include "platform/Environment.h"
#include "services/DetachedWorkKeeper.h"
#include "services/SaturatingDecimalParser.h"

namespace Lanternmoth
{
namespace
{
constexpr int longestRunMs = 10000;

class StubbornWorker : public juce::Thread
{
public:
    explicit StubbornWorker (int runMs) : juce::Thread (StubbornWorkerProbe::threadName), milliseconds (runMs) {}

    void run() override
    {
        // Deliberately deaf to threadShouldExit().
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        // Casting the difference to signed survives the 32-bit counter wrapping: with end at 3
        // after a wrap and the counter at 4294967290, end minus counter is 9, so the loop keeps
        // sleeping in 5 ms steps until the span is over.
        while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0)
            juce::Thread::sleep (5);
    }

private:
    const int milliseconds;
};
} // namespace

int StubbornWorkerProbe::configuredMilliseconds()
{
    static const int ms = (int) juce::jlimit<juce::int64> (
        0, longestRunMs,
        parseSaturatingDecimal (Platform::getEnvironmentVariable ("LANTERNMOTH_TEST_STUBBORN_WORKER_MS").trim()));
    return ms;
}

StubbornWorkerProbe::StubbornWorkerProbe()
{
    if (const int ms = configuredMilliseconds(); ms > 0)
    {
        worker = std::make_unique<StubbornWorker> (ms);
        worker->startThread();
    }
}

StubbornWorkerProbe::~StubbornWorkerProbe() { stopOrDetachThread (std::move (worker), false); }
} // namespace Lanternmoth
