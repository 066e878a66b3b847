// A tiny shared library that can really be unloaded (no framework, no
// unique symbols), for testing that a module stays mapped once pinned while
// a thread still runs its code.
#include <atomic>
#include <chrono>
#include <thread>

extern "C" __attribute__ ((visibility ("default"))) void lanternmothProbeStartWorker (std::atomic<int>* finished,
                                                                                      int milliseconds)
{
    std::thread (
        [finished, milliseconds]
        {
            // This loop is the module's own code, running after the host let go.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
            while (std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            finished->store (1);
        })
        .detach();
}
