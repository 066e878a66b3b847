/*
 * Exercises the two shared mark files in the preset root, "favorites.txt" and "startup.txt". The
 * tests cover how favourites are read (trimmed, blank lines and repeats dropped, at most the first
 * MiB) and written (code point order, "\r\n" between names, no final break). They check that two
 * instances on one folder re-read the file before each change, so neither loses the other's stars.
 * They also check that a file that cannot be read, or that is not a regular file, is never written
 * over. The startup mark is stored trimmed, its file is re-read when replaced, and it never loads
 * a preset by itself.
 */
#include "engine/ParameterIDs.h"
#include "platform/FileKind.h"
#include "presets/tests/PresetTestSupport.h"

#include <sys/stat.h>

namespace
{
using Lanternmoth::PresetManager;
using namespace Lanternmoth::Testing;

// Counts list notifications, so a test can check that a toggle notifies only when it really
// changed the file.
struct ListListener : PresetManager::Listener
{
    void presetListChanged() override { ++changes; }
    int changes = 0;
};

// Takes the bytes as stored, so the line breaks and the missing final break are compared exactly.
juce::String rawText (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data.toString();
}

using Favourites = PresetLibraryTest;

TEST_F (Favourites, TheFileIsReadTrimmedWithoutBlankLinesOrRepeats)
{
    // Mixes "\r\n", "\r" and "\n" breaks, blank and space-only lines, a tab-padded name and a
    // second "Warm". Each line is trimmed, and empty ones are dropped.
    writeFile (root().getChildFile ("favorites.txt"), "\r\n  Warm  \r\n\r\n   \nGlue Bus\rWarm\n\ttabbed\t\n");
    auto& m = makeProcessor();

    EXPECT_TRUE (m.isFavourite ("Warm"));
    EXPECT_TRUE (m.isFavourite ("Glue Bus"));
    EXPECT_TRUE (m.isFavourite ("tabbed"));
    // Names are stored trimmed and matched exactly, so neither the padded form nor a different
    // case matches.
    EXPECT_FALSE (m.isFavourite ("  Warm  "));
    EXPECT_FALSE (m.isFavourite ("warm")) << "membership is exact";
    EXPECT_FALSE (m.isFavourite (""));

    m.toggleFavourite ("Glue Bus");
    // Writing back shows "Warm" once, "tabbed" without its tabs, and no break after the last name.
    EXPECT_EQ (rawText (root().getChildFile ("favorites.txt")), "Warm\r\ntabbed") << "each name once";
}

TEST_F (Favourites, TogglingWritesTheSetInCodePointOrderWithWindowsLineBreaks)
{
    auto& m = makeProcessor();
    ListListener listener;
    m.addListener (&listener);
    const auto file = root().getChildFile ("favorites.txt");

    // An empty name is refused before any file is made or any listener is told.
    m.toggleFavourite ("");
    EXPECT_FALSE (file.exists()) << "an empty name writes nothing";
    EXPECT_EQ (listener.changes, 0);

    m.toggleFavourite ("warm");
    m.toggleFavourite ("Warm");
    m.toggleFavourite ("Alpha");
    EXPECT_EQ (listener.changes, 3);
    // Code point order puts uppercase before lowercase ('A' and 'W' before 'w'), so "Warm" and
    // "warm" are two separate entries.
    EXPECT_EQ (rawText (file), "Alpha\r\nWarm\r\nwarm");

    m.toggleFavourite ("Line\nBreak");
    // A name with a line break could not be one line of the file, so it is refused and never
    // starred.
    EXPECT_FALSE (m.isFavourite ("Line\nBreak")) << "it could not stay one line of the file";

    for (auto* name : { "warm", "Warm", "Alpha" })
        m.toggleFavourite (name);
    EXPECT_TRUE (file.existsAsFile());
    // Unstarring the last name leaves an empty file rather than deleting it.
    EXPECT_EQ (file.getSize(), 0) << "the last one off leaves an empty file";

    m.toggleFavourite ("Kept");
    // Reading the file again yields what the toggle wrote.
    m.loadFavourites();
    EXPECT_TRUE (m.isFavourite ("Kept"));
    m.removeListener (&listener);
}

TEST_F (Favourites, TwoInstancesOnOneFolderKeepEachOthersChanges)
{
    writeFile (root().getChildFile ("favorites.txt"), "Old");
    writePreset ("Warm.preset");
    auto& a = makeProcessor();
    LanternmothAudioProcessor secondInstance;
    auto& b = secondInstance.presetManager;
    ASSERT_EQ (b.getRootFolder(), a.getRootFolder());
    const auto file = root().getChildFile ("favorites.txt");

    // Each toggle re-reads the file first. So b sees "Old" and a's "Warm" before it adds "Glue
    // Bus", and all three stay.
    EXPECT_TRUE (a.toggleFavourite ("Warm"));
    EXPECT_TRUE (b.toggleFavourite ("Glue Bus"));
    EXPECT_EQ (rawText (file), "Glue Bus\r\nOld\r\nWarm") << "neither star is lost";
    EXPECT_TRUE (b.isFavourite ("Warm")) << "a change reads the other's first";

    // The direction is what the instance shows: a still shows "Glue Bus"
    // unstarred, so its click stars it (it stays starred).
    EXPECT_FALSE (a.isFavourite ("Glue Bus"));
    // The direction comes from a's own set, which still lacks "Glue Bus", so the toggle stars it.
    // The file already holds the name, so it stays the same.
    EXPECT_TRUE (a.toggleFavourite ("Glue Bus"));
    EXPECT_TRUE (a.isFavourite ("Glue Bus"));
    EXPECT_EQ (rawText (file), "Glue Bus\r\nOld\r\nWarm");

    EXPECT_TRUE (b.toggleFavourite ("Old"));
    // a re-reads before unstarring "Warm", so b's removal of "Old" survives. a's set then follows
    // the file and loses "Old" too.
    EXPECT_TRUE (a.toggleFavourite ("Warm"));
    EXPECT_EQ (rawText (file), "Glue Bus");
    EXPECT_FALSE (a.isFavourite ("Old"));

    // The startup mark: clearing or moving it acts only while it is still
    // on the name this instance saw.
    ASSERT_TRUE (a.setStartupPreset ("Warm"));
    EXPECT_EQ (b.getStartupPreset(), "Warm");
    ASSERT_TRUE (b.setStartupPreset ("Glue Bus"));
    // The mark now names "Glue Bus", so clearing "Warm" does nothing and reports false.
    EXPECT_FALSE (a.clearStartupPreset ("Warm"));
    EXPECT_EQ (rawText (root().getChildFile ("startup.txt")), "Glue Bus");
    // The rename moves the mark only while it still names "Warm". Here it names "Glue Bus", so it
    // stays.
    ASSERT_TRUE (a.renamePreset (indexOf ("Warm"), "Warmer"));
    EXPECT_EQ (b.getStartupPreset(), "Glue Bus") << "the rename found the mark elsewhere";
    // The file is gone after the clear, and b's cached copy notices this.
    EXPECT_TRUE (a.clearStartupPreset ("Glue Bus"));
    EXPECT_FALSE (root().getChildFile ("startup.txt").exists());
    EXPECT_EQ (b.getStartupPreset(), "");
}

TEST_F (Favourites, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const auto file = root().getChildFile ("favorites.txt");
    writeFile (file, "Warm\r\nGlue Bus");
    auto& m = makeProcessor();
    ListListener listener;
    m.addListener (&listener);
    {
        // Writable but not readable: a toggle would otherwise keep one name.
        ScopedUnprivilegedUser user (home.getHome());
        // Owner write only: under an unprivileged user, the file can be written but not read. If
        // the unreadable file were treated as empty, the toggle would write back just "Tape" and
        // lose the two names.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0200), 0);
        EXPECT_FALSE (m.toggleFavourite ("Tape"));
        // Permissions are restored inside the scope so the later read and cleanup can proceed.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    }
    EXPECT_EQ (rawText (file), "Warm\r\nGlue Bus");
    EXPECT_FALSE (m.isFavourite ("Tape"));

    file.deleteFile();
    // Opening a FIFO with no writer would block. The toggle must refuse without reading it or
    // replacing it with a regular file.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_FALSE (m.toggleFavourite ("Tape")) << "returns at once, and the FIFO stays";
    EXPECT_TRUE (file.exists() && ! Lanternmoth::Platform::isRegularFile (file));
    EXPECT_TRUE (m.isFavourite ("Warm")) << "what was shown stays";
    // Neither failed toggle notified the listeners.
    EXPECT_EQ (listener.changes, 0);
    m.removeListener (&listener);
}

TEST_F (Favourites, StartupMarkIsStoredTrimmedAndNeverLoaded)
{
    // "Warm" sets the input gain to -12 dB, and the mark file ends with a line break that must be
    // trimmed.
    writePreset ("Warm.preset", presetText (-12.0f));
    writeFile (root().getChildFile ("startup.txt"), "Warm\r\n");
    auto& m = makeProcessor();
    const auto file = root().getChildFile ("startup.txt");

    EXPECT_EQ (m.getStartupPreset(), "Warm");
    EXPECT_EQ (m.getCurrentIndex(), -1) << "a new instance loads nothing";
    // The gain is still 0, so the mark named "Warm" loaded nothing.
    EXPECT_EQ (plain (Lanternmoth::ParameterIDs::inputGain), 0.0f);

    ASSERT_TRUE (m.setStartupPreset ("Glue Bus"));
    // The mark is written without a trailing line break.
    EXPECT_EQ (rawText (file), "Glue Bus");
    EXPECT_EQ (m.getStartupPreset(), "Glue Bus");

    // Another instance replaces the file: the change is seen.
    writeFile (file, "Other");
    EXPECT_EQ (m.getStartupPreset(), "Other");

    ASSERT_TRUE (m.setStartupPreset (""));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (m.getStartupPreset(), "");
    // Clearing a mark that does not exist counts as success.
    EXPECT_TRUE (m.setStartupPreset ("")) << "clearing a missing mark";
    // A name with a line break cannot be a one-line mark, so it is refused and no file is created.
    EXPECT_FALSE (m.setStartupPreset ("Two\nLines"));
    EXPECT_FALSE (file.exists());

    file.createDirectory();
    EXPECT_EQ (m.getStartupPreset(), "") << "a folder of that name is no mark";
    // Clearing fails rather than deleting a folder that stands where the mark file would be.
    EXPECT_FALSE (m.setStartupPreset (""));
    EXPECT_TRUE (file.isDirectory()) << "and is not removed";
}

TEST_F (Favourites, DeletingTheStartupPresetLeavesTheMarkForALaterPresetOfThatName)
{
    writePreset ("Warm.preset");
    auto& m = makeProcessor();
    ASSERT_TRUE (m.setStartupPreset ("Warm"));
    // Deleting the preset leaves the mark alone, so a preset saved later under that name is marked
    // again.
    ASSERT_TRUE (m.deletePresetAt (indexOf ("Warm")));
    EXPECT_EQ (m.getStartupPreset(), "Warm");
    ASSERT_TRUE (m.savePreset ("Warm"));
    EXPECT_EQ (m.getStartupPreset(), "Warm");
}

TEST_F (Favourites, MarkFilesAreReadBoundedAndOnlyWhenRegularFiles)
{
    // Over a MiB of names: the first MiB is read, without its cut-off line.
    juce::MemoryOutputStream big;
    // Each line is 26 bytes ("Favourite number " is 17, plus 7 digits and "\r\n"). The loop stops
    // at 42,308 lines, about 1.1 MB. The first MiB holds 1048576 / 26 = 40329 whole lines,
    // numbered 0000000 to 0040328. Number 0040000 lies inside that range, and 0042000 lies beyond
    // it but is still in the file.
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
    // 50000 covers every line that was written, so the count includes nothing past the first MiB.
    for (int i = 0; i < 50000; ++i)
        if (m.isFavourite ("Favourite number " + juce::String (i).paddedLeft ('0', 7)))
            ++kept;
    EXPECT_EQ (kept, 1024 * 1024 / 26) << "every whole line within the first MiB";

    EXPECT_EQ (m.getStartupPreset(), "") << "a FIFO is not read (and does not block)";

    fifo.deleteFile();
    const auto favourites = root().getChildFile ("favorites.txt");
    favourites.deleteFile();
    // With a FIFO in its place, the file cannot be read, so loading yields an empty set and drops
    // the names loaded before.
    ASSERT_EQ (::mkfifo (favourites.getFullPathName().toRawUTF8(), 0644), 0);
    m.loadFavourites();
    EXPECT_FALSE (m.isFavourite ("Favourite number 0000000"));
}
} // namespace
