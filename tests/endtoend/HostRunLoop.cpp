/*
 * Keeps the plug-in's registered descriptors and timers in two vectors and serves them on the
 * thread that calls it. runOnce waits up to 5 ms for any descriptor to become readable, calls the
 * handlers of those that did, then fires at most one due timer. runUntil repeats runOnce until a
 * condition holds or the time runs out, and isIdle asks the same descriptors without waiting.
 */
#include "tests/endtoend/HostRunLoop.h"

#include <poll.h>

#include <algorithm>

namespace Lanternmoth::Testing
{
using namespace Steinberg;

tresult PLUGIN_API HostRunLoop::queryInterface (const TUID queried, void** obj)
{
    if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop_iid) || FUnknownPrivate::iidEqual (queried, FUnknown_iid))
    {
        addRef();
        *obj = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    // The same handler may be added with several descriptors; each pair is its own entry.
    handlers.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Drops every entry of this handler, whatever its descriptor.
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                    [handler] (const Watched& w) { return w.handler == handler; }),
                    handlers.end());
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // The last call is set to now, so the first onTimer comes one whole interval after
    // registering.
    timers.push_back ({ handler, (juce::uint32) milliseconds, juce::Time::getMillisecondCounter() });
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return kResultTrue;
}

void HostRunLoop::runOnce()
{
    // A copy, so handlers that register or unregister inside onFDIsSet cannot disturb this
    // iteration, and fds[i] stays matched to watched[i].
    const auto watched = handlers;
    std::vector<pollfd> fds;
    for (const auto& w : watched)
        fds.push_back ({ w.fd, POLLIN, 0 });
    ::poll (fds.data(), (nfds_t) fds.size(), 5);
    for (size_t i = 0; i < watched.size(); ++i)
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isWatched (watched[i]))
            watched[i].handler->onFDIsSet (watched[i].fd);

    const auto now = juce::Time::getMillisecondCounter();
    for (auto& t : timers)
        if (now - t.last >= t.interval)
        {
            t.last = now;
            t.handler->onTimer();
            break; // the handler may have changed the list
        }
}

bool HostRunLoop::runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (done())
            return true;
        runOnce();
    }
    // One last check, so a condition that became true during the final turn still counts.
    return done();
}

bool HostRunLoop::isIdle() const
{
    std::vector<pollfd> fds;
    for (const auto& w : handlers)
        fds.push_back ({ w.fd, POLLIN, 0 });
    return ::poll (fds.data(), (nfds_t) fds.size(), 0) == 0;
}

bool HostRunLoop::isWatched (const Watched& w) const
{
    return std::any_of (handlers.begin(), handlers.end(),
                        [&w] (const Watched& h) { return h.handler == w.handler && h.fd == w.fd; });
}
} // namespace Lanternmoth::Testing
