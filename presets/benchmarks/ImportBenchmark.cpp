// The import's work against archives made to waste it: how long refusing an
// archive whose 1024 entries share one 16 MiB run of slow deflate data takes,
// and how long a job that is inflating one such run takes to end once
// cancelled (the owner waits 150 ms before handing a job over).
#include "presets/PresetImport.h"
#include "tests/support/RawZip.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace Lanternmoth;
using namespace Lanternmoth::Testing;

const std::string presetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                               "<Lanternmoth>\r\n  <PARAM id=\"inputGain\" value=\"-6.0\"/>\r\n</Lanternmoth>\r\n";

// A folder of its own under the system's temporary folder, gone afterwards.
struct Scratch
{
    juce::TemporaryFile folder;
    juce::File get() const { return folder.getFile(); }
    Scratch() { folder.getFile().createDirectory(); }
    ~Scratch() { folder.getFile().deleteRecursively(); }
};

void refuseEntriesSharingOneData (benchmark::State& state)
{
    Scratch scratch;
    const auto archive = writeZip (scratch.get().getChildFile ("crafted.zip"), entriesSharingOneSlowData (presetText));
    const std::atomic<bool> cancel { false };

    for (auto _ : state)
    {
        const auto result = importPresetSource (archive, scratch.get().getChildFile ("staging"), cancel);
        if (result.ok)
            state.SkipWithError ("the archive was imported");
    }
}

void cancelWhileInflating (benchmark::State& state)
{
    Scratch scratch;
    const auto archive = writeZip (scratch.get().getChildFile ("slow.zip"),
                                   { slowPresetEntry ("slow.preset", presetText, (size_t) 16 * 1024 * 1024 - 4096) });

    for (auto _ : state)
    {
        std::atomic<bool> cancel { false };
        std::thread job ([&] { importPresetSource (archive, scratch.get().getChildFile ("staging"), cancel); });

        // Well inside the one entry's inflating by then.
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        const auto start = std::chrono::steady_clock::now();
        cancel.store (true);
        job.join();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}
} // namespace

BENCHMARK (refuseEntriesSharingOneData)->Unit (benchmark::kMillisecond);
BENCHMARK (cancelWhileInflating)->UseManualTime()->Iterations (20)->Unit (benchmark::kMillisecond);
