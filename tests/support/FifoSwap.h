#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

namespace Lanternmoth::Testing
{
// Swaps a FIFO and a regular file in and out at one path, over and over, on
// a thread of its own, for the life of the object: a reader that looks at
// the name and then opens it again is, sooner or later, handed the FIFO,
// and its open then waits for a writer that never comes.
class ScopedFifoSwap
{
public:
    ScopedFifoSwap (const juce::File& target, const juce::String& regularContents);
    ~ScopedFifoSwap();

    // Calls read the given number of times on a thread of its own while the
    // swapping goes on. False when one call stayed blocked for two seconds
    // (it is then let go, by opening the FIFO as a writer, so the test ends).
    bool runWithoutBlocking (const std::function<void()>& read, int calls);

    ScopedFifoSwap (const ScopedFifoSwap&) = delete;
    ScopedFifoSwap& operator= (const ScopedFifoSwap&) = delete;

private:
    void releaseBlockedReaders() const;

    juce::File target, regular, fifo, staged;
    std::atomic<bool> stop { false };
    std::thread swapper;
};
} // namespace Lanternmoth::Testing
