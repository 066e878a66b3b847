#pragma once

// A Linux host's run loop: the plug-in's framework hands it the file
// descriptors its events arrive on (and any timers), which the host watches
// in its own loop. A host may give every view the same loop.

#include "tests/endtoend/Vst3Interfaces.h"

#include <atomic>
#include <functional>
#include <vector>

namespace Lanternmoth::Testing
{
class HostRunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // One turn of the loop: readable descriptors and a due timer call their
    // handlers (which may register and unregister as they run).
    void runOnce();

    // The loop until the condition holds; false when it never did.
    bool runUntil (const std::function<bool()>& done, int timeoutMs);

    // Whether no descriptor the plug-in gave the loop has anything to read:
    // whatever the plug-in posted to its message queue before the call has
    // then been delivered (its queue wakes the loop through one of them).
    bool isIdle() const;

    // What the plug-in has left registered with the loop.
    size_t countHandlers() const noexcept { return handlers.size(); }
    size_t countTimers() const noexcept { return timers.size(); }

private:
    struct Watched
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        juce::uint32 interval, last;
    };

    bool isWatched (const Watched& w) const;

    std::vector<Watched> handlers;
    std::vector<Timer> timers;
    std::atomic<Steinberg::uint32> references { 1 };
};
} // namespace Lanternmoth::Testing
