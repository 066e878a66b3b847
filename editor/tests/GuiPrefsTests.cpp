// The editor's size rules and "gui-prefs.json", with real files.
#include "editor/GuiPrefs.h"
#include "editor/LayoutStore.h"
#include "tests/support/HostileJsonFiles.h"
#include "tests/support/ScopedReadOnlyFolders.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Lanternmoth;
using Lanternmoth::Testing::TempHome;
using Lanternmoth::Testing::writeBytes;

namespace
{
using Size = juce::Point<int>;
using Area = std::optional<juce::Rectangle<int>>;

// The rectangle sits at the origin. Only its size matters to `computeInitialSize`, as the offset
// work-area case shows.
Area area (int width, int height) { return juce::Rectangle<int> (width, height); }

// The size rule written out plainly: single-precision products, rounded to
// the nearest integer with ties to even (the default rounding mode).
int nearest (float product) { return (int) std::nearbyint (product); }

// Traced for a 1920 x 1040 work area with a stored 900: width 900 fits 1880, but 900 x 4/3 = 1200
// exceeds 1040 - 40 = 1000. So the width becomes 0.75 x 1000 = 750 and the height 1000.
Size modelInitialSize (Area workArea, int stored)
{
    // With no work area and no stored width, the result is this 450 x 600 default.
    int a = 450, b = 600;
    if (workArea)
    {
        const int W = workArea->getWidth(), H = workArea->getHeight();
        // The height is picked first, at 70% of the work area's height and kept in 480..1600. The
        // width then follows at 3:4: 1040 high gives 728, then 546.
        b = std::clamp (nearest (0.7f * (float) H), 480, 1600);
        a = nearest (0.75f * (float) b);
        // If that width exceeds the work area less 40, or 1200, it is capped there with 360 as the
        // floor, and the height recomputed. For 600 x 1200: 840 high gives 630, capped to 560,
        // then 747.
        if (a > std::min (W - 40, 1200))
        {
            a = std::max (360, std::min (W - 40, 1200));
            // 1.3333334f is the single-precision value nearest 4/3. This product is what sets
            // heights such as 747 and 1005.
            b = nearest ((float) a * 1.3333334f);
        }
    }
    // Only a positive stored width counts. Zero means no file and is ignored, and so is the -5
    // case, which keeps the work-area size.
    if (stored > 0)
    {
        a = std::clamp (stored, 360, 1200);
        if (workArea)
        {
            const int W = workArea->getWidth(), H = workArea->getHeight();
            // The stored width is limited to the work area less 40, but never below 360, even on a
            // display narrower than that.
            a = std::min (a, std::max (W - 40, 360));
            // If the height implied by the width exceeds the work area's height less 40 (at least
            // 480), the width is taken back from 3:4 of that height.
            if (nearest ((float) a * 1.3333334f) > std::max (H - 40, 480))
                a = std::max (360, nearest (0.75f * (float) std::max (H - 40, 480)));
        }
        b = nearest ((float) a * 1.3333334f);
    }
    return { a, b };
}

class GuiPrefsTest : public ::testing::Test
{
protected:
    TempHome home;

    // `saveWidth` remembers the last width it wrote. Clearing that memory around each test keeps
    // one test's saves from suppressing another's.
    void SetUp() override { GuiPrefs::resetLastSavedWidth(); }
    void TearDown() override { GuiPrefs::resetLastSavedWidth(); }

    // The expected location is built independently of `GuiPrefs`, so `getFile` is checked against
    // it rather than against itself.
    juce::File userFolder() const
    {
        return home.getConfigFolder().getChildFile ("Lanternmoth Audio").getChildFile ("Lanternmoth");
    }
    juce::File prefsFile() const { return userFolder().getChildFile ("gui-prefs.json"); }

    // The framework's own JSON text gives the expected file content. Line endings are first turned
    // to LF so the second replace yields CRLF without doubling any CR.
    static juce::String fileText (int width)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("width", width);
        return juce::JSON::toString (juce::var (object)).replace ("\r\n", "\n").replace ("\n", "\r\n");
    }
};
} // namespace

// Besides the table, every width up to 5000 must match the plain single-precision rounding, e.g.
// 754 x 4/3 = 1005.33 gives 1005.
TEST (GuiPrefs, HeightFollowsTheWidthAtThreeToFour)
{
    const std::pair<int, int> cases[] { { 360, 480 },  { 450, 600 },  { 546, 728 },  { 560, 747 },   { 600, 800 },
                                        { 750, 1000 }, { 754, 1005 }, { 900, 1200 }, { 1113, 1484 }, { 1200, 1600 } };
    for (const auto& [width, height] : cases)
        EXPECT_EQ (GuiPrefs::heightForWidth (width), height) << width;

    for (int width = 0; width <= 5000; ++width)
        ASSERT_EQ (GuiPrefs::heightForWidth (width), nearest ((float) width * 1.3333334f)) << width;
}

// Ties go to the smaller entry: 675 sits midway between 600 and 750 and shows 100, while 676 shows
// 125. Widths outside the table show its end entries.
TEST (GuiPrefs, EachScaleEntryHasItsWidthAndAWidthShowsTheNearestEntry)
{
    const std::pair<int, int> widths[] { { 75, 450 }, { 100, 600 }, { 125, 750 }, { 150, 900 }, { 200, 1200 } };
    ASSERT_EQ (std::size (GuiPrefs::scalePercents), std::size (widths));
    for (size_t i = 0; i < std::size (widths); ++i)
    {
        EXPECT_EQ (GuiPrefs::scalePercents[i], widths[i].first);
        EXPECT_EQ (GuiPrefs::widthForPercent (widths[i].first), widths[i].second) << widths[i].first;
    }

    // Halfway between two entries shows the smaller one.
    const std::pair<int, int> nearest[] { { 600, 100 }, { 675, 100 }, { 676, 125 },  { 360, 75 },   { 1200, 200 },
                                          { 825, 125 }, { 826, 150 }, { 1050, 150 }, { 1051, 200 }, { 0, 75 },
                                          { 525, 75 },  { 526, 100 }, { 5000, 200 } };
    for (const auto& [width, percent] : nearest)
        EXPECT_EQ (GuiPrefs::nearestScalePercent (width), percent) << width;
}

TEST (GuiPrefs, TheInitialSizeComesFromTheWorkAreaAndTheStoredWidth)
{
    const struct
    {
        Area workArea;
        int stored;
        Size expected;
    } cases[] {
        { area (1920, 1040), 0, { 546, 728 } },
        { area (1280, 680), 0, { 360, 480 } },
        { area (3840, 2120), 0, { 1113, 1484 } },
        { area (3840, 2400), 0, { 1200, 1600 } },
        { juce::Rectangle<int> (1920, 24, 1920, 1040), 0, { 546, 728 } }, // only the size counts
        { area (600, 1200), 0, { 560, 747 } },                            // too narrow for 3:4 of the height
        { area (300, 400), 0, { 360, 480 } },
        // Single-precision products with ties to even: 0.7 x 695 = 486.5 -> 486,
        // 0.75 x 486 = 364.5 -> 364; 0.7f x 705 rounds up to 493.5 -> 494.
        { area (1920, 695), 0, { 364, 486 } },
        { area (1920, 705), 0, { 370, 494 } },
        { area (1920, 725), 0, { 381, 508 } },
        { std::nullopt, 0, { 450, 600 } },
        { area (1920, 1040), 900, { 750, 1000 } }, // 1200 high would not fit: 1000 does
        { area (1920, 1040), 300, { 360, 480 } },
        { area (1920, 1040), 5000, { 750, 1000 } },
        { area (1920, 1040), -5, { 546, 728 } },
        { area (1920, 1046), 900, { 754, 1005 } }, // 0.75 x 1006 = 754.5 -> 754
        { area (800, 1040), 900, { 750, 1000 } },
        { area (600, 2000), 1200, { 560, 747 } },
        { area (3840, 2400), 600, { 600, 800 } },
        { std::nullopt, 900, { 900, 1200 } },
        { std::nullopt, 300, { 360, 480 } },
        { std::nullopt, 5000, { 1200, 1600 } },
    };
    for (const auto& c : cases)
    {
        const auto where = c.workArea ? c.workArea->toString() : juce::String ("no display");
        EXPECT_EQ (GuiPrefs::computeInitialSize (c.workArea, c.stored), c.expected) << where << ", stored " << c.stored;
        // Checking the model against the same written numbers shows it is right before it is
        // trusted for the sweep below.
        EXPECT_EQ (modelInitialSize (c.workArea, c.stored), c.expected)
            << "model: " << where << ", stored " << c.stored;
    }

    // About 55,000 combinations are compared with the model. `ASSERT_EQ` stops at the first
    // mismatch instead of flooding the output.
    for (const int width : { 300, 400, 800, 1366, 1920, 3840 })
        for (int height = 300; height <= 2600; height += 1)
            for (const int stored : { 0, 450, 750, 1200 })
                ASSERT_EQ (GuiPrefs::computeInitialSize (area (width, height), stored),
                           modelInitialSize (area (width, height), stored))
                    << width << " x " << height << ", stored " << stored;
}

// The result depends on the displays of the machine running the test. With no primary display,
// `findPrimaryWorkArea` must return no value.
TEST (GuiPrefs, ThePrimaryWorkAreaIsTheMainDisplaysUserArea)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* primary = displays.getPrimaryDisplay();
    const auto found = GuiPrefs::findPrimaryWorkArea();
    ASSERT_EQ (found.has_value(), primary != nullptr);
    if (primary != nullptr)
    {
        EXPECT_EQ (*found, primary->userArea);
    }
}

TEST_F (GuiPrefsTest, TheFileLivesInTheEditorsFolder)
{
    EXPECT_EQ (GuiPrefs::getFile(), prefsFile());
    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_EQ (GuiPrefs::getFile().getParentDirectory(), getEditorUserFolder());
}

// A negative width such as -5 is returned as read; `computeInitialSize` later ignores it.
// Out-of-range finite numbers saturate to the largest int, while infinity, NaN and non-object
// forms read as 0.
TEST_F (GuiPrefsTest, TheStoredWidthIsReadSafely)
{
    EXPECT_EQ (GuiPrefs::loadWidth(), 0) << "no file";

    const struct
    {
        std::string text;
        int width;
    } cases[] {
        { "{\"width\": 900}", 900 },
        { "{\r\n  \"width\": 750\r\n}", 750 },
        { "{\"width\": 900.9}", 900 },
        { "{\"width\": \"600\"}", 600 },
        { "{\"width\": -5}", -5 },
        { "{\"height\": 900}", 0 },
        { "{}", 0 },
        { "[900]", 0 },
        { "900", 0 },
        { "{\"width\": 1e999}", 0 },
        { "{\"width\": \"nan\"}", 0 },
        { "{\"width\": 1e300}", std::numeric_limits<int>::max() },
        // 2^64 + 600: an unchecked 64-bit accumulator would read 600.
        { "{\"width\": 18446744073709552216}", std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
    {
        writeBytes (prefsFile(), c.text);
        EXPECT_EQ (GuiPrefs::loadWidth(), c.width) << c.text;
    }

    for (const auto& hostile : Lanternmoth::Testing::hostileJsonFiles())
    {
        // Each malformed form carries a valid width member, so returning 0 shows the whole file
        // was rejected, not just the member.
        hostile.place (prefsFile(), "\"width\": 900");
        EXPECT_EQ (GuiPrefs::loadWidth(), 0) << hostile.description;
        (void) prefsFile().deleteRecursively();
    }
}

// An oversized width saturates, is limited to 1200, then shrinks to 750 to fit 1040 high.
// Unreadable text reads as 0, which gives the work-area size 546 x 728.
TEST_F (GuiPrefsTest, TheStoredWidthSetsTheInitialSizeWithinTheWorkArea)
{
    const struct
    {
        const char* text;
        Size expected;
    } cases[] {
        { "{\"width\": 900}", { 750, 1000 } },
        { "{\"width\": 300}", { 360, 480 } },
        { "{\"width\": 5000}", { 750, 1000 } },
        { "{\"width\": 600}", { 600, 800 } },
        { "{\"width\": 18446744073709552216}", { 750, 1000 } },
        { "{\"width\": \"abc\"}", { 546, 728 } },
        { "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", { 546, 728 } },
    };
    for (const auto& c : cases)
    {
        writeBytes (prefsFile(), c.text);
        EXPECT_EQ (GuiPrefs::computeInitialSize (area (1920, 1040), GuiPrefs::loadWidth()), c.expected) << c.text;
    }
}

TEST_F (GuiPrefsTest, ChoosingAScaleWritesItsWidthOnce)
{
    const int width = 125 * 6;
    EXPECT_EQ (GuiPrefs::heightForWidth (width), 1000);

    ASSERT_TRUE (GuiPrefs::saveWidth (width));
    // The exact bytes are fixed: CRLF line endings and a two-space indent.
    EXPECT_EQ (prefsFile().loadFileAsString(), "{\r\n  \"width\": 750\r\n}");
    EXPECT_EQ (prefsFile().loadFileAsString(), fileText (750)) << "the framework's multi-line form";
    EXPECT_EQ (GuiPrefs::loadWidth(), 750);

    // The same width again (the same choice, or closing at that width) writes nothing.
    ASSERT_TRUE (prefsFile().deleteFile());
    // The file was deleted, yet nothing is written. The "already saved" check uses the remembered
    // width in memory, not the file on disk.
    EXPECT_FALSE (GuiPrefs::saveWidth (width));
    EXPECT_FALSE (prefsFile().exists());

    EXPECT_TRUE (GuiPrefs::saveWidth (600));
    EXPECT_EQ (prefsFile().loadFileAsString(), fileText (600));
    // Saving 600 in between changed the remembered width, so 750 is written again.
    EXPECT_TRUE (GuiPrefs::saveWidth (width));
    EXPECT_EQ (GuiPrefs::loadWidth(), 750);

    // Forgetting the last width (a new process) writes it again.
    GuiPrefs::resetLastSavedWidth();
    ASSERT_TRUE (prefsFile().deleteFile());
    EXPECT_TRUE (GuiPrefs::saveWidth (width));
    EXPECT_EQ (GuiPrefs::loadWidth(), 750);

    // Only the file remains in the folder: no temporary files left over.
    EXPECT_EQ (userFolder()
                   .findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
                   .size(),
               1);
}

TEST_F (GuiPrefsTest, NoWidthIsWrittenForZeroOrLess)
{
    EXPECT_FALSE (GuiPrefs::saveWidth (0));
    // Non-positive widths are refused and do not replace the remembered width. After 600 is saved,
    // 0 is refused, and 600 still counts as already saved.
    EXPECT_FALSE (GuiPrefs::saveWidth (-600));
    EXPECT_FALSE (prefsFile().exists());

    ASSERT_TRUE (GuiPrefs::saveWidth (600));
    EXPECT_FALSE (GuiPrefs::saveWidth (0));
    ASSERT_TRUE (prefsFile().deleteFile());
    EXPECT_FALSE (GuiPrefs::saveWidth (600)) << "600 is still the last width saved";
}

TEST_F (GuiPrefsTest, TheFolderIsCreatedWhenMissing)
{
    // The whole config tree is removed; saving must recreate the missing folders before writing.
    ASSERT_TRUE (home.getConfigFolder().deleteRecursively());
    EXPECT_TRUE (GuiPrefs::saveWidth (900));
    EXPECT_EQ (prefsFile().loadFileAsString(), fileText (900));
}

TEST_F (GuiPrefsTest, AFailedWriteKeepsTheOldFileAndIsTriedAgain)
{
    ASSERT_TRUE (GuiPrefs::saveWidth (600));
    {
        // While the folder is read-only both writes fail, and the first failure is not remembered,
        // so the second is attempted too. The old file stays readable throughout.
        Lanternmoth::Testing::ScopedReadOnlyFolders locked ({ userFolder() }, home.getHome());
        EXPECT_FALSE (GuiPrefs::saveWidth (750));
        EXPECT_FALSE (GuiPrefs::saveWidth (750));
        EXPECT_EQ (GuiPrefs::loadWidth(), 600);
    }
    EXPECT_EQ (prefsFile().loadFileAsString(), fileText (600));
    EXPECT_TRUE (GuiPrefs::saveWidth (750)) << "not remembered as saved: written now";
    EXPECT_EQ (GuiPrefs::loadWidth(), 750);
    EXPECT_EQ (userFolder()
                   .findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
                   .size(),
               1);
}

TEST_F (GuiPrefsTest, AFolderInThePlaceOfTheFileIsLeftAlone)
{
    // A folder where the file should be reads as no width. Every save attempt fails and leaves
    // that folder in place.
    ASSERT_TRUE (prefsFile().createDirectory());
    EXPECT_EQ (GuiPrefs::loadWidth(), 0);
    EXPECT_FALSE (GuiPrefs::saveWidth (750));
    EXPECT_TRUE (prefsFile().isDirectory());
    EXPECT_FALSE (GuiPrefs::saveWidth (750)) << "tried again, fails again";
}
