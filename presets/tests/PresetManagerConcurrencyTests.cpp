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
    for (size_t i = 0; i < m.getPresetList().size(); ++i)
        if (m.getPresetList()[i].name == name)
            return (int) i;
    return -1;
}

// The audio thread automates a parameter while the message thread loads
// presets: the load's own changes never count, a move after the load marks
// the preset dirty and raises the notice, and the flags never disagree.
TEST (PresetManagerConcurrency, ParameterMovedDuringPresetLoadsLeavesConsistentFlags)
{
    Lanternmoth::Testing::TempHome home;
    LanternmothAudioProcessor processor;
    auto& m = processor.presetManager;
    auto& moved = *processor.parameters.getParameter (ID::compAmount);
    const int glue = indexOf (m, "Glue Bus");
    ASSERT_GE (glue, 0);
    ASSERT_TRUE (m.loadPresetAt (glue));

    // Moves are counted as they start and as they end; the audio thread
    // stops between two moves when asked, so the flags can be read at rest.
    std::atomic<bool> stop { false }, pauseAsked { false }, paused { false };
    std::atomic<int> started { 0 }, finished { 0 };
    std::thread audio (
        [&]
        {
            float v = 0.0f;
            while (! stop.load())
            {
                if (pauseAsked.load())
                {
                    paused.store (true);
                    while (pauseAsked.load() && ! stop.load())
                        std::this_thread::yield();
                    paused.store (false);
                    continue;
                }
                started.fetch_add (1);
                moved.setValueNotifyingHost (v);
                finished.fetch_add (1);
                v = v > 0.9f ? 0.0f : v + 0.01f;
            }
        });

    int checkedDirty = 0, checkedAfterAMove = 0;
    for (int i = 0; i < 400 || checkedAfterAMove < 50; ++i)
    {
        ASSERT_LT (i, 100000) << "the audio thread never moved after a load";
        m.takeChangedPending(); // as the editor's timer takes it
        ASSERT_TRUE (m.loadPresetAt (glue));
        const int movesBeforeTheLoadEnded = started.load();
        std::this_thread::yield();

        pauseAsked = true;
        while (! paused.load())
            std::this_thread::yield();

        // At rest: a dirty preset has raised the notice, and a move that
        // began after the load returned has made the preset dirty.
        if (m.isDirty())
        {
            ++checkedDirty;
            EXPECT_TRUE (m.takeChangedPending()) << i;
        }
        if (finished.load() > movesBeforeTheLoadEnded)
        {
            ++checkedAfterAMove;
            EXPECT_TRUE (m.isDirty()) << i;
        }
        EXPECT_EQ (m.getCurrentIndex(), glue);
        pauseAsked = false;
    }

    stop = true;
    audio.join();
    EXPECT_GT (checkedDirty, 0);

    // Quiet again: a load leaves the preset clean, the next move from the
    // audio thread dirties it and raises the notice once.
    m.takeChangedPending();
    ASSERT_TRUE (m.loadPresetAt (glue));
    EXPECT_FALSE (m.isDirty());
    EXPECT_FALSE (m.takeChangedPending());

    std::thread ([&] { moved.setValueNotifyingHost (0.5f); }).join();
    EXPECT_TRUE (m.isDirty());
    EXPECT_TRUE (m.takeChangedPending());

    std::thread ([&] { moved.setValueNotifyingHost (0.25f); }).join();
    EXPECT_TRUE (m.isDirty());
    EXPECT_FALSE (m.takeChangedPending());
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
    EXPECT_FALSE (m.isDirty());
}
} // namespace
