/*
 * Checks version texts against one grammar and orders them. compareVersions splits each text into
 * a core and a pre-release suffix, reads both as lists of saturating decimal fields, and compares
 * them field by field with missing fields as zero. The comparison accepts any text, while
 * isWellFormedVersion is the gate for texts from outside.
 */
#include "services/Versions.h"

#include "services/SaturatingDecimalParser.h"

#include <vector>

#ifndef LANTERNMOTH_VERSION_STRING
#define LANTERNMOTH_VERSION_STRING "1.1.4"
#endif

namespace Lanternmoth
{
namespace
{
constexpr int maxCoreFields = 4;

struct SplitVersion
{
    juce::String core, suffix;
};

// Example "v1.2-rc.1": core "1.2" and suffix "rc.1"; only the first "-" splits, and later ones
// stay in the suffix.
SplitVersion splitVersionSuffix (const juce::String& version)
{
    auto text = version.trim();
    if (text.startsWithChar ('v') || text.startsWithChar ('V'))
        text = text.substring (1);

    const int dash = text.indexOfChar ('-');
    if (dash < 0)
        return { text, {} };
    return { text.substring (0, dash), text.substring (dash + 1) };
}

// Every "."-separated field as a number; an empty text has no fields, an
// empty field is 0.
std::vector<juce::int64> parseVersionNumbers (const juce::String& core)
{
    std::vector<juce::int64> numbers;
    if (core.isEmpty())
        return numbers;

    // One pass over the text: a long run of fields stays linear.
    auto fieldStart = core.getCharPointer();
    for (auto p = fieldStart;; ++p)
    {
        if (*p == '.' || p.isEmpty())
        {
            const auto field = juce::String (fieldStart, p);
            // Each field is read up to its first non-digit, so "rc" is 0 and "2b" is 2; "rc.1" and
            // "beta.1" therefore both give 0, 1 and compare equal.
            numbers.push_back (parseSaturatingDecimal (field));
            if (p.isEmpty())
                return numbers;
            fieldStart = p + 1;
        }
    }
}

// Padding with zeros makes "1.2" equal to "1.2.0".
int compareVersionNumbers (const std::vector<juce::int64>& a, const std::vector<juce::int64>& b)
{
    const auto length = std::max (a.size(), b.size());
    for (size_t i = 0; i < length; ++i)
    {
        const auto x = i < a.size() ? a[i] : 0;
        const auto y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
bool isAsciiLetter (juce::juce_wchar c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
} // namespace

juce::String getPluginVersion() { return LANTERNMOTH_VERSION_STRING; }

bool isWellFormedVersion (const juce::String& version)
{
    // The length limit counts the leading "v" too.
    if (version.isEmpty() || version.length() > maxVersionLength)
        return false;

    auto p = version.getCharPointer();
    if (*p == 'v' || *p == 'V')
        ++p;

    // The core: fields of at least one digit each.
    int fields = 0;
    // Each pass needs a digit first, so "1." and ".1" fail, and a fifth field fails;
    // "v1.10.0-beta.2" passes.
    for (;;)
    {
        if (! isDigit (*p))
            return false;
        while (isDigit (*p))
            ++p;
        if (++fields > maxCoreFields)
            return false;
        if (*p != '.')
            break;
        ++p;
    }

    if (p.isEmpty())
        return true;
    if (*p != '-')
        return false;
    ++p;

    if (p.isEmpty())
        return false;
    for (; ! p.isEmpty(); ++p)
        if (! isDigit (*p) && ! isAsciiLetter (*p) && *p != '.')
            return false;
    return true;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = splitVersionSuffix (a);
    const auto y = splitVersionSuffix (b);

    const int byCore = compareVersionNumbers (parseVersionNumbers (x.core), parseVersionNumbers (y.core));
    if (byCore != 0)
        return byCore;

    // Example: "1.2" is newer than "1.2-rc".
    if (x.suffix.isEmpty() != y.suffix.isEmpty())
        return x.suffix.isEmpty() ? 1 : -1;

    if (x.suffix.isEmpty())
        return 0;

    return compareVersionNumbers (parseVersionNumbers (x.suffix), parseVersionNumbers (y.suffix));
}
} // namespace Lanternmoth
