// "glow_layout.json": where each rate key's glow is taken from the atlas.
#include "editor/GlowLayout.h"
#include "editor/LayoutStore.h"
#include "editor/MainLayout.h"
#include "tests/support/HostileJsonFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace Lanternmoth;
using Lanternmoth::Testing::TempHome;
using Lanternmoth::Testing::writeBytes;

namespace
{
using Overrides = std::map<juce::String, juce::Rectangle<int>>;

// Each test gets its own TempHome; the first test shows that the layout file resolves under that
// home's config folder, so files written here stay in that folder.
class GlowLayoutTest : public ::testing::Test
{
protected:
    TempHome home;

    // The bytes go to disk exactly as given, replacing whatever the previous case wrote. The
    // result is whatever `GlowLayout::load` then parses, so each case sees only its own file.
    Overrides loadWith (const std::string& fileBytes)
    {
        writeBytes (GlowLayout::getFile(), fileBytes);
        return GlowLayout::load();
    }
};

// The map is ordered by key, so this turns overrides into a stable text such as "a=1 2 3 4 b=5 6 7
// 8". Two maps can then be compared as strings, and a failure prints what was actually loaded.
juce::String describe (const Overrides& overrides)
{
    juce::String text;
    for (const auto& [name, rect] : overrides)
        text << name << "=" << rect.toString() << " ";
    return text.trimEnd();
}
} // namespace

// With no file written yet, `load` finds nothing and returns an empty map rather than failing. The
// folder already exists by the time the path is asked for.
TEST_F (GlowLayoutTest, LivesBesideTheOtherEditorFiles)
{
    EXPECT_EQ (GlowLayout::getFile(), getEditorUserFolder().getChildFile ("glow_layout.json"));
    EXPECT_EQ (GlowLayout::getFile().getParentDirectory(),
               home.getConfigFolder().getChildFile ("Lanternmoth Audio").getChildFile ("Lanternmoth"));
    EXPECT_TRUE (GlowLayout::getFile().getParentDirectory().isDirectory());
    EXPECT_TRUE (GlowLayout::load().empty());
}

// Clipping traced: x -10 and w 100 span -10..90, and cut to the atlas that is x 0, w 90. Likewise
// x 500 and w 100 on a 552-wide atlas keep 52. A width of 1104 (twice 552) is accepted and
// clipped, while 1105 is dropped.
TEST_F (GlowLayoutTest, AnOverrideIsTruncatedAndClippedToTheAtlas)
{
    // The atlas is 552 x 351.
    const struct
    {
        const char* member;
        const char* expected; // "" when dropped
    } cases[] {
        { "{\"x\": 6, \"y\": 55, \"w\": 100, \"h\": 100}", "6 55 100 100" },
        { "{\"x\": 6, \"y\": 55, \"w\": 6.9, \"h\": 100.99}", "6 55 6 100" },
        { "{\"x\": \"6.9\", \"y\": 55.5, \"w\": 100, \"h\": 100}", "6 55 100 100" },
        // Toward zero, not down: x -0.9 is 0 and the width stays whole.
        { "{\"x\": -0.9, \"y\": 55, \"w\": 100.9, \"h\": 100}", "0 55 100 100" },
        { "{\"y\": 55, \"w\": 100, \"h\": 100}", "0 55 100 100" },
        { "{\"x\": -10, \"y\": -20, \"w\": 100, \"h\": 100}", "0 0 90 80" },
        { "{\"x\": 500, \"y\": 300, \"w\": 100, \"h\": 100}", "500 300 52 51" },
        { "{\"x\": 0, \"y\": 0, \"w\": 1104, \"h\": 702}", "0 0 552 351" },
        { "{\"x\": 552, \"y\": 0, \"w\": 100, \"h\": 100}", "" },
        { "{\"x\": -100, \"y\": 0, \"w\": 100, \"h\": 100}", "" },
        { "{\"x\": 6, \"y\": 55, \"w\": 0, \"h\": 100}", "" },
        { "{\"x\": 6, \"y\": 55, \"w\": 0.9, \"h\": 100}", "" },
        { "{\"x\": 6, \"y\": 55, \"w\": 100, \"h\": -5}", "" },
        // No rectangle larger than twice the atlas.
        { "{\"x\": 0, \"y\": 0, \"w\": 1105, \"h\": 100}", "" },
        { "{\"x\": 0, \"y\": 0, \"w\": 100, \"h\": 703}", "" },
        // Finite numbers only; huge ones never wrap into the atlas.
        { "{\"x\": 1e999, \"y\": 55, \"w\": 100, \"h\": 100}", "" },
        { "{\"x\": \"nan\", \"y\": 55, \"w\": 100, \"h\": 100}", "" },
        { "{\"x\": 1e300, \"y\": 55, \"w\": 100, \"h\": 100}", "" },
        { "{\"x\": -1e300, \"y\": 55, \"w\": 100, \"h\": 100}", "" },
        { "{\"x\": 18446744073709551616, \"y\": 55, \"w\": 100, \"h\": 100}", "" },
        { "[6, 55, 100, 100]", "" },
    };
    for (const auto& c : cases)
    {
        // Every case is the lone value of the `srBtn_8k` key, so any loaded entry can only come
        // from that member.
        const auto overrides = loadWith (std::string ("{\"srBtn_8k\": ") + c.member + "}");
        if (*c.expected == 0)
        {
            EXPECT_TRUE (overrides.empty()) << c.member << ": " << describe (overrides);
        }
        else
        {
            // `ASSERT_EQ` ends the test here on a wrong count, so the following `at` never throws
            // on a missing key.
            ASSERT_EQ (overrides.size(), 1u) << c.member;
            EXPECT_EQ (overrides.at ("srBtn_8k"), juce::Rectangle<int>::fromString (c.expected)) << c.member;
        }
    }
}

// Each rate button gets a distinct rectangle (x i, y 2i), so a value landing under the wrong key
// is caught. The unknown key and `settingsButton` must not appear at all.
TEST_F (GlowLayoutTest, EveryRateKeyIsReadAndNothingElse)
{
    juce::String text ("{\"unknown\": {\"x\": 1, \"y\": 1, \"w\": 1, \"h\": 1}, "
                       "\"settingsButton\": {\"x\": 1, \"y\": 1, \"w\": 1, \"h\": 1}");
    Overrides expected;
    int i = 0;
    for (const auto& button : MainLayout::rateButtons)
    {
        text << ", \"" << button.name << "\": {\"x\": " << i << ", \"y\": " << 2 * i << ", \"w\": 10, \"h\": 20}";
        expected[button.name] = { i, 2 * i, 10, 20 };
        ++i;
    }
    EXPECT_EQ (describe (loadWith ((text + "}").toStdString())), describe (expected));
}

TEST_F (GlowLayoutTest, HostileFilesGiveNoOverrides)
{
    const std::string member = "\"bdBtn_16\": {\"x\": 402, \"y\": 230, \"w\": 125, \"h\": 106}";
    // The same member loads on its own first, so an empty result below comes from the file's
    // surroundings and not from the member.
    ASSERT_EQ (loadWith ("{" + member + "}").size(), 1u);

    for (const auto& hostile : Lanternmoth::Testing::hostileJsonFiles())
    {
        // Removing recursively after each case also clears a file that was placed as a folder, so
        // the next case starts clean.
        hostile.place (GlowLayout::getFile(), member);
        EXPECT_TRUE (GlowLayout::load().empty()) << hostile.description;
        (void) GlowLayout::getFile().deleteRecursively();
    }
}
