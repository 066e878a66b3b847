/*
 * Makes a path alternate between a FIFO and a regular file for as long as a ScopedFifoSwap lives,
 * so a test can check that a reader never blocks on it. The constructor creates both files beside
 * the target. It then starts a thread that keeps renaming a fresh hard link of each one over the
 * target. The destructor stops and joins that thread before removing all four names.
 * runWithoutBlocking drives the reader on a thread of its own, and if the reader stalls it frees
 * it through releaseBlockedReaders.
 */
#include "tests/support/FifoSwap.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lanternmoth::Testing
{
namespace
{
const char* pathOf (const juce::File& f) { return f.getFullPathName().toRawUTF8(); }

// Puts a new name for the source down at the target in one step.
void swapIn (const juce::File& source, const juce::File& staged, const juce::File& target)
{
    (void) ::unlink (pathOf (staged));
    // The link goes to a spare name first, and rename then replaces the target in one step, so
    // readers never find the target half replaced.
    if (::link (pathOf (source), pathOf (staged)) == 0)
        (void) std::rename (pathOf (staged), pathOf (target));
}
} // namespace

ScopedFifoSwap::ScopedFifoSwap (const juce::File& targetFile, const juce::String& regularContents)
    : target (targetFile)
    , regular (targetFile.getSiblingFile (".swap-regular"))
    , fifo (targetFile.getSiblingFile (".swap-fifo"))
    , staged (targetFile.getSiblingFile (".swap-staged"))
{
    target.getParentDirectory().createDirectory();
    if (! regular.replaceWithText (regularContents, false, false, nullptr) || ::mkfifo (pathOf (fifo), 0600) != 0)
        throw std::runtime_error ("cannot prepare the swap");
    swapIn (regular, staged, target);

    swapper = std::thread (
        [this]
        {
            while (! stop.load())
            {
                swapIn (fifo, staged, target);
                swapIn (regular, staged, target);
            }
        });
}

ScopedFifoSwap::~ScopedFifoSwap()
{
    stop.store (true);
    // Joined before the unlinks, or the thread could link a name back in after it was removed.
    swapper.join();
    for (const auto& f : { target, regular, fifo, staged })
        (void) ::unlink (pathOf (f));
}

void ScopedFifoSwap::releaseBlockedReaders() const
{
    // Opening the FIFO for writing completes a reader's open; closing it
    // again gives that reader the end of the data.
    const int fd = ::open (pathOf (fifo), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close (fd);
}

bool ScopedFifoSwap::runWithoutBlocking (const std::function<void()>& read, int calls)
{
    std::atomic<int> done { 0 };
    std::atomic<bool> blocked { false };
    std::thread reader (
        [&]
        {
            for (int i = 0; i < calls && ! blocked.load(); ++i)
            {
                read();
                done.fetch_add (1);
            }
        });

    int lastSeen = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (done.load() < calls)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        if (const int now = done.load(); now != lastSeen)
        {
            lastSeen = now;
            lastProgress = std::chrono::steady_clock::now();
            if (blocked.load())
                break; // the blocked call was let go; no further calls are made
        }
        else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds (2))
        {
            blocked = true;
            // Sent again every 5 ms while no progress shows, because a write-only open with
            // O_NONBLOCK fails until some reader has the FIFO open.
            releaseBlockedReaders();
        }
    }
    reader.join();
    return ! blocked.load();
}
} // namespace Lanternmoth::Testing
