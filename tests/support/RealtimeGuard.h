#pragma once

namespace Lanternmoth::Testing
{
// Counts heap allocations and blocking lock calls made by the current thread
// while an instance is alive. Sanitizer builds own malloc themselves: there
// the check is unavailable and counts stay zero.
class ScopedRealtimeCheck
{
public:
    ScopedRealtimeCheck();
    ~ScopedRealtimeCheck();

    long allocations() const noexcept;
    long locks() const noexcept;

    static bool isAvailable() noexcept;

    ScopedRealtimeCheck (const ScopedRealtimeCheck&) = delete;
    ScopedRealtimeCheck& operator= (const ScopedRealtimeCheck&) = delete;
};
} // namespace Lanternmoth::Testing
