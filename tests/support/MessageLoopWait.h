#pragma once

// Waiting on the message thread for what a timer, another thread or the
// window system brings about: the message loop runs until the condition
// holds. The deadline is only for a fault; a loaded machine (a sanitizer
// build, many tests at once) may run a timer many periods late.
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Lanternmoth::Testing
{
constexpr int generousWaitMs = 20000;

// True once the condition holds; false when the deadline passed first.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// True once every message posted before the call has been delivered (the
// queue is first in, first out): a click the framework posts, for one.
inline bool deliverPostedMessages (int timeoutMs = generousWaitMs)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpUntil ([delivered] { return delivered->load(); }, timeoutMs);
}

// Runs the message loop for a fixed time, for what no condition can show:
// that something does not happen (a timer that must stay quiet, nothing more
// arriving); the window system's late answers about a window (its mapping,
// an embedding's resize notices), which may or may not come before it is
// used or goes; what a loaded plug-in sends through its own copy of the
// framework, whose queue this program cannot see the end of. Anything that
// can be waited for is waited for above.
inline void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace Lanternmoth::Testing
