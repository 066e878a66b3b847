/*
 * Tests the saturating decimal reader, first through a table of inputs and then through its
 * detailed result. Each table row gives the text, the expected 64-bit value and the expected int
 * value, so one row checks both clamps. The rows expect optional leading blanks, at most one sign
 * directly before the digits, a stop at the first other character, and values out of range pinned
 * at the type's limit rather than wrapped.
 */
#include "services/SaturatingDecimalParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using Lanternmoth::parseSaturatingDecimal;
using Lanternmoth::parseSaturatingDecimalInt;
using Lanternmoth::readSaturatingDecimal;

namespace
{
constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
constexpr auto int64Min = std::numeric_limits<juce::int64>::min();
constexpr auto intMax = std::numeric_limits<int>::max();
constexpr auto intMin = std::numeric_limits<int>::min();

struct Case
{
    const char* text;
    juce::int64 value;
    int asInt;
};

// Rows near the limits come in pairs: 2147483648 is still exact as int64 but clamps to the int
// maximum, while 9223372036854775808 is one past the int64 maximum and clamps there. Text with no
// digit after the blanks and a single sign gives 0.
const Case cases[] = {
    { "", 0, 0 },
    { "0", 0, 0 },
    { "42", 42, 42 },
    { "  \t 42", 42, 42 },
    { "+7", 7, 7 },
    { "-13", -13, -13 },
    { "12abc", 12, 12 },
    { "123]", 123, 123 },
    { "abc", 0, 0 },
    { "a1", 0, 0 },
    { "-", 0, 0 },
    { "--5", 0, 0 },
    { "+-5", 0, 0 },
    { "- 5", 0, 0 },
    { "0007", 7, 7 },
    { "2147483647", intMax, intMax },
    { "2147483648", 2147483648LL, intMax },
    { "-2147483649", -2147483649LL, intMin },
    { "9223372036854775807", int64Max, intMax },
    { "9223372036854775808", int64Max, intMax },
    { "-9223372036854775808", int64Min, intMin },
    { "-9223372036854775809", int64Min, intMin },
    { "1234567890123456789012345678901234567890", int64Max, intMax },
    { "-1234567890123456789012345678901234567890", int64Min, intMin },
    { "99999999999999999999999999999999999999999999999999x7", int64Max, intMax },
};
} // namespace

TEST (SaturatingDecimalParser, ReadsTheLeadingNumberAndSaturatesInsteadOfOverflowing)
{
    for (const auto& c : cases)
    {
        EXPECT_EQ (parseSaturatingDecimal (c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ (parseSaturatingDecimalInt (c.text), c.asInt) << '"' << c.text << '"';
    }
}

TEST (SaturatingDecimalParser, ReportsWhatItReadAndNeverReadsPastTheLength)
{
    // The number here is seven characters, a leading space, a minus and five digits, followed by a
    // tail the reader must stop at.
    const char text[] = " -12345|tail";
    const auto full = readSaturatingDecimal (text, std::strlen (text));
    EXPECT_EQ (full.value, -12345);
    EXPECT_EQ (full.digits, 5u);
    EXPECT_EQ (full.consumed, 7u);
    EXPECT_FALSE (full.saturated);

    // Only the first four characters are the number's: " -12".
    const auto cut = readSaturatingDecimal (text, 4);
    EXPECT_EQ (cut.value, -12);
    EXPECT_EQ (cut.consumed, 4u);

    // Without a digit, consumed is 0 rather than covering the blanks and sign, and a null pointer
    // reads as no digits.
    const auto none = readSaturatingDecimal ("  -x", 4);
    EXPECT_EQ (none.digits, 0u);
    EXPECT_EQ (none.consumed, 0u);
    EXPECT_EQ (readSaturatingDecimal (nullptr, 10).digits, 0u);

    // Saturation still counts every digit: all 24 are reported as read while the value stays
    // pinned at the int64 maximum.
    const auto huge = readSaturatingDecimal ("123456789012345678901234", 24);
    EXPECT_TRUE (huge.saturated);
    EXPECT_EQ (huge.digits, 24u);
    EXPECT_EQ (huge.value, int64Max);
}
