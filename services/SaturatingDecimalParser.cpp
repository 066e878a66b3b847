/*
 * Reads an optionally signed decimal integer from a bounded char range into a DecimalReading,
 * clamping at the int64 limits instead of wrapping. The two StringRef helpers run it over a whole
 * null-terminated text and keep only the value, and the int helper then clamps that value again to
 * the range of int.
 */
#include "services/SaturatingDecimalParser.h"

#include <cstring>
#include <limits>

namespace Lanternmoth
{
namespace
{
bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
} // namespace

DecimalReading readSaturatingDecimal (const char* text, size_t length) noexcept
{
    DecimalReading reading;
    if (text == nullptr)
        return reading;

    size_t i = 0;
    while (i < length && isBlank (text[i]))
        ++i;

    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    constexpr auto maxValue = std::numeric_limits<juce::int64>::max();
    constexpr auto minValue = std::numeric_limits<juce::int64>::min();

    // Accumulate towards the sign so that the most negative value fits too.
    juce::int64 value = 0;
    // Example "  -42x": the two blanks are skipped, "-" is read, then the value becomes -4 and
    // -42; the loop stops at "x" with consumed 5 and digits 2.
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const int digit = text[i] - '0';
        ++reading.digits;
        // Digits past a saturation are still counted and consumed, so consumed covers the whole
        // digit run.
        if (reading.saturated)
            continue;

        if (negative)
        {
            if (value < (minValue + digit) / 10)
            {
                value = minValue;
                reading.saturated = true;
                continue;
            }
            value = value * 10 - digit;
        }
        else
        {
            if (value > (maxValue - digit) / 10)
            {
                value = maxValue;
                reading.saturated = true;
                continue;
            }
            value = value * 10 + digit;
        }
    }

    // A lone sign or a blank text gives a default reading, so consumed is 0 even though characters
    // were skipped.
    if (reading.digits == 0)
        return {};

    reading.value = value;
    reading.consumed = i;
    return reading;
}

juce::int64 parseSaturatingDecimal (juce::StringRef text) noexcept
{
    const char* raw = text.text.getAddress();
    return readSaturatingDecimal (raw, raw != nullptr ? std::strlen (raw) : 0).value;
}

int parseSaturatingDecimalInt (juce::StringRef text) noexcept
{
    const auto value = parseSaturatingDecimal (text);
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}
} // namespace Lanternmoth
