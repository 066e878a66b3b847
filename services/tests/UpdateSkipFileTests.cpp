/*
 * Checks the skip file, which holds one update version the user chose to skip. Its path is
 * resolveUserFile("update-skip.txt"), and writeSkippedUpdateVersion stores a trimmed version only
 * if it is well formed. readSkippedUpdateVersion returns the stored version, or an empty string
 * when the file is missing, malformed, over 64 bytes, or not a regular file. Further cases check
 * that a pipe swapped in for the file never blocks the reader and that a failed write keeps the
 * previous file.
 */
#include "services/UpdateSkipFile.h"
#include "services/UserFolders.h"
#include "tests/support/FifoSwap.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Lanternmoth;
using Lanternmoth::Testing::ScopedFifoSwap;
using Lanternmoth::Testing::ScopedFileSizeLimit;
using Lanternmoth::Testing::TempHome;

namespace
{
// Fixture holding a TempHome for each test's lifetime; the first test shows the skip file reads
// empty at the start.
class UpdateSkipFileTest : public ::testing::Test
{
protected:
    TempHome home;

    // Writes raw bytes straight to the skip file, bypassing writeSkippedUpdateVersion's checks, so
    // the reader can be fed content the writer would refuse; the parent folder is created first
    // because it may not exist yet.
    static void store (const char* bytes)
    {
        const auto file = getUpdateSkipFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes, std::strlen (bytes));
    }
};
} // namespace

TEST_F (UpdateSkipFileTest, LivesInTheUserFolder)
{
    EXPECT_EQ (getUpdateSkipFile(), resolveUserFile ("update-skip.txt"));
    EXPECT_EQ (readSkippedUpdateVersion(), "");
}

TEST_F (UpdateSkipFileTest, WrittenVersionsReadBackAsWritten)
{
    for (const auto* version : { "1.2.0", "v1.2.3", "V2", "1.2.3.4", "1.3.0-beta.2" })
    {
        ASSERT_TRUE (writeSkippedUpdateVersion (version)) << version;
        EXPECT_EQ (readSkippedUpdateVersion(), version);
        EXPECT_EQ (getUpdateSkipFile().loadFileAsString(), version); // one word, no line break
    }

    // Blanks around the version and the line ending are trimmed before writing.
    ASSERT_TRUE (writeSkippedUpdateVersion ("  1.4.0\r\n"));
    EXPECT_EQ (getUpdateSkipFile().loadFileAsString(), "1.4.0");
}

TEST_F (UpdateSkipFileTest, AVersionTheReaderWouldRefuseIsNeverWritten)
{
    ASSERT_TRUE (writeSkippedUpdateVersion ("1.2.0"));
    // Each refused write must leave the earlier 1.2.0 in place; the embedded line break and the
    // 33-character suffix show that the writer refuses the same texts the reader does.
    for (const auto* version :
         { "", "   ", "1.2.3.4.5", ".1", "1..2", "1.2b", "1.2.0\nSESSION OPEN", "1.2.3.4-abcdefghijklmnopqrstuvwxy" })
    {
        EXPECT_FALSE (writeSkippedUpdateVersion (version)) << version;
        EXPECT_EQ (readSkippedUpdateVersion(), "1.2.0");
    }
}

TEST_F (UpdateSkipFileTest, MalformedOrOversizedFilesReadAsNoSkippedVersion)
{
    const std::pair<const char*, const char*> cases[] = {
        { "v1.2.3", "v1.2.3" },
        { "  1.2.3 \r\n", "1.2.3" },
        { "1.3.0-rc.1", "1.3.0-rc.1" },
        { "1.2.3.4.5", "" },
        { ".1", "" },
        { "1.2b", "" },
        { "1..2", "" },
        { "", "" },
        { "\xff\xfe", "" },
        { "1.2\n3", "" },
    };
    for (const auto& [stored, read] : cases)
    {
        store (stored);
        EXPECT_EQ (readSkippedUpdateVersion(), read) << stored;
    }

    // 64 bytes with blanks around a version read; 65 never do.
    store (("1.2.3" + std::string (59, ' ')).c_str());
    EXPECT_EQ (readSkippedUpdateVersion(), "1.2.3");
    store (("1.2.3" + std::string (60, ' ')).c_str());
    EXPECT_EQ (readSkippedUpdateVersion(), "");
}

TEST_F (UpdateSkipFileTest, AFolderOrPipeInThePlaceOfTheFileReadsAsEmpty)
{
    const auto file = getUpdateSkipFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Opening a named pipe for reading normally waits until a writer appears, so this shows the
    // reader does not wait on one.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (readSkippedUpdateVersion(), ""); // never blocks on the pipe
    file.deleteFile();

    // A folder in the file's place reads as empty and cannot be replaced by a write.
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (readSkippedUpdateVersion(), "");
    EXPECT_FALSE (writeSkippedUpdateVersion ("1.2.0"));
}

TEST_F (UpdateSkipFileTest, AFifoSwappedInForTheFileNeverBlocksTheReader)
{
    std::atomic<bool> wrongAnswer { false };
    ScopedFifoSwap swap (getUpdateSkipFile(), "1.2.0");
    EXPECT_TRUE (swap.runWithoutBlocking (
        [&]
        {
            const auto version = readSkippedUpdateVersion();
            // The reader may see the stored version or nothing; any other text counts as a wrong
            // answer.
            if (version != "1.2.0" && version.isNotEmpty())
                wrongAnswer = true;
        },
        3000));
    EXPECT_FALSE (wrongAnswer.load());
}

TEST_F (UpdateSkipFileTest, AFailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE (writeSkippedUpdateVersion ("1.2.0"));
    {
        // A size limit of 2 makes the write of a five-character version fail; the limit is lifted
        // when this scope ends.
        ScopedFileSizeLimit limit (2);
        EXPECT_FALSE (writeSkippedUpdateVersion ("1.3.0"));
    }
    EXPECT_EQ (readSkippedUpdateVersion(), "1.2.0");
    // Exactly one file remains in the folder, so a failed write leaves no partial or extra file
    // behind.
    EXPECT_EQ (getUpdateSkipFile()
                   .getParentDirectory()
                   .findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no)
                   .size(),
               1);
}
