// Touching a module that is off switches it on, and touching any watched
// control takes the plug-in out of bypass, whoever made the change, except a
// preset load, a state restore, and the editor's own switching.

#include "editor/tests/EditorHarness.h"
#include "engine/ParameterIDs.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace
{
using Lanternmoth::Testing::EditorHarness;
using Lanternmoth::Testing::GestureCounter;
namespace ID = Lanternmoth::ParameterIDs;

struct AutoEnableCase
{
    const char* touched;
    float value;
    const char* enable; // the module switch expected on afterwards (null: none)
    bool startBypassed;
    bool expectBypassAfter;
};

void setFromAnotherThread (EditorHarness& harness, const char* id, float plain)
{
    std::thread host ([&] { harness.setPlain (id, plain); });
    host.join();
}

TEST (EditorAutoEnable, AChangeFromTheHostSwitchesItsModuleOnAtTheNextTickInOneGesture)
{
    const AutoEnableCase cases[] {
        { ID::tapeWow, 40.0f, ID::tapeEnabled, false, false },
        { ID::distDrive, 30.0f, ID::distEnabled, false, false },
        { ID::distMode, 2.0f, ID::distEnabled, false, false },
        { ID::compBoomSolo, 1.0f, ID::boomEnabled, false, false },
        { ID::resBitDepth, 8.0f, ID::resEnabled, false, false },
        { ID::compRelease, 300.0f, ID::compEnabled, false, false },
        { ID::inputGain, -6.0f, nullptr, true, false },
        { ID::eqHpfFreq, 200.0f, nullptr, true, false },
        { ID::tapeFlux, 20.0f, ID::tapeEnabled, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.touched);
        EditorHarness harness (600, false);
        for (const auto* enable :
             { ID::tapeEnabled, ID::distEnabled, ID::boomEnabled, ID::resEnabled, ID::compEnabled })
            harness.setPlain (enable, 0.0f);
        harness.editor->runTimerStep();
        // Switching bypass on is not a change that ends the bypass.
        harness.setPlain (ID::bypass, c.startBypassed ? 1.0f : 0.0f);
        harness.editor->runTimerStep();
        ASSERT_EQ (harness.raw (ID::bypass), c.startBypassed ? 1.0f : 0.0f);

        std::unique_ptr<GestureCounter> counter;
        if (c.enable != nullptr)
            counter = std::make_unique<GestureCounter> (*harness.processor.parameters.getParameter (c.enable));
        GestureCounter bypassCounter (*harness.processor.parameters.getParameter (ID::bypass));

        setFromAnotherThread (harness, c.touched, c.value);
        if (c.enable != nullptr)
        {
            EXPECT_EQ (harness.raw (c.enable), 0.0f) << "nothing happens before the tick";
        }

        harness.editor->runTimerStep();
        for (const auto* enable :
             { ID::tapeEnabled, ID::distEnabled, ID::boomEnabled, ID::resEnabled, ID::compEnabled })
            EXPECT_EQ (harness.raw (enable), c.enable != nullptr && juce::String (enable) == c.enable ? 1.0f : 0.0f)
                << enable;
        EXPECT_EQ (harness.raw (ID::bypass) >= 0.5f, c.expectBypassAfter);

        if (counter != nullptr)
        {
            EXPECT_EQ (counter->begins, 1);
            EXPECT_EQ (counter->ends, 1);
            EXPECT_EQ (counter->changesOutsideGesture, 0);
        }
        EXPECT_EQ (bypassCounter.begins, c.startBypassed ? 1 : 0);

        // The switching echoes back but switches nothing more.
        harness.editor->runTimerStep();
        if (counter != nullptr)
        {
            EXPECT_EQ (counter->begins, 1);
        }
    }
}

TEST (EditorAutoEnable, UnwatchedControlsAndTheEditorsOwnSwitchingChangeNothingElse)
{
    EditorHarness harness (600, false);
    harness.setPlain (ID::tapeEnabled, 0.0f);
    harness.editor->runTimerStep();
    harness.setPlain (ID::bypass, 1.0f);
    harness.editor->runTimerStep();

    for (const auto* id : { ID::stereoWidth, ID::tapeMagnitude, ID::drumBussMagnitude, ID::oversampling })
    {
        auto* parameter = harness.processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.2f : 0.8f);
    }
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::bypass), 1.0f);
    EXPECT_EQ (harness.raw (ID::tapeEnabled), 0.0f);
}

TEST (EditorAutoEnable, ClickingInTheEditorCountsLikeAnyOtherChange)
{
    EditorHarness harness;
    harness.setPlain (ID::distEnabled, 0.0f);
    harness.setPlain (ID::resEnabled, 0.0f);
    harness.editor->runTimerStep();

    // A knob drag on a module that is off switches it on.
    const auto knob = harness.centreOf (ID::distCrunch);
    harness.drag (knob, knob.translated (0.0f, -20.0f));
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::distEnabled), 1.0f);

    // Bypassed: clicking the power button to bypass leaves everything else.
    harness.click (harness.centreOf ("globalPowerButton"));
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::bypass), 1.0f);
    EXPECT_EQ (harness.raw (ID::resEnabled), 0.0f);

    // Switching a module off with its title while bypassed ends the bypass
    // and leaves the module off.
    harness.click (harness.centreOf ("drive_title"));
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::distEnabled), 0.0f);
    EXPECT_EQ (harness.raw (ID::bypass), 0.0f);

    // A rate key switches the resampler on.
    harness.click (harness.centreOf ("bdBtn_8"));
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::resEnabled), 1.0f);
}

TEST (EditorAutoEnable, APresetLoadAndAStateRestoreSwitchNothingOn)
{
    EditorHarness harness (600, false);
    auto& manager = harness.processor.presetManager;
    auto set = [&] (const char* id, float value)
    {
        harness.setPlain (id, value);
        harness.editor->runTimerStep();
    };

    // Tape off with its controls moved, bypassed: saved as a preset and as
    // the host's state.
    set (ID::tapeWow, 55.0f);
    set (ID::tapeFlutter, 70.0f);
    set (ID::tapeEnabled, 0.0f);
    set (ID::bypass, 1.0f);
    ASSERT_EQ (harness.raw (ID::tapeEnabled), 0.0f);
    ASSERT_TRUE (manager.savePreset ("Tape Parked"));
    const int parked = manager.getCurrentIndex();
    juce::MemoryBlock state;
    harness.processor.getStateInformation (state);

    auto moveAway = [&]
    {
        set (ID::tapeWow, 0.0f);
        set (ID::tapeFlutter, 0.0f);
        set (ID::tapeEnabled, 0.0f);
        set (ID::bypass, 1.0f);
    };

    moveAway();
    ASSERT_TRUE (manager.loadPresetAt (parked));
    EXPECT_EQ (harness.raw (ID::tapeWow), 55.0f);
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::tapeEnabled), 0.0f);
    EXPECT_EQ (harness.raw (ID::bypass), 1.0f);

    moveAway();
    std::thread host ([&] { harness.processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_EQ (harness.raw (ID::tapeFlutter), 70.0f);
    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::tapeEnabled), 0.0f);
    EXPECT_EQ (harness.raw (ID::bypass), 1.0f);

    // A built-in preset load switches nothing on either.
    for (int i = 0; i < juce::jmin (12, manager.getNumPresets()); ++i)
    {
        ASSERT_TRUE (manager.loadPresetAt (i));
        const float tape = harness.raw (ID::tapeEnabled), drive = harness.raw (ID::distEnabled);
        harness.editor->runTimerStep();
        EXPECT_EQ (harness.raw (ID::tapeEnabled), tape) << i;
        EXPECT_EQ (harness.raw (ID::distEnabled), drive) << i;
    }
}

// Changes from many threads at once (the host's audio thread, control
// surfaces) while the message thread ticks: each touched module ends up on,
// nothing else changes, and no change is lost.
TEST (EditorAutoEnableConcurrency, ChangesFromManyThreadsWhileTheTimerRuns)
{
    EditorHarness harness (600, false);
    for (const auto* enable : { ID::tapeEnabled, ID::distEnabled, ID::boomEnabled, ID::resEnabled, ID::compEnabled })
        harness.setPlain (enable, 0.0f);
    harness.editor->runTimerStep();

    std::atomic<bool> go { false };
    std::atomic<int> finished { 0 };
    const char* touched[] { ID::tapeWow, ID::distDrive, ID::compBoomDecay };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back (
            [&, t]
            {
                while (! go.load())
                    std::this_thread::yield();
                auto* parameter = harness.processor.parameters.getParameter (touched[t]);
                for (int i = 0; i < 2000; ++i)
                    parameter->setValueNotifyingHost ((float) (i % 100) / 100.0f);
                ++finished;
            });

    go.store (true);
    while (finished.load() < 3)
        harness.editor->runTimerStep();
    for (auto& thread : threads)
        thread.join();
    harness.editor->runTimerStep();

    EXPECT_EQ (harness.raw (ID::tapeEnabled), 1.0f);
    EXPECT_EQ (harness.raw (ID::distEnabled), 1.0f);
    EXPECT_EQ (harness.raw (ID::boomEnabled), 1.0f);
    EXPECT_EQ (harness.raw (ID::resEnabled), 0.0f);
    EXPECT_EQ (harness.raw (ID::compEnabled), 0.0f);
}
} // namespace

namespace
{
// Runs once, from inside the editor's own switching: another thread touches
// a parameter while the tick is still writing.
struct TouchWhileSwitching : juce::AudioProcessorValueTreeState::Listener
{
    EditorHarness& harness;
    const char* touch;
    bool done = false;

    TouchWhileSwitching (EditorHarness& h, const char* id) : harness (h), touch (id) {}

    void parameterChanged (const juce::String&, float) override
    {
        if (std::exchange (done, true))
            return;
        setFromAnotherThread (harness, touch, 30.0f);
    }
};
} // namespace

// Only the tick's own writes are its echo: a change another thread makes
// meanwhile still switches its module on.
TEST (EditorAutoEnableConcurrency, AChangeFromAnotherThreadWhileTheTickSwitchesIsKept)
{
    EditorHarness harness (600, false);
    harness.setPlain (ID::tapeEnabled, 0.0f);
    harness.setPlain (ID::distEnabled, 0.0f);
    harness.editor->runTimerStep();

    TouchWhileSwitching listener (harness, ID::distDrive);
    harness.processor.parameters.addParameterListener (ID::tapeEnabled, &listener);
    harness.setPlain (ID::tapeWow, 40.0f);
    harness.editor->runTimerStep();
    ASSERT_TRUE (listener.done);
    harness.processor.parameters.removeParameterListener (ID::tapeEnabled, &listener);
    EXPECT_EQ (harness.raw (ID::tapeEnabled), 1.0f);

    harness.editor->runTimerStep();
    EXPECT_EQ (harness.raw (ID::distEnabled), 1.0f);
}
