// The X error trap on a connection that two threads use, in a process whose
// error handler stands for a GTK2 host's: the trap takes the errors of the
// requests made inside it and nothing else. An error of a request made
// before it, or of another thread's request, reaches the process's handler
// as if no trap were there (the host may be waiting for it).

#include "tests/support/HostXErrorHandler.h"
#include "tests/support/QuietX11.h"
#include "tests/support/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Last: Xlib's names clash with the test framework's.
#include "platform/ScopedXErrorTrap.h"

namespace
{
using Lanternmoth::Platform::ScopedXErrorTrap;
using Lanternmoth::Testing::HostXErrorHandler;

struct Connection
{
    Connection() : display (static_cast<::Display*> (Lanternmoth::Testing::openDisplayConnection())) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The ID of a window that existed and is gone: any request naming it
    // fails with BadWindow.
    ::Window goneWindow() const
    {
        const auto root = DefaultRootWindow (display);
        const auto window = XCreateSimpleWindow (display, root, 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (display, window);
        XSync (display, False);
        return window;
    }

    ::Display* display;
};

// Another thread's failing request on the connection; started() once it has
// been sent (a trap may hold it back until the trap ends).
struct OtherThreadsRequest
{
    OtherThreadsRequest (::Display* display, ::Window gone)
        : thread (
            [this, display, gone]
            {
                XMapWindow (display, gone);
                XFlush (display);
                sent = true;
            })
    {
    }
    ~OtherThreadsRequest() { thread.join(); }

    // True once sent, within a moment.
    bool waitUntilSent() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
        while (! sent && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return sent;
    }

    std::atomic<bool> sent { false };
    std::thread thread;
};

class ScopedXErrorTrapAcrossThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lanternmoth::Testing::requireDisplay();
        // Each thread's calls must be safe on a shared connection: before
        // the connection opens.
        ASSERT_NE (XInitThreads(), 0);
        ASSERT_NE (connection.display, nullptr);
    }

    Connection connection;
};
} // namespace

TEST_F (ScopedXErrorTrapAcrossThreads, AnotherThreadsErrorDuringTheTrapReachesTheProcesssHandler)
{
    auto* display = connection.display;
    const auto gone = connection.goneWindow();
    HostXErrorHandler handler;
    {
        std::unique_ptr<OtherThreadsRequest> other;
        {
            ScopedXErrorTrap trap (display);
            other = std::make_unique<OtherThreadsRequest> (display, gone);
            other->waitUntilSent();
            EXPECT_FALSE (trap.hasFailed()) << "the trap took the other thread's error as its own";

            // Its own request's error is still its own.
            XMapWindow (display, gone);
            EXPECT_TRUE (trap.hasFailed());
        }
        other.reset();
    }
    XSync (display, False);
    EXPECT_EQ (handler.getErrors().size(), 1u) << "errors the process's handler saw:\n" << handler.describeErrors();
}

TEST_F (ScopedXErrorTrapAcrossThreads, AnErrorOfARequestMadeJustBeforeTheTrapReachesTheProcesssHandler)
{
    auto* display = connection.display;
    const auto gone = connection.goneWindow();
    for (const bool otherThread : { false, true })
    {
        SCOPED_TRACE (otherThread ? "made by another thread" : "made by the trap's own thread");
        HostXErrorHandler handler;
        if (otherThread)
            OtherThreadsRequest (display, gone).waitUntilSent();
        else
            XMapWindow (display, gone); // not sent yet: the trap's first sync sends it

        {
            ScopedXErrorTrap trap (display);
            EXPECT_FALSE (trap.hasFailed()) << "the trap took an error of a request made before it";
        }
        XSync (display, False);
        EXPECT_EQ (handler.getErrors().size(), 1u) << "errors the process's handler saw:\n" << handler.describeErrors();
    }
}

TEST_F (ScopedXErrorTrapAcrossThreads, AnOuterTrapsErrorReadInsideANestedTrapIsTheOuterTraps)
{
    auto* display = connection.display;
    const auto gone = connection.goneWindow();
    HostXErrorHandler handler;
    {
        ScopedXErrorTrap outer (display);
        XMapWindow (display, gone); // not sent yet: the inner trap's sync reads its error
        {
            ScopedXErrorTrap inner (display);
            EXPECT_FALSE (inner.hasFailed()) << "the inner trap took the outer trap's error";
        }
        EXPECT_TRUE (outer.hasFailed()) << "the outer trap lost its request's error";

        // The inner trap's own errors stay its own.
        {
            ScopedXErrorTrap inner (display);
            XMapWindow (display, gone);
            EXPECT_TRUE (inner.hasFailed());
        }
    }
    XSync (display, False);
    EXPECT_TRUE (handler.getErrors().empty()) << "errors the process's handler saw:\n" << handler.describeErrors();
}
