#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;

int indexOf (const Lanternmoth::PresetManager& m, const juce::String& name)
{
    for (size_t i = 0; i < m.presets.size(); ++i)
        if (m.presets[i].name == name)
            return (int) i;
    return -1;
}

// The audio thread automates a parameter while the message thread loads
// presets: the load's own changes never count, a later move marks the preset
// dirty once, and the flags never disagree.
TEST (PresetManagerConcurrency, ParameterMovedDuringPresetLoadsLeavesConsistentFlags)
{
    Lanternmoth::Testing::TempHome home;
    LanternmothAudioProcessor processor;
    auto& m = processor.presetManager;
    auto& moved = *processor.parameters.getParameter (ID::compAmount);
    const int glue = indexOf (m, "Glue Bus");
    ASSERT_GE (glue, 0);
    ASSERT_TRUE (m.loadPresetAt (glue));

    std::atomic<bool> stop { false };
    std::atomic<int> moves { 0 };
    std::thread audio (
        [&]
        {
            float v = 0.0f;
            while (! stop.load())
            {
                moved.setValueNotifyingHost (v);
                v = v > 0.9f ? 0.0f : v + 0.01f;
                moves.fetch_add (1);
            }
        });

    for (int i = 0; i < 200 || moves.load() < 1000; ++i)
    {
        ASSERT_TRUE (m.loadPresetAt (glue));
        // A dirty preset has always raised the notice (only the editor's
        // timer takes it, and it does not run here).
        if (m.dirty.load())
        {
            EXPECT_TRUE (m.changedPending.load());
        }
    }

    stop = true;
    audio.join();
    EXPECT_EQ (m.currentIndex.load(), glue);
    if (m.dirty.load())
    {
        EXPECT_TRUE (m.changedPending.load());
    }

    // Quiet again: a load leaves the preset clean, the next move from the
    // audio thread dirties it and raises the notice once.
    m.changedPending = false;
    ASSERT_TRUE (m.loadPresetAt (glue));
    EXPECT_FALSE (m.dirty.load());
    EXPECT_FALSE (m.changedPending.load());

    std::thread ([&] { moved.setValueNotifyingHost (0.5f); }).join();
    EXPECT_TRUE (m.dirty.load());
    EXPECT_TRUE (m.changedPending.load());

    m.changedPending = false;
    std::thread ([&] { moved.setValueNotifyingHost (0.25f); }).join();
    EXPECT_TRUE (m.dirty.load());
    EXPECT_FALSE (m.changedPending.load());
}

// The host's state thread saves and restores while the message thread
// rebuilds the list: both sides meet only under the manager's lock.
TEST (PresetManagerConcurrency, StateCallsWhileTheListIsRebuilt)
{
    Lanternmoth::Testing::TempHome home;
    LanternmothAudioProcessor processor;
    auto& m = processor.presetManager;
    m.getRootFolder().getChildFile ("Mine.preset").replaceWithText ("<Lanternmoth/>");
    ASSERT_TRUE (m.loadPresetAt (indexOf (m, "Tape Master")));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::thread host (
        [&]
        {
            while (! stop.load())
            {
                juce::MemoryBlock block;
                processor.getStateInformation (block);
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        m.rescanUserPresets();
        m.rebuildPresetList();
    }

    stop = true;
    host.join();
    EXPECT_EQ (m.getCurrentPresetName(), "Tape Master");
    EXPECT_FALSE (m.dirty.load());
}
} // namespace
