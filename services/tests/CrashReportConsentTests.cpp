/*
 * Tests the stored crash-report consent, which is kept as one lower-case word in a per-user file.
 * The word is read back trimmed and in any case, and the file is removed when the choice returns
 * to not chosen. Each test runs under a temporary home so real user folders are untouched. The
 * fixture's store writes raw text straight into the file so the reader can be tested on its own.
 * Other tests put a FIFO in place of the file, force a failed write and spread copies over several
 * user folders.
 */
#include "services/CrashReportConsent.h"
#include "services/UserFolders.h"
#include "tests/support/FifoSwap.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace Lanternmoth;
using namespace Lanternmoth::Diagnostics;
using Lanternmoth::Testing::ScopedFifoSwap;
using Lanternmoth::Testing::ScopedFileSizeLimit;
using Lanternmoth::Testing::TempHome;

namespace
{
class CrashReportConsentTest : public ::testing::Test
{
protected:
    TempHome home;

    static void store (const juce::String& text)
    {
        const auto file = getConsentFile();
        // Creates the parent folder first, since under a fresh temporary home the user folder may
        // not exist yet.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
};
} // namespace

TEST_F (CrashReportConsentTest, ChoicesRoundTripAsOneWordWithoutALineBreak)
{
    EXPECT_EQ (getConsentFile(), resolveUserFile ("diagnostics-consent.txt"));
    EXPECT_EQ (getCrashReportConsent(), consentNotChosen);

    ASSERT_TRUE (setCrashReportConsent (consentNever));
    // Written with no trailing line break: the file holds exactly the word.
    EXPECT_EQ (getConsentFile().loadFileAsString(), "never");
    EXPECT_EQ (getCrashReportConsent(), consentNever);

    ASSERT_TRUE (setCrashReportConsent (consentDeclined));
    EXPECT_EQ (getConsentFile().loadFileAsString(), "declined");
    EXPECT_EQ (getCrashReportConsent(), consentDeclined);

    // Not chosen is stored as no file at all, not as a word.
    ASSERT_TRUE (setCrashReportConsent (consentNotChosen));
    EXPECT_FALSE (getConsentFile().exists());
    EXPECT_EQ (getCrashReportConsent(), consentNotChosen);

    // 3 and -1 are not valid choices. Both calls fail and create no file.
    EXPECT_FALSE (setCrashReportConsent (3));
    EXPECT_FALSE (setCrashReportConsent (-1));
    EXPECT_FALSE (getConsentFile().exists());
}

TEST_F (CrashReportConsentTest, StoredWordsAreReadTrimmedInAnyCase)
{
    // Surrounding whitespace and letter case are ignored. Any other text reads as not chosen,
    // including a valid word followed by more words, and an empty file.
    const std::pair<const char*, int> cases[] = {
        { "  NEVER\r\n", consentNever }, { "Never", consentNever },          { "\tdeclined \n", consentDeclined },
        { "yes", consentNotChosen },     { "never ever", consentNotChosen }, { "", consentNotChosen },
    };
    for (const auto& [text, value] : cases)
    {
        store (text);
        EXPECT_EQ (getCrashReportConsent(), value) << text;
    }

    // 2000 spaces push the file past 1 KiB. The expected not-chosen result shows an oversized file
    // is not taken even though its trimmed text would be valid.
    store ("never" + juce::String::repeatedString (" ", 2000)); // over 1 KiB
    EXPECT_EQ (getCrashReportConsent(), consentNotChosen);
}

TEST_F (CrashReportConsentTest, TheOfferIsMadeOnlyAfterACrashAndUnlessTheUserSaidNever)
{
    EXPECT_TRUE (shouldOfferCrashReport (true));
    EXPECT_FALSE (shouldOfferCrashReport (false));
    setCrashReportConsent (consentDeclined);
    // Declined applies to one offer only, so the next crash is offered again; never stops every
    // later offer.
    EXPECT_TRUE (shouldOfferCrashReport (true));
    setCrashReportConsent (consentNever);
    EXPECT_FALSE (shouldOfferCrashReport (true));
}

TEST_F (CrashReportConsentTest, AFifoSwappedInForTheFileNeverBlocksTheReader)
{
    std::atomic<bool> wrongAnswer { false };
    // The swap puts a FIFO where the file lives. Opening a FIFO for reading with no writer blocks,
    // so the read runs under a 3000 ms bound.
    ScopedFifoSwap swap (getConsentFile(), "never");
    EXPECT_TRUE (swap.runWithoutBlocking (
        [&]
        {
            const auto consent = getCrashReportConsent();
            // The reader may see the FIFO or the stored word depending on timing, so either never
            // or not chosen is a right answer; anything else is not.
            if (consent != consentNever && consent != consentNotChosen)
                wrongAnswer = true;
        },
        3000));
    EXPECT_FALSE (wrongAnswer.load());
}

TEST_F (CrashReportConsentTest, AFailedWriteKeepsTheOldChoice)
{
    ASSERT_TRUE (setCrashReportConsent (consentNever));
    {
        // A 2-byte file size limit makes writing "declined" fail part way. The old word must
        // survive, so the new word must not be written over the existing file directly.
        ScopedFileSizeLimit limit (2);
        EXPECT_FALSE (setCrashReportConsent (consentDeclined));
    }
    EXPECT_EQ (getConsentFile().loadFileAsString(), "never");
    EXPECT_EQ (getCrashReportConsent(), consentNever);
}

TEST_F (CrashReportConsentTest, ClearingTheChoiceRemovesOlderCopiesTooSoNoneComesBack)
{
    // "never" in the roaming folder, a newer "declined" in the local one.
    const auto candidates = getUserFolderCandidates();
    ASSERT_GE (candidates.size(), 2);
    for (const auto& [folder, word, time] :
         { std::tuple { candidates[1], "never", 1000 }, std::tuple { candidates[0], "declined", 2000 } })
    {
        folder.createDirectory();
        const auto file = folder.getChildFile ("diagnostics-consent.txt");
        file.replaceWithText (word);
        // Modification times 1000 ms apart make the local copy newer. The expected declined shows
        // the reader takes the newest copy among the candidate folders.
        file.setLastModificationTime (juce::Time (juce::Time (2024, 1, 1, 0, 0).toMilliseconds() + time));
    }
    ASSERT_EQ (getCrashReportConsent(), consentDeclined);

    ASSERT_TRUE (setCrashReportConsent (consentNotChosen));
    EXPECT_EQ (getCrashReportConsent(), consentNotChosen);
    // Clearing must delete every copy. Otherwise the older never in the roaming folder would be
    // read as the choice on the next call.
    EXPECT_FALSE (candidates[1].getChildFile ("diagnostics-consent.txt").exists());
}
