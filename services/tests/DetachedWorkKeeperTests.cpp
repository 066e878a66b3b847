#include "services/DetachedWorkKeeper.h"

#include "platform/ModulePinning.h"
#include "tests/support/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Lanternmoth;

namespace
{
// Holds a worker until the test opens it; the worker never looks at its
// stop request.
struct Gate
{
    juce::WaitableEvent open;
    std::atomic<bool> finished { false };

    void release() { open.signal(); }

    bool waitUntilFinished (int timeoutMs = 10000) const
    {
        for (int waited = 0; ! finished.load() && waited < timeoutMs; waited += 2)
            juce::Thread::sleep (2);
        return finished.load();
    }
};

class StubbornThread : public juce::Thread
{
public:
    explicit StubbornThread (Gate& g) : juce::Thread ("stubborn worker"), gate (g) {}

    void run() override
    {
        gate.open.wait (-1);
        gate.finished = true;
    }

private:
    Gate& gate;
};

class CooperativeThread : public juce::Thread
{
public:
    explicit CooperativeThread (std::atomic<bool>& deletedFlag)
        : juce::Thread ("cooperative worker")
        , deleted (deletedFlag)
    {
    }

    ~CooperativeThread() override { deleted = true; }

    void run() override
    {
        while (! threadShouldExit())
            sleep (1);
    }

private:
    std::atomic<bool>& deleted;
};

std::unique_ptr<juce::Thread> startStubborn (Gate& gate)
{
    auto thread = std::make_unique<StubbornThread> (gate);
    thread->startThread();
    return thread;
}

double millisecondsSince (juce::int64 ticks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - ticks) * 1000.0;
}
} // namespace

// The keeper is made once per process: this test sees whether it was made
// at all only in a process no other test has used.
TEST (DetachedWorkKeeper, AWorkerThatStopsInTimeIsDeletedAndNothingIsKeptOrPinned)
{
    if (! Testing::isFreshProcessRun())
        return Testing::expectPassInFreshProcess();

    std::atomic<bool> deleted { false };
    auto thread = std::make_unique<CooperativeThread> (deleted);
    thread->startThread();

    EXPECT_TRUE (stopOrDetachThread (std::move (thread), false));
    EXPECT_TRUE (deleted.load());
    EXPECT_EQ (DetachedWorkKeeper::getInstanceWithoutCreating(), nullptr);
    EXPECT_TRUE (stopOrDetachThread (nullptr, false));
}

TEST (DetachedWorkKeeper, AWorkerThatIgnoresItsStopRequestIsHandedOverAfterTheBoundedWait)
{
    Gate gate;
    auto thread = startStubborn (gate);
    const auto* raw = thread.get();

    const auto start = juce::Time::getHighResolutionTicks();
    EXPECT_FALSE (stopOrDetachThread (std::move (thread), false));
    const double waited = millisecondsSince (start);
    EXPECT_GE (waited, workerStopWaitMs - 5);
    EXPECT_LT (waited, 2000.0); // bounded: the worker itself would never have ended

    auto* keeper = DetachedWorkKeeper::getInstanceWithoutCreating();
    ASSERT_NE (keeper, nullptr);
    EXPECT_EQ (keeper->getKeptThreads(), std::vector<const juce::Thread*> { raw });

    // Not killed: it runs on and ends by itself.
    EXPECT_TRUE (raw->isThreadRunning());
    EXPECT_FALSE (gate.finished.load());
    gate.release();
    EXPECT_TRUE (gate.waitUntilFinished());
}

TEST (DetachedWorkKeeper, SkippingTheWaitHandsTheThreadOverAtOnce)
{
    Gate gate;
    auto stubborn = startStubborn (gate);
    // Only the hand-over is timed: starting a thread on a loaded machine may
    // take a while by itself.
    const auto start = juce::Time::getHighResolutionTicks();
    EXPECT_FALSE (stopOrDetachThread (std::move (stubborn), true));
    EXPECT_LT (millisecondsSince (start), (double) workerStopWaitMs);

    // Without the wait even a thread that has already ended goes to the keeper.
    std::atomic<bool> deleted { false };
    auto ended = std::make_unique<CooperativeThread> (deleted);
    ended->startThread();
    ended->signalThreadShouldExit();
    ASSERT_TRUE (ended->waitForThreadToExit (5000));
    EXPECT_FALSE (stopOrDetachThread (std::move (ended), true));
    EXPECT_FALSE (deleted.load());
    EXPECT_EQ (DetachedWorkKeeper::getInstance().getKeptThreads().size(), 2u);

    gate.release();
    EXPECT_TRUE (gate.waitUntilFinished());
}

TEST (DetachedWorkKeeper, EndedThreadsAreDeletedAtTheNextAdoptionAndTheRestKeepTheirOrder)
{
    auto& keeper = DetachedWorkKeeper::getInstance();
    Gate first, second, third;
    auto t1 = startStubborn (first);
    auto t2 = startStubborn (second);
    auto t3 = startStubborn (third);
    const juce::Thread* r1 = t1.get();
    const juce::Thread* r2 = t2.get();
    const juce::Thread* r3 = t3.get();

    keeper.adoptThread (std::move (t1));
    keeper.adoptThread (std::move (t2));
    keeper.adoptThread (nullptr); // ignored
    EXPECT_EQ (keeper.getKeptThreads(), (std::vector<const juce::Thread*> { r1, r2 }));

    first.release();
    ASSERT_TRUE (first.waitUntilFinished());
    while (r1->isThreadRunning()) // only adoption deletes, so r1 is still there to ask
        juce::Thread::sleep (1);
    EXPECT_EQ (keeper.getKeptThreads(), (std::vector<const juce::Thread*> { r1, r2 }));

    keeper.adoptThread (std::move (t3));
    EXPECT_EQ (keeper.getKeptThreads(), (std::vector<const juce::Thread*> { r2, r3 }));

    second.release();
    third.release();
    EXPECT_TRUE (second.waitUntilFinished());
    EXPECT_TRUE (third.waitUntilFinished());
}

TEST (DetachedWorkKeeper, ThePinIsTakenOnceAndItsAnswerRemembered)
{
    // Here the keeper's code is part of the test program itself, an
    // executable rather than a shared object a host could unload: there is
    // nothing to pin, and every call says so. (The plug-in's own pin is
    // proven through the built bundle, end to end.)
    ASSERT_FALSE (Platform::pinModuleContaining (reinterpret_cast<const void*> (&pinModuleInMemory)));
    EXPECT_FALSE (pinModuleInMemory());
    EXPECT_FALSE (pinModuleInMemory());
}

TEST (DetachedWorkKeeper, TheTeardownSwitchIsANonZeroDecimal)
{
    const struct
    {
        const char* value;
        bool set;
    } cases[] = {
        { "1", true },
        { " 2 ", true },
        { "\t7\n", true },
        { "-1", true },
        { "+3", true },
        { "12abc", true },
        { "1234567890123456789012345678901234567890", true },
        { "0", false },
        { "000", false },
        { "-0", false },
        { "", false },
        { "   ", false },
        { "a1", false },
        { "yes", false },
        { "--1", false },
        { "0x10", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNonZeroSwitchValue (c.value), c.set) << '"' << c.value << '"';
}

// The switch is read once per process, so the first read must be this
// test's own.
TEST (DetachedWorkKeeper, TheTeardownSwitchIsReadOncePerProcess)
{
    if (! Testing::isFreshProcessRun())
        return Testing::expectPassInFreshProcess ({ { "LANTERNMOTH_TEARDOWN_FORCE_TIMEOUT", " 2 " } });

    EXPECT_TRUE (isTeardownForceTimeoutSet());
    ::setenv ("LANTERNMOTH_TEARDOWN_FORCE_TIMEOUT", "0", 1);
    EXPECT_TRUE (isTeardownForceTimeoutSet()) << "a later change has no effect";
}

// Owners on several threads detach workers at once. (Other tests in the same
// process may have left threads in the keeper: only this test's are counted.)
TEST (DetachedWorkKeeperConcurrency, AdoptionsFromManyThreadsKeepEveryRunningThread)
{
    constexpr int owners = 4;
    constexpr int workersPerOwner = 6;
    std::vector<std::unique_ptr<Gate>> gates;
    for (int i = 0; i < owners * workersPerOwner; ++i)
        gates.push_back (std::make_unique<Gate>());

    std::vector<const juce::Thread*> ours ((size_t) (owners * workersPerOwner));
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int o = 0; o < owners; ++o)
        threads.emplace_back (
            [&, o]
            {
                while (! go.load())
                    std::this_thread::yield();
                for (int w = 0; w < workersPerOwner; ++w)
                {
                    const auto index = (size_t) (o * workersPerOwner + w);
                    auto worker = startStubborn (*gates[index]);
                    ours[index] = worker.get();
                    stopOrDetachThread (std::move (worker), true);
                }
            });
    go.store (true);
    for (auto& t : threads)
        t.join();

    auto& keeper = DetachedWorkKeeper::getInstance();
    const auto countOurs = [&]
    {
        const auto kept = keeper.getKeptThreads();
        return std::count_if (kept.begin(), kept.end(),
                              [&] (const juce::Thread* t)
                              { return std::find (ours.begin(), ours.end(), t) != ours.end(); });
    };
    EXPECT_EQ (countOurs(), owners * workersPerOwner);

    for (auto& gate : gates)
        gate->release();
    for (auto& gate : gates)
        EXPECT_TRUE (gate->waitUntilFinished());

    // Once they have all ended, the next adoption clears them out.
    for (const auto* t : ours)
        while (t->isThreadRunning())
            juce::Thread::sleep (1);
    Gate last;
    keeper.adoptThread (startStubborn (last));
    EXPECT_EQ (countOurs(), 0);
    last.release();
    EXPECT_TRUE (last.waitUntilFinished());
}
