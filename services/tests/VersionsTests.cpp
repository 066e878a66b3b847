/*
 * Checks version handling. compareVersions orders two version texts field by field, ranks a
 * pre-release below its release, and gives a defined answer for any input. isWellFormedVersion
 * accepts only one to four numeric fields with an optional "v" or "V" prefix and a pre-release
 * suffix of limited length. The comparator is lenient where the grammar is strict, so malformed
 * text still compares in a defined way.
 */
#include "services/Versions.h"

#include <gtest/gtest.h>

using namespace Lanternmoth;

namespace
{
// One comparison row: expected is -1, 0 or 1 when a is below, equal to or above b.
struct Comparison
{
    const char* a;
    const char* b;
    int expected;
};

struct GrammarCase
{
    const char* text;
    bool wellFormed;
};
} // namespace

TEST (Versions, ThePluginVersionIsTheReleasedOne) { EXPECT_EQ (getPluginVersion(), "1.1.4"); }

TEST (Versions, CompareVersionsOrdersFieldByFieldWithPreReleasesBelowTheirRelease)
{
    const Comparison cases[] = {
        { "1.2", "1.10", -1 },
        { "1.10", "1.2", 1 },
        { "1.2.0", "1.2", 0 },
        { "1.2", "1.2.0.0", 0 },
        { "1.2-beta", "1.2", -1 },
        { "1.2", "1.2-beta", 1 },
        { "1.2-rc.2", "1.2-rc.10", -1 },
        { "1.2-beta", "1.2-alpha", 0 },
        { "v1.1.4", "1.1.4", 0 },
        { "V1.1.5", "v1.1.4", 1 },
        { "  1.1.4\t", "1.1.4", 0 },
        { "1..2", "1.0.2", 0 }, // an empty field counts as 0
        { "", "0", 0 },         // no fields against one zero
        { "", "0.0.1", -1 },
        { "1.x.3", "1.0.3", 0 },                                 // a field without digits is 0
        { "1.2b", "1.2", 0 },                                    // digits up to the first non-digit
        { "2.0-rc-1", "2.0-rc", 0 },                             // the suffix starts after the first "-"
        { "99999999999999999999999", "9223372036854775807", 0 }, // saturates, never wraps
        { "99999999999999999999999", "1", 1 },
        { "1.1.4", "1.1.4-", 0 }, // an empty suffix is no suffix
    };

    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (Versions, CompareVersionsIsSafeOnHostileText)
{
    const auto manyFields = juce::String::repeatedString ("1.", 50000) + "1";
    EXPECT_EQ (compareVersions (manyFields, manyFields), 0);
    EXPECT_EQ (compareVersions (manyFields, "1.1.4"), -1); // 1.1.1... against 1.1.4
    // The run of 100000 nines clamps to the largest value and still ranks above 1.1.4.
    EXPECT_EQ (compareVersions (juce::String::repeatedString ("9", 100000), "1.1.4"), 1);
    // The text after the first "-" is not empty, so it ranks as a pre-release below 1.2; the
    // second field still reads 2 from its leading digit.
    EXPECT_EQ (compareVersions (juce::String::fromUTF8 ("1.2\n\x01-\xe2\x80\xa8"), "1.2"), -1);
}

TEST (Versions, TheGrammarAcceptsOneToFourFieldsAndAShortPreRelease)
{
    const GrammarCase cases[] = {
        { "1", true },
        { "1.1.4", true },
        { "v1.2.3", true },
        { "V1.2.3", true },
        { "1.2.3.4", true },
        { "1.2.3-beta", true },
        { "1.2.3-rc.10", true },
        { "10.20.30.40-RC1.x.y", true },
        { "1.2.3.4-abcdefghijklmnopqrstuvwx", true },   // exactly 32 characters
        { "1.2.3.4-abcdefghijklmnopqrstuvwxy", false }, // 33
        { "", false },
        { "v", false },
        { "1.2.3.4.5", false },
        { ".1", false },
        { "1.", false },
        { "1..2", false },
        { "1.2b", false },
        { "1.2-", false },
        { "1.2-beta_1", false },
        { "1.2-be ta", false },
        { " 1.2", false },
        { "1.2\n", false },
        { "1.2\r\nSESSION OPEN", false },
        { "-1.2", false },
        { "+1.2", false },
        { "vv1.2", false },
        { "1.2\xc3\xa9", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isWellFormedVersion (juce::String::fromUTF8 (c.text)), c.wellFormed) << c.text;

    // A single field of 100000 digits is refused.
    EXPECT_FALSE (isWellFormedVersion (juce::String::repeatedString ("1", 100000)));
}
