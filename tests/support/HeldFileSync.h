#pragma once

#include <functional>

namespace Lanternmoth::Testing
{
// A slow or busy disk, for the next file sync of this process: while an
// object lives, the next fsync (a file stream's flush makes one) runs the
// given function first, on the syncing thread, and syncs only once it
// returns. Later syncs are not held.
class HeldFileSync
{
public:
    explicit HeldFileSync (std::function<void()> whileHeld);
    ~HeldFileSync();

    // True once the sync was held.
    bool wasHeld() const noexcept;

    HeldFileSync (const HeldFileSync&) = delete;
    HeldFileSync& operator= (const HeldFileSync&) = delete;
};
} // namespace Lanternmoth::Testing
