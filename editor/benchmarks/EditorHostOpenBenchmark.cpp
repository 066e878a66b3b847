// Opening the editor as a host's user waits for it: each round runs
// LanternmothOpenTime in a fresh process, which loads the built bundle
// through the framework's VST3 hosting and times createEditor until the
// first picture reaches the host's window (600 x 800). The other editor
// benchmarks run in this process, where the framework is already warm.

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

namespace
{
void editorFirstPictureInAFreshHost (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { LANTERNMOTH_OPEN_TIME_TOOL, "--bundle", LANTERNMOTH_BUILT_BUNDLE,
                                              "--width", "600" }))
        {
            state.SkipWithError ("the open-time tool did not start");
            return;
        }
        const auto out = tool.readAllProcessOutput();
        if (tool.getExitCode() != 0)
        {
            state.SkipWithError (("the open-time tool failed: " + out.trim()).toRawUTF8());
            return;
        }
        state.SetIterationTime (out.fromFirstOccurrenceOf ("first picture ", false, false).getDoubleValue() / 1000.0);
    }
}
} // namespace

BENCHMARK (editorFirstPictureInAFreshHost)->UseManualTime()->Iterations (9)->Unit (benchmark::kMillisecond);
