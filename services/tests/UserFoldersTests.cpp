/*
 * Checks how per-user files are located. There are three candidate folders in order: local data,
 * roaming config, and a dot-folder in the home. A duplicate is dropped when two of them resolve to
 * the same path, and there are none when HOME is empty. findNewestExistingFile picks the most
 * recently modified regular file among the candidates, keeping the earlier folder on a tie.
 * resolveUserFile uses that copy, or else the first folder that ensureWritableFolder can create
 * and write, falling back to the local folder when none can. Each test sets environment variables
 * directly under its own TempHome.
 */
#include "services/UserFolders.h"
#include "tests/support/TempHome.h"
#include "tests/support/UnprivilegedUser.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable failure messages.
inline void PrintTo (const File& file, std::ostream* out) { *out << '"' << file.getFullPathName() << '"'; }
} // namespace juce

#include <cstdlib>

using namespace Lanternmoth;
using Lanternmoth::Testing::ScopedUnprivilegedUser;
using Lanternmoth::Testing::TempHome;

namespace
{
class UserFoldersTest : public ::testing::Test
{
protected:
    TempHome home;
    // Expected local candidate, under the temp home's data folder.
    juce::File local = home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth");
    juce::File roaming = home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth");
    // Expected last candidate, a dot-folder directly in the home.
    juce::File profile = home.getHome().getChildFile (".lanternmoth");

    // Creates the folder and a file in it, writes the folder's path as content so copies differ,
    // and sets the file's modification time so the newest-copy rule can be driven exactly.
    static juce::File place (const juce::File& folder, const juce::String& name, juce::int64 modifiedMs)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.replaceWithText (folder.getFullPathName());
        file.setLastModificationTime (juce::Time (modifiedMs));
        return file;
    }
};

// A fixed base time in milliseconds; offsets of 1000 and 5000 from it decide which copy is newest.
const juce::int64 someTime = juce::Time (2024, 4, 1, 12, 0).toMilliseconds();
} // namespace

TEST_F (UserFoldersTest, CandidatesAreLocalRoamingThenProfile)
{
    EXPECT_EQ (getLocalAppDataFolder(), local);
    EXPECT_EQ (getRoamingAppDataFolder(), roaming);
    EXPECT_EQ (getProfileFallbackFolder(), profile);
    // The order matters: on equal modification times the earlier folder wins.
    EXPECT_EQ (getUserFolderCandidates(), juce::Array<juce::File> ({ local, roaming, profile }));
}

TEST_F (UserFoldersTest, RoamingRedirectedOntoLocalGivesTwoCandidates)
{
    const auto shared = home.getHome().getChildFile ("shared");
    ::setenv ("XDG_DATA_HOME", shared.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", shared.getFullPathName().toRawUTF8(), 1);
    // Pointing both variables at one folder makes the local and roaming candidates the same path,
    // so that duplicate is dropped, leaving the shared folder and then the profile.
    const auto candidates = getUserFolderCandidates();
    ASSERT_EQ (candidates.size(), 2);
    EXPECT_EQ (candidates[0], shared.getChildFile ("Lanternmoth Audio/Lanternmoth"));
    EXPECT_EQ (candidates[1], profile);
}

TEST_F (UserFoldersTest, TheNewestCopyWinsAndEqualTimesKeepTheEarlierFolder)
{
    const auto inLocal = place (local, "update-skip.txt", someTime);
    const auto inRoaming = place (roaming, "update-skip.txt", someTime + 1000);
    // The roaming copy is 1000 ms newer than the local one, so it wins.
    EXPECT_EQ (findNewestExistingFile ("update-skip.txt"), inRoaming);
    EXPECT_EQ (resolveUserFile ("update-skip.txt"), inRoaming);

    inRoaming.setLastModificationTime (juce::Time (someTime));
    // With equal times the earlier candidate, local, wins.
    EXPECT_EQ (resolveUserFile ("update-skip.txt"), inLocal);

    const auto inProfile = place (profile, "update-skip.txt", someTime + 5000);
    // The profile copy is 5000 ms newer than the base time, so it wins though it comes last in
    // order.
    EXPECT_EQ (resolveUserFile ("update-skip.txt"), inProfile);
}

TEST_F (UserFoldersTest, ACopyOnlyUnderTheProfileIsUsedThoughOthersAreWritable)
{
    local.createDirectory();
    roaming.createDirectory();
    const auto inProfile = place (profile, "diagnostics-consent.txt", someTime);
    // An existing copy is preferred over folders that are writable but hold no copy.
    EXPECT_EQ (resolveUserFile ("diagnostics-consent.txt"), inProfile);
}

TEST_F (UserFoldersTest, AFolderNamedLikeTheFileIsNoCopy)
{
    // A directory with the file's name is ignored, so no copy is found and resolution falls to the
    // first writable folder.
    roaming.getChildFile ("update-skip.txt").createDirectory();
    EXPECT_EQ (findNewestExistingFile ("update-skip.txt"), juce::File());
    EXPECT_EQ (resolveUserFile ("update-skip.txt"), local.getChildFile ("update-skip.txt"));
}

TEST_F (UserFoldersTest, WithNoCopyTheLocalFolderIsCreatedWithItsParents)
{
    // The data folder is absent at the start, so resolveUserFile must create the whole chain of
    // folders.
    ASSERT_FALSE (home.getDataFolder().exists());
    const auto file = resolveUserFile ("diagnostics.log");
    EXPECT_EQ (file, local.getChildFile ("diagnostics.log"));
    EXPECT_TRUE (local.isDirectory());
    EXPECT_FALSE (file.exists()); // only the folder is made
}

TEST_F (UserFoldersTest, FoldersThatCannotBeCreatedAreSkipped)
{
    // A plain file where a parent folder should be: even root cannot create it.
    home.getHome().getChildFile (".local").replaceWithText ("in the way");
    // The error text starts with "cannot create (" and goes on with detail.
    EXPECT_TRUE (ensureWritableFolder (local).startsWith ("cannot create ("));
    EXPECT_EQ (getFirstWritableUserFolder(), roaming);
    EXPECT_EQ (resolveUserFile ("diagnostics.log"), roaming.getChildFile ("diagnostics.log"));

    // Blocking the config folder and the profile path as well leaves no candidate that can be
    // created.
    home.getHome().getChildFile (".config").deleteRecursively();
    home.getHome().getChildFile (".config").replaceWithText ("in the way");
    profile.replaceWithText ("in the way");
    EXPECT_TRUE (ensureWritableFolder (profile).startsWith ("cannot create"));

    // Nothing usable: the local folder as built, where later writes fail quietly.
    EXPECT_EQ (getFirstWritableUserFolder(), local);
    EXPECT_EQ (resolveUserFile ("diagnostics.log"), local.getChildFile ("diagnostics.log"));
}

TEST_F (UserFoldersTest, AReadOnlyFolderIsNotWritable)
{
    ASSERT_TRUE (local.createDirectory().wasOk());
    ScopedUnprivilegedUser user (home.getHome()); // root may write anywhere
    ASSERT_TRUE (local.setReadOnly (true));
    // A folder that exists but cannot be written reports "not writable", which differs from
    // "cannot create".
    EXPECT_EQ (ensureWritableFolder (local), "not writable");
    EXPECT_EQ (getFirstWritableUserFolder(), roaming);
    EXPECT_EQ (resolveUserFile ("diagnostics.log"), roaming.getChildFile ("diagnostics.log"));
    // Restores write permission, so the folder is left writable.
    local.setReadOnly (false);
}

TEST_F (UserFoldersTest, WithoutAHomeThereIsNowhereToKeepFiles)
{
    ::setenv ("HOME", "", 1);
    // With HOME empty there are no candidates, so lookups return an empty File, and
    // ensureWritableFolder on an empty File reports a bare "cannot create".
    EXPECT_TRUE (getUserFolderCandidates().isEmpty());
    EXPECT_EQ (findNewestExistingFile ("diagnostics.log"), juce::File());
    EXPECT_EQ (resolveUserFile ("diagnostics.log"), juce::File());
    EXPECT_EQ (ensureWritableFolder (juce::File()), "cannot create");

    // An absolute XDG folder still works on its own.
    const auto data = home.getHome().getChildFile ("data");
    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (resolveUserFile ("diagnostics.log"),
               data.getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log"));
}
