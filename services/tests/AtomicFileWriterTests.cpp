/*
 * Checks AtomicFileWriter inside a throwaway home folder, both through the one-call writeText
 * helper and through a writer object whose stream is filled and then committed or dropped. Each
 * scenario checks the target's bytes and, through namesIn, that nothing but the expected entries
 * is left in the folder, so a stray temporary file fails the test. Failures are forced with scoped
 * helpers that cap file size or drop to an unprivileged user; those limits last only for the
 * enclosing block.
 */
#include "services/AtomicFileWriter.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "tests/support/UnprivilegedUser.h"

#include <gtest/gtest.h>

using Lanternmoth::AtomicFileWriter;
using Lanternmoth::Testing::ScopedFileSizeLimit;
using Lanternmoth::Testing::ScopedUnprivilegedUser;
using Lanternmoth::Testing::TempHome;

namespace
{
// Every entry, hidden ones included, sorted and joined.
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Lists only the folder itself, not subfolders. Sorting case-sensitively makes the joined
    // string independent of directory order, so tests can compare it with a fixed string.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names.joinIntoString (" ");
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // The load result is not checked; a failed read shows up when the block is compared with the
    // expected data.
    file.loadFileAsData (block);
    return block;
}

class AtomicFileWriterTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so home exists before folder and target are
    // derived from its path.
    TempHome home;
    juce::File folder = home.getHome().getChildFile ("files");
    juce::File target = folder.getChildFile ("favorites.txt");

    // SetUp creates the folder, so every test starts with an existing, empty parent and an absent
    // target.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
};
} // namespace

TEST_F (AtomicFileWriterTest, CreatesAndReplacesTheTargetLeavingNoTemporaryFile)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");

    ASSERT_TRUE (AtomicFileWriter::writeText (target, "second, longer than the first"));
    EXPECT_EQ (target.loadFileAsString(), "second, longer than the first");

    // Writing empty text must still leave a zero-byte file rather than removing the target.
    ASSERT_TRUE (AtomicFileWriter::writeText (target, ""));
    EXPECT_EQ (target.getSize(), 0);

    EXPECT_EQ (namesIn (folder), "favorites.txt");
}

TEST_F (AtomicFileWriterTest, ConvertsLineBreaksAsAsked)
{
    const juce::String text ("a\nb\r\nc\n");
    // A "\r\n" argument turns both lone "\n" and existing "\r\n" into "\r\n"; "\n" collapses them
    // the other way.
    ASSERT_TRUE (AtomicFileWriter::writeText (target, text, "\r\n"));
    EXPECT_EQ (target.loadFileAsString(), "a\r\nb\r\nc\r\n");
    ASSERT_TRUE (AtomicFileWriter::writeText (target, text, "\n"));
    EXPECT_EQ (target.loadFileAsString(), "a\nb\nc\n");
    ASSERT_TRUE (AtomicFileWriter::writeText (target,
                                              juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                                      "e\r\n"),
                                              nullptr));
    // Two ASCII letters, two two-byte sequences, 'e', CR and LF make 9 bytes, so a nullptr line
    // ending writes the text unchanged.
    EXPECT_EQ (target.getSize(), 9); // UTF-8, no byte-order mark, as given
}

TEST_F (AtomicFileWriterTest, StreamsLargeDataIntact)
{
    // The extra 17 bytes leave a tail that does not line up with any power-of-two buffer size. The
    // i >> 11 term shifts the pattern every 2048 bytes, so a block written at the wrong offset
    // would not match.
    juce::MemoryBlock data (3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) (i * 131 + (i >> 11));

    AtomicFileWriter writer (target);
    auto* out = writer.getStream();
    ASSERT_NE (out, nullptr);
    // Mixed small and large writes cross the internal buffer both ways.
    size_t offset = 0;
    for (size_t chunk = 1; offset < data.getSize(); chunk = chunk * 3 + 1)
    {
        // Chunk runs 1, 4, 13, 40, ..., so writes start at 2, 5, 14, 41 bytes. The modulo keeps
        // each write between 1 and 200000 bytes once chunk grows past that, so the loop always
        // advances.
        const auto n = juce::jmin (chunk % 200000 + 1, data.getSize() - offset);
        ASSERT_TRUE (out->write (static_cast<const char*> (data.getData()) + offset, n));
        offset += n;
    }
    ASSERT_TRUE (writer.commit());
    EXPECT_EQ (bytesOf (target), data);
}

TEST_F (AtomicFileWriterTest, AnAbandonedWriteLeavesTheTargetAndNoTemporaryFile)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "kept"));
    {
        AtomicFileWriter writer (target);
        ASSERT_NE (writer.getStream(), nullptr);
        // The writer is destroyed without commit, which must discard its temporary file.
        writer.getStream()->writeText ("never committed", false, false, nullptr);
    }
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_EQ (namesIn (folder), "favorites.txt");
}

TEST_F (AtomicFileWriterTest, FailuresReportFalseAndLeaveTheOldTargetUntouched)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old contents"));

    // Full disk: the kernel refuses to grow any file past 1 KiB.
    {
        // The text is 1,000,000 characters, far past the 1024-byte cap.
        const juce::String big = juce::String::repeatedString ("0123456789", 100000);
        ScopedFileSizeLimit limit (1024);
        EXPECT_FALSE (AtomicFileWriter::writeText (target, big));
    }
    EXPECT_EQ (target.loadFileAsString(), "old contents");

    // A small write fails too when even that does not fit.
    {
        ScopedFileSizeLimit limit (4);
        // "new contents" is 12 bytes, over the 4-byte cap.
        EXPECT_FALSE (AtomicFileWriter::writeText (target, "new contents"));
    }
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (namesIn (folder), "favorites.txt");

    // Folder missing: nothing is created anywhere.
    const auto missing = folder.getChildFile ("absent/favorites.txt");
    // The writer must not create missing parent folders.
    EXPECT_FALSE (AtomicFileWriter::writeText (missing, "x"));
    EXPECT_FALSE (missing.getParentDirectory().exists());

    // The target is a folder (empty or not): it stays a folder.
    const auto asFolder = folder.getChildFile ("startup.txt");
    ASSERT_TRUE (asFolder.createDirectory().wasOk());
    EXPECT_FALSE (AtomicFileWriter::writeText (asFolder, "x"));
    EXPECT_TRUE (asFolder.isDirectory());
    AtomicFileWriter writer (asFolder);
    // A folder target yields no stream, and commit then reports failure.
    EXPECT_EQ (writer.getStream(), nullptr);
    EXPECT_FALSE (writer.commit());

    // A default-constructed juce::File has no path.
    EXPECT_FALSE (AtomicFileWriter::writeText (juce::File(), "x"));
    // After every failure above, the listing still shows only the two expected names.
    EXPECT_EQ (namesIn (folder), "favorites.txt startup.txt");
}

TEST_F (AtomicFileWriterTest, UnwritableFolderLeavesTheOldTargetUntouched)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old contents"));
    {
        ScopedUnprivilegedUser user (home.getHome()); // root would write regardless
        ASSERT_TRUE (folder.setReadOnly (true));
        EXPECT_FALSE (AtomicFileWriter::writeText (target, "new contents"));
        // Write permission is restored inside the scope, before the user switch is undone.
        folder.setReadOnly (false);
    }
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (namesIn (folder), "favorites.txt");
}
