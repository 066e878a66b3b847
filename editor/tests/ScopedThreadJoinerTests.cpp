// Helper threads that are joined however their scope ends, and whose work
// may fail without ending the process.
#include "editor/ScopedThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

using Lanternmoth::Art::ScopedThreadJoiner;

// An exception thrown while helpers run (an allocation failure on the
// starting thread) reaches its handler only after every helper has ended:
// none is left joinable, which would end the process.
TEST (ScopedThreadJoiner, AnExceptionLeavingTheScopeWaitsForEveryHelper)
{
    std::atomic<bool> go { false };
    std::atomic<int> finished { 0 };
    const auto work = [&]
    {
        while (! go.load())
            std::this_thread::yield();
        finished.fetch_add (1);
    };

    int started = 0;
    try
    {
        ScopedThreadJoiner helpers;
        for (int i = 0; i < 3; ++i)
            started += helpers.start (work) ? 1 : 0;
        go = true;
        throw std::bad_alloc();
    }
    catch (const std::bad_alloc&)
    {
        EXPECT_EQ (finished.load(), started);
    }
    EXPECT_EQ (started, 3);
}

// Work that throws on a helper is caught there and noted; the helpers with
// work that does not throw finish it.
TEST (ScopedThreadJoiner, WorkThatThrowsOnAHelperIsCaughtAndNoted)
{
    std::atomic<int> done { 0 };
    const auto failing = [] { throw std::bad_alloc(); };
    const auto counting = [&] { done.fetch_add (1); };

    ScopedThreadJoiner quiet;
    ASSERT_TRUE (quiet.start (counting));
    quiet.joinAll();
    EXPECT_FALSE (quiet.anyWorkThrew());

    ScopedThreadJoiner helpers;
    ASSERT_TRUE (helpers.start (failing));
    ASSERT_TRUE (helpers.start (counting));
    ASSERT_TRUE (helpers.start (failing));
    helpers.joinAll();
    EXPECT_TRUE (helpers.anyWorkThrew());
    EXPECT_EQ (done.load(), 2);
    EXPECT_EQ (helpers.getNumStarted(), 3);
}
