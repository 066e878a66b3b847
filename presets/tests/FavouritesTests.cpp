#include "engine/ParameterIDs.h"
#include "presets/tests/PresetTestSupport.h"

#include <sys/stat.h>

namespace
{
using Lanternmoth::PresetManager;
using namespace Lanternmoth::Testing;

struct ListListener : PresetManager::Listener
{
    void presetListChanged() override { ++changes; }
    int changes = 0;
};

juce::String rawText (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data.toString();
}

using Favourites = PresetLibraryTest;

TEST_F (Favourites, TheFileIsReadTrimmedWithoutBlankLinesOrRepeats)
{
    writeFile (root().getChildFile ("favorites.txt"), "\r\n  Warm  \r\n\r\n   \nGlue Bus\rWarm\n\ttabbed\t\n");
    auto& m = makeProcessor();

    EXPECT_TRUE (m.isFavourite ("Warm"));
    EXPECT_TRUE (m.isFavourite ("Glue Bus"));
    EXPECT_TRUE (m.isFavourite ("tabbed"));
    EXPECT_FALSE (m.isFavourite ("  Warm  "));
    EXPECT_FALSE (m.isFavourite ("warm")) << "membership is exact";
    EXPECT_FALSE (m.isFavourite (""));

    m.toggleFavourite ("Glue Bus");
    EXPECT_EQ (rawText (root().getChildFile ("favorites.txt")), "Warm\r\ntabbed") << "each name once";
}

TEST_F (Favourites, TogglingWritesTheSetInCodePointOrderWithWindowsLineBreaks)
{
    auto& m = makeProcessor();
    ListListener listener;
    m.addListener (&listener);
    const auto file = root().getChildFile ("favorites.txt");

    m.toggleFavourite ("");
    EXPECT_FALSE (file.exists()) << "an empty name writes nothing";
    EXPECT_EQ (listener.changes, 0);

    m.toggleFavourite ("warm");
    m.toggleFavourite ("Warm");
    m.toggleFavourite ("Alpha");
    EXPECT_EQ (listener.changes, 3);
    EXPECT_EQ (rawText (file), "Alpha\r\nWarm\r\nwarm");

    m.toggleFavourite ("Line\nBreak");
    EXPECT_FALSE (m.isFavourite ("Line\nBreak")) << "it could not stay one line of the file";

    for (auto* name : { "warm", "Warm", "Alpha" })
        m.toggleFavourite (name);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0) << "the last one off leaves an empty file";

    m.toggleFavourite ("Kept");
    m.loadFavourites();
    EXPECT_TRUE (m.isFavourite ("Kept"));
    m.removeListener (&listener);
}

TEST_F (Favourites, StartupMarkIsStoredTrimmedAndNeverLoaded)
{
    writePreset ("Warm.preset", presetText (-12.0f));
    writeFile (root().getChildFile ("startup.txt"), "Warm\r\n");
    auto& m = makeProcessor();
    const auto file = root().getChildFile ("startup.txt");

    EXPECT_EQ (m.getStartupPreset(), "Warm");
    EXPECT_EQ (m.currentIndex.load(), -1) << "a new instance loads nothing";
    EXPECT_EQ (plain (Lanternmoth::ParameterIDs::inputGain), 0.0f);

    ASSERT_TRUE (m.setStartupPreset ("Glue Bus"));
    EXPECT_EQ (rawText (file), "Glue Bus");
    EXPECT_EQ (m.getStartupPreset(), "Glue Bus");

    // Another instance replaces the file: the change is seen.
    writeFile (file, "Other");
    EXPECT_EQ (m.getStartupPreset(), "Other");

    ASSERT_TRUE (m.setStartupPreset (""));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (m.getStartupPreset(), "");
    EXPECT_TRUE (m.setStartupPreset ("")) << "clearing a missing mark";
    EXPECT_FALSE (m.setStartupPreset ("Two\nLines"));
    EXPECT_FALSE (file.exists());

    file.createDirectory();
    EXPECT_EQ (m.getStartupPreset(), "") << "a folder of that name is no mark";
    EXPECT_FALSE (m.setStartupPreset (""));
    EXPECT_TRUE (file.isDirectory()) << "and is not removed";
}

TEST_F (Favourites, DeletingTheStartupPresetLeavesTheMarkForALaterPresetOfThatName)
{
    writePreset ("Warm.preset");
    auto& m = makeProcessor();
    ASSERT_TRUE (m.setStartupPreset ("Warm"));
    ASSERT_TRUE (m.deletePresetAt (indexOf ("Warm")));
    EXPECT_EQ (m.getStartupPreset(), "Warm");
    ASSERT_TRUE (m.savePreset ("Warm"));
    EXPECT_EQ (m.getStartupPreset(), "Warm");
}

TEST_F (Favourites, MarkFilesAreReadBoundedAndOnlyWhenRegularFiles)
{
    // Over a MiB of names: the first MiB is read, without its cut-off line.
    juce::MemoryOutputStream big;
    for (int i = 0; big.getDataSize() < 1100000; ++i)
        big << "Favourite number " << juce::String (i).paddedLeft ('0', 7) << "\r\n";
    root().createDirectory();
    root().getChildFile ("favorites.txt").replaceWithData (big.getData(), big.getDataSize());

    const auto fifo = root().getChildFile ("startup.txt");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    auto& m = makeProcessor();
    EXPECT_TRUE (m.isFavourite ("Favourite number 0000000"));
    EXPECT_TRUE (m.isFavourite ("Favourite number 0040000"));
    EXPECT_FALSE (m.isFavourite ("Favourite number 0042000"));
    int kept = 0;
    for (int i = 0; i < 50000; ++i)
        if (m.isFavourite ("Favourite number " + juce::String (i).paddedLeft ('0', 7)))
            ++kept;
    EXPECT_EQ (kept, 1024 * 1024 / 26) << "every whole line within the first MiB";

    EXPECT_EQ (m.getStartupPreset(), "") << "a FIFO is not read (and does not block)";

    fifo.deleteFile();
    const auto favourites = root().getChildFile ("favorites.txt");
    favourites.deleteFile();
    ASSERT_EQ (::mkfifo (favourites.getFullPathName().toRawUTF8(), 0644), 0);
    m.loadFavourites();
    EXPECT_FALSE (m.isFavourite ("Favourite number 0000000"));
}
} // namespace
