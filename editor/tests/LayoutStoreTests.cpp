// Layout stores and their override files, as real files in a temporary HOME.
#include "editor/LayoutStore.h"
#include "editor/MainLayout.h"
#include "services/UserFolders.h"
#include "tests/support/HostileJsonFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Lanternmoth;
using Lanternmoth::Testing::TempHome;
using Lanternmoth::Testing::writeBytes;

namespace
{
using Rect = juce::Rectangle<float>;

// The knob's default rectangle, returned whenever an override is rejected.
const Rect knobDefault { 10.0f, 20.0f, 30.0f, 40.0f };

// Each test gets its own TempHome, so folders and override files never leak between tests.
class LayoutStoreTest : public ::testing::Test
{
protected:
    TempHome home;

    juce::File userFolder() const
    {
        // The user folder expected under the temporary config folder.
        return home.getConfigFolder().getChildFile ("Lanternmoth Audio").getChildFile ("Lanternmoth");
    }

    // A main-window store with one knob and another entry, loaded from the
    // given file content.
    Rect loadKnobWith (const std::string& fileBytes)
    {
        LayoutStore store ("layout.json", MainLayout::canvasWidth, MainLayout::canvasHeight);
        // Entries may be registered with no component; only the name and rectangle matter for
        // these lookups.
        store.add ("knob", nullptr, knobDefault);
        writeBytes (userFolder().getChildFile ("layout.json"), fileBytes);
        store.load();
        // Returns either the overridden rectangle or `knobDefault`.
        return store.getRect ("knob");
    }
};
} // namespace

TEST_F (LayoutStoreTest, FilesLiveInTheRoamingApplicationDataFolderWhichIsCreated)
{
    LayoutStore store ("layout.json", 1800.0f, 2400.0f);
    // Constructing the store creates no folder. The getFile call on the next line is what makes it
    // exist.
    EXPECT_FALSE (userFolder().exists());
    EXPECT_EQ (store.getFile(), userFolder().getChildFile ("layout.json"));
    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_EQ (getEditorUserFolder(), userFolder());
    EXPECT_EQ (getEditorUserFolder(), getRoamingAppDataFolder());

    store.setFileName ("save-popup-layout.json");
    EXPECT_EQ (store.getFileName(), "save-popup-layout.json");
    EXPECT_EQ (store.getFile(), userFolder().getChildFile ("save-popup-layout.json"));

    const auto elsewhere = home.getHome().getChildFile ("elsewhere");
    ::setenv ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (store.getFile(), elsewhere.getChildFile ("Lanternmoth Audio/Lanternmoth/save-popup-layout.json"));
}

TEST_F (LayoutStoreTest, TheFirstRegistrationOfANameWinsLookupsAndAnOverrideMovesEveryEntryOfIt)
{
    LayoutStore store ("layout.json", 1800.0f, 2400.0f);
    juce::Component first, other, second;
    store.add ("a", &first, { 1.0f, 2.0f, 3.0f, 4.0f });
    store.add ("b", &other, { 5.0f, 6.0f, 7.0f, 8.0f });
    store.add ("a", &second, { 9.0f, 10.0f, 11.0f, 12.0f });

    EXPECT_EQ (store.getRect ("a"), Rect (1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ (store.getRect ("b"), Rect (5.0f, 6.0f, 7.0f, 8.0f));
    // A name never registered gives an empty rectangle.
    EXPECT_EQ (store.getRect ("never registered"), Rect());
    // A repeated name is still kept as its own entry, so there are three entries.
    ASSERT_EQ (store.getEntries().size(), 3u);
    EXPECT_EQ (store.getEntries()[2].component, &second);
    EXPECT_EQ (store.getEntries()[2].rect, Rect (9.0f, 10.0f, 11.0f, 12.0f));

    // One override under "a" moves both entries named "a", at indices 0 and 2.
    writeBytes (store.getFile(), "{\"a\": {\"x\": 100, \"y\": 200, \"w\": 50, \"h\": 60}}");
    store.load();
    const Rect moved (100.0f, 200.0f, 50.0f, 60.0f);
    EXPECT_EQ (store.getRect ("a"), moved);
    EXPECT_EQ (store.getEntries()[0].rect, moved);
    EXPECT_EQ (store.getEntries()[2].rect, moved);
    EXPECT_EQ (store.getRect ("b"), Rect (5.0f, 6.0f, 7.0f, 8.0f)) << "no key: keeps its default";
}

// Each member string is the value stored under "knob".
TEST_F (LayoutStoreTest, AnOverrideAppliesOnlyWhenItIsAUsableRectangle)
{
    const struct
    {
        const char* member;
        Rect expected;
    } cases[] {
        { "{\"x\": 100, \"y\": 200, \"w\": 50, \"h\": 60}", { 100.0f, 200.0f, 50.0f, 60.0f } },
        { "{\"x\": 100.25, \"y\": 1.5e2, \"w\": \"12.5\", \"h\": 60, \"z\": 1}", { 100.25f, 150.0f, 12.5f, 60.0f } },
        { "{\"x\": 100, \"y\": 200, \"w\": 0, \"h\": 60}", knobDefault },
        { "{\"x\": 100, \"y\": 200, \"w\": 50, \"h\": -1}", knobDefault },
        { "{\"x\": 100, \"y\": 200, \"w\": 50}", knobDefault },
        { "{\"x\": -5000, \"y\": 200, \"w\": 50, \"h\": 60}", { -5000.0f, 200.0f, 50.0f, 60.0f } },
        { "{\"x\": 200000, \"y\": 200, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"x\": 100000, \"y\": -100000, \"w\": 50, \"h\": 60}", { 100000.0f, -100000.0f, 50.0f, 60.0f } },
        { "{\"x\": 100, \"y\": -100001, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"y\": 200, \"w\": 50, \"h\": 60}", { 0.0f, 200.0f, 50.0f, 60.0f } },
        // No rectangle larger than twice the canvas (1800 x 2400).
        { "{\"x\": 0, \"y\": 0, \"w\": 3600, \"h\": 4800}", { 0.0f, 0.0f, 3600.0f, 4800.0f } },
        { "{\"x\": 0, \"y\": 0, \"w\": 3601, \"h\": 60}", knobDefault },
        { "{\"x\": 0, \"y\": 0, \"w\": 50, \"h\": 4801}", knobDefault },
        { "{\"x\": -1800, \"y\": 0, \"w\": 5400, \"h\": 60}", knobDefault },
        // Numbers that are not finite, or only look small after overflowing.
        { "{\"x\": 1e999, \"y\": 200, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"x\": 100, \"y\": -1e999, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"x\": \"NaN\", \"y\": 200, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"x\": 100, \"y\": 200, \"w\": \"inf\", \"h\": 60}", knobDefault },
        { "{\"x\": 1e39, \"y\": 200, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"x\": 18446744073709651616, \"y\": 200, \"w\": 50, \"h\": 60}", knobDefault },
        { "{\"x\": 100, \"y\": 200, \"w\": 18446744073709551666, \"h\": 60}", knobDefault },
        // Not an object.
        { "[100, 200, 50, 60]", knobDefault },
        { "100", knobDefault },
        { "null", knobDefault },
    };
    // The same file is overwritten for each case and read by a fresh store.
    for (const auto& c : cases)
        EXPECT_EQ (loadKnobWith (std::string ("{\"knob\": ") + c.member + "}"), c.expected) << c.member;
}

TEST_F (LayoutStoreTest, TheFileAsAWholeDecidesWhetherAnythingApplies)
{
    using Lanternmoth::Testing::jsonObjectOfSize;
    const std::string member = "\"knob\": {\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}";
    const Rect applied (1.0f, 2.0f, 3.0f, 4.0f);

    EXPECT_EQ (loadKnobWith ("{" + member + "}"), applied);
    // A file padded to exactly 1048576 bytes still applies.
    EXPECT_EQ (loadKnobWith (jsonObjectOfSize (member, 1048576)), applied) << "exactly 1 MiB";
    // A leading UTF-8 byte-order mark is skipped.
    EXPECT_EQ (loadKnobWith ("\xef\xbb\xbf{" + member + "}"), applied) << "byte-order mark";
    EXPECT_EQ (loadKnobWith ("{\"other\": 5, " + member + ", \"unknown\": {\"x\": 1, \"y\": 1, \"w\": 1, \"h\": 1}}"),
               applied);
    EXPECT_EQ (loadKnobWith ("{\"knob\": {\"x\": 9, \"y\": 9, \"w\": 9, \"h\": 9}, " + member + "}"), applied)
        << "a repeated key: the last one";
    // The 31 nested arrays plus the outer object make 32 levels, which are still accepted.
    EXPECT_EQ (loadKnobWith ("{" + member + ", \"deep\": " + std::string (31, '[') + std::string (31, ']') + "}"),
               applied)
        << "32 levels";
    // An empty file applies nothing and leaves the default in place.
    EXPECT_EQ (loadKnobWith (""), knobDefault);

    // None of the hostile files may change the rectangle, even though each contains the valid
    // member.
    for (const auto& hostile : Lanternmoth::Testing::hostileJsonFiles())
    {
        LayoutStore store ("layout.json", MainLayout::canvasWidth, MainLayout::canvasHeight);
        store.add ("knob", nullptr, knobDefault);
        hostile.place (store.getFile(), member);
        store.load();
        EXPECT_EQ (store.getRect ("knob"), knobDefault) << hostile.description;
        (void) store.getFile().deleteRecursively();
    }
}

// The limit is twice each store's own canvas, not the main window's.
TEST_F (LayoutStoreTest, EachStoreMeasuresRectanglesAgainstItsOwnCanvas)
{
    const struct
    {
        float canvasWidth, canvasHeight;
        float w, h;
        bool applies;
    } cases[] {
        { 300.0f, 162.0f, 600.0f, 324.0f, true }, // the save popup's card
        { 300.0f, 162.0f, 601.0f, 30.0f, false },     { 300.0f, 162.0f, 30.0f, 325.0f, false },
        { 1800.0f, 1355.0f, 3600.0f, 2710.0f, true }, // the preset window
        { 1800.0f, 1355.0f, 30.0f, 2711.0f, false },
    };
    for (const auto& c : cases)
    {
        LayoutStore store ("save-popup-layout.json", c.canvasWidth, c.canvasHeight);
        store.add ("popup_nameField", nullptr, { 20.0f, 49.0f, 260.0f, 36.0f });
        // applyOverrides takes already parsed JSON, so this test needs no file.
        store.applyOverrides (juce::JSON::parse (juce::String ("{\"popup_nameField\": {\"x\": 5, \"y\": 6, \"w\": ")
                                                 + juce::String (c.w) + ", \"h\": " + juce::String (c.h) + "}}"));
        const auto expected = c.applies ? Rect (5.0f, 6.0f, c.w, c.h) : Rect (20.0f, 49.0f, 260.0f, 36.0f);
        EXPECT_EQ (store.getRect ("popup_nameField"), expected)
            << c.canvasWidth << " x " << c.canvasHeight << ": " << c.w << " x " << c.h;
    }
}
