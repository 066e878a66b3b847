#include "tests/support/HeldFileSync.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace
{
std::mutex holdMutex; // guards hold
std::function<void()> hold;
std::atomic<bool> armed { false }, held { false };

void runHold()
{
    std::function<void()> whileHeld;
    {
        const std::lock_guard<std::mutex> guard (holdMutex);
        if (! armed.exchange (false))
            return;
        whileHeld.swap (hold);
    }
    held = true;
    if (whileHeld)
        whileHeld();
}
} // namespace

namespace Lanternmoth::Testing
{
HeldFileSync::HeldFileSync (std::function<void()> whileHeld)
{
    const std::lock_guard<std::mutex> guard (holdMutex);
    hold = std::move (whileHeld);
    held = false;
    armed = true;
}

HeldFileSync::~HeldFileSync()
{
    const std::lock_guard<std::mutex> guard (holdMutex);
    armed = false;
    hold = nullptr;
}

bool HeldFileSync::wasHeld() const noexcept { return held; }
} // namespace Lanternmoth::Testing

// Interposed: the executable's definition wins over the C library's for every
// caller in the process, the framework's file streams included.
extern "C" int fsync (int fd)
{
    if (armed.load())
        runHold();

    using Fn = int (*) (int);
    static const Fn next = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, "fsync"));
    return next (fd);
}
