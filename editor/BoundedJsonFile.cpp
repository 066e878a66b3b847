#include "editor/BoundedJsonFile.h"

#include "platform/RegularFileInputStream.h"
#include "services/BackendJson.h"
#include "services/SaturatingDecimalParser.h"

#include <cmath>
#include <limits>
#include <string>

namespace Lanternmoth
{
namespace
{
// Strict UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, nothing cut off at the end. NUL is
// refused as well: the framework's strings stop there, so the parser would
// see only the text before it.
bool isCleanUtf8Text (const std::string& bytes) noexcept
{
    const auto size = bytes.size();
    for (size_t i = 0; i < size;)
    {
        const auto lead = (unsigned char) bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned int low = 0x80, high = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            if (lead == 0xe0)
                low = 0xa0; // overlong
            else if (lead == 0xed)
                high = 0x9f; // surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            if (lead == 0xf0)
                low = 0x90; // overlong
            else if (lead == 0xf4)
                high = 0x8f; // above U+10FFFF
        }
        else
            return false;

        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto c = (unsigned int) (unsigned char) bytes[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipDigits (const std::string& text, size_t i) noexcept
{
    while (i < text.size() && isDigit (text[i]))
        ++i;
    return i;
}

// Exponents beyond this read as infinity or zero anyway.
constexpr juce::int64 exponentLimit = 99999;

// The number starting with the digit at `start`, copied to `out` in a form
// the framework reads without overflowing: it accumulates the integer digits
// in an int64 and the exponent digits in an int, both unchecked. Digits that
// would overflow the int64 move behind the decimal point (the exponent
// grows to match, so the value stays exactly the same); an exponent beyond
// the limit is cut to it, which reads as infinity or zero as it would have.
// Returns the position after the number.
size_t copyReadableNumber (const std::string& text, size_t start, std::string& out)
{
    const auto intEnd = skipDigits (text, start);
    auto end = intEnd;

    size_t fractionStart = end, fractionEnd = end;
    if (end < text.size() && text[end] == '.')
    {
        fractionStart = end + 1;
        fractionEnd = skipDigits (text, fractionStart);
        end = fractionEnd;
    }

    bool hasExponent = false, negativeExponent = false;
    DecimalReading exponent;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
    {
        auto p = end + 1;
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            negativeExponent = text[p++] == '-';
        const auto digitsEnd = skipDigits (text, p);
        if (digitsEnd > p) // "1e" alone is read as 1 followed by an "e"
        {
            hasExponent = true;
            exponent = readSaturatingDecimal (text.data() + p, digitsEnd - p);
            end = digitsEnd;
        }
    }

    const auto integer = readSaturatingDecimal (text.data() + start, intEnd - start);
    const bool exponentTooLong = hasExponent && exponent.value > exponentLimit;
    if (! integer.saturated && ! exponentTooLong)
    {
        out.append (text, start, end - start);
        return end;
    }

    juce::int64 power = hasExponent ? juce::jmin (exponent.value, exponentLimit) : 0;
    if (negativeExponent)
        power = -power;

    if (! integer.saturated)
    {
        out.append (text, start, end - exponent.digits - start); // up to the exponent's sign
        out += std::to_string (exponentLimit);
        return end;
    }

    // d.ddd...e(power + number of integer digits - 1); a saturated integer
    // has a non-zero digit.
    auto first = start;
    while (text[first] == '0')
        ++first;
    out += text[first];
    out += '.';
    out.append (text, first + 1, intEnd - first - 1);
    out.append (text, fractionStart, fractionEnd - fractionStart);
    out += 'e';
    out += std::to_string (power + (juce::int64) (intEnd - first) - 1);
    return end;
}

// The text with every number made readable as above. In JSON text, quoted
// text is left as it is (quotes and escapes followed as the framework's
// parser follows them), and a minus that is not followed by a digit fails
// the whole text: the parser would take whatever comes next for a digit,
// and valid JSON never has one.
bool makeNumbersReadable (const std::string& text, std::string& out, bool isJson)
{
    out.clear();
    out.reserve (text.size() + 16);
    char quote = 0;

    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (quote != 0)
        {
            out += c;
            ++i;
            if (c == '\\' && i < text.size())
                out += text[i++];
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (isJson && (c == '"' || c == '\''))
        {
            quote = c;
            out += c;
            ++i;
        }
        else if (isDigit (c))
        {
            i = copyReadableNumber (text, i, out);
        }
        else if (c == '-' && isJson)
        {
            out += c;
            ++i;
            while (i < text.size() && isBlank (text[i]))
                out += text[i++];
            if (i >= text.size() || ! isDigit (text[i]))
                return false;
        }
        else
        {
            out += c;
            ++i;
        }
    }
    return true;
}

// Reads up to one byte more than allowed, so that a file that grew after it
// was opened is refused as well.
bool readAtMost (Platform::RegularFileInputStream& in, juce::int64 maxBytes, std::string& bytes)
{
    const auto limit = (size_t) maxBytes + 1;
    bytes.resize ((size_t) juce::jlimit<juce::int64> (0, maxBytes, in.getTotalLength()) + 1);
    size_t used = 0;
    for (;;)
    {
        if (used == bytes.size())
        {
            if (used >= limit)
                break;
            bytes.resize (juce::jmin (limit, used * 2));
        }
        const auto n = in.read (bytes.data() + used, (int) juce::jmin<size_t> (bytes.size() - used, 1 << 20));
        if (n <= 0)
            break;
        used += (size_t) n;
    }
    bytes.resize (used);
    return used < limit && ! in.hasFailed();
}
} // namespace

juce::var readBoundedJsonFile (const juce::File& file, juce::int64 maxBytes, int maxDepth)
{
    if (maxBytes < 0)
        return {};

    auto stream = Platform::RegularFileInputStream::open (file);
    if (stream == nullptr || stream->getTotalLength() > maxBytes)
        return {};

    std::string bytes;
    if (! readAtMost (*stream, maxBytes, bytes))
        return {};
    stream.reset();

    // A byte-order mark is not part of the text.
    if (bytes.compare (0, 3, "\xef\xbb\xbf") == 0)
        bytes.erase (0, 3);

    std::string readable;
    if (! isCleanUtf8Text (bytes) || ! makeNumbersReadable (bytes, readable, true))
        return {};

    const auto text = juce::String::fromUTF8 (readable.data(), (int) readable.size());
    if (! isSafeToParse (text, maxDepth))
        return {};

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return {};
    return parsed;
}

double readJsonNumber (const juce::var& value)
{
    if (! value.isString())
        return (double) value;

    // A number in quotes is read the way the framework reads one, without
    // its overflows.
    const auto raw = value.toString().toStdString();
    std::string readable;
    (void) makeNumbersReadable (raw, readable, false);
    return juce::String::fromUTF8 (readable.data(), (int) readable.size()).getDoubleValue();
}

int readJsonInt (const juce::var& value)
{
    const auto number = readJsonNumber (value);
    if (! std::isfinite (number))
        return 0;
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                               number);
}
} // namespace Lanternmoth
