#pragma once

// Helper threads that share a piece of work with the thread that starts
// them (decoding art side by side). The helpers are joined on every way out
// of the scope: an exception unwinding past a joinable std::thread would end
// the process, and with it the host. Work that throws on a helper is caught
// there and noted; what it left undone stays undone.

#include <atomic>
#include <thread>
#include <vector>

namespace Lanternmoth::Art
{
class ScopedThreadJoiner
{
public:
    ScopedThreadJoiner() = default;
    ~ScopedThreadJoiner();

    // Runs the work on a new helper thread; false when none could be had (no
    // thread or no memory), and the caller does the work itself. The work
    // is referenced, not copied: it must outlive the joiner.
    template <typename Work>
    bool start (Work& work) noexcept
    {
        try
        {
            // Either a running thread is added or none was started.
            helpers.emplace_back (
                [this, &work]
                {
                    try
                    {
                        work();
                    }
                    catch (...)
                    {
                        threw.store (true, std::memory_order_release);
                    }
                });
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    // Waits for every helper; the destructor does it too.
    void joinAll() noexcept;

    int getNumStarted() const noexcept { return (int) helpers.size(); }

    // Whether any helper's work ended by throwing (read after joinAll).
    bool anyWorkThrew() const noexcept { return threw.load (std::memory_order_acquire); }

private:
    std::vector<std::thread> helpers;
    std::atomic<bool> threw { false }; // helpers write, the owner reads once they are joined

    ScopedThreadJoiner (const ScopedThreadJoiner&) = delete;
    ScopedThreadJoiner& operator= (const ScopedThreadJoiner&) = delete;
};
} // namespace Lanternmoth::Art
