#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Lanternmoth
{
// The one reader of decimal numbers that come from outside: files, logs and
// environment variables (process ids, version fields, switches).
//
// Guarantees: leading white space, then at most one sign, then the digits up
// to the first non-digit; no digits reads as 0. Overlong digit runs never
// overflow: the value saturates at the type's limit (and stays there), so
// "99999999999999999999" is the largest value, never a wrapped one. Never
// reads past the given length, never allocates, never throws.
struct DecimalReading
{
    juce::int64 value = 0;
    size_t digits = 0;   // digits read (0: nothing usable)
    size_t consumed = 0; // characters used, white space and sign included (0 when no digits)
    bool saturated = false;
};

DecimalReading readSaturatingDecimal (const char* text, size_t length) noexcept;

// The value of the decimal number at the start of the text, as above.
juce::int64 parseSaturatingDecimal (juce::StringRef text) noexcept;

// The same, clamped to the range of int.
int parseSaturatingDecimalInt (juce::StringRef text) noexcept;
} // namespace Lanternmoth
