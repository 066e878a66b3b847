#include "engine/StateLoader.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Lanternmoth
{
namespace
{
using Byte = unsigned char;

// Well-formed UTF-8 (RFC 3629) over the given bytes, none of which is zero.
bool isStrictUtf8 (const Byte* b, size_t n) noexcept
{
    size_t i = 0;
    while (i < n)
    {
        const Byte lead = b[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        if (lead < 0xc2 || lead > 0xf4)
            return false;

        const size_t length = lead < 0xe0 ? 2 : (lead < 0xf0 ? 3 : 4);
        if (length > n - i)
            return false;

        // The second byte's range rules out overlong forms, surrogates and
        // anything above U+10FFFF.
        Byte low = 0x80, high = 0xbf;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
        else if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;

        if (b[i + 1] < low || b[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if (b[i + k] < 0x80 || b[i + k] > 0xbf)
                return false;

        i += length;
    }
    return true;
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

bool isAsciiLetter (Byte c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isHexDigit (Byte c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isNameByte (Byte c) noexcept
{
    return isAsciiLetter (c) || isDigit (c) || c == '_' || c == ':' || c == '.' || c == '-';
}

// A well-formed reference at b[i] ('&'): &name; &#digits; or &#xhex;. The
// framework's parser reads a broken one far beyond it (to the next ';', or
// past the end of the text), over markup this scan has counted.
bool isWellFormedReference (const Byte* b, size_t i, size_t len) noexcept
{
    size_t k = i + 1;
    if (k < len && b[k] == '#')
    {
        ++k;
        const bool hex = k < len && (b[k] == 'x' || b[k] == 'X');
        if (hex)
            ++k;

        const size_t first = k;
        while (k < len && (hex ? isHexDigit (b[k]) : isDigit (b[k])))
            ++k;
        return k > first && k < len && b[k] == ';';
    }

    if (k >= len || ! (isAsciiLetter (b[k]) || b[k] == '_' || b[k] == ':'))
        return false;

    while (k < len && isNameByte (b[k]))
        ++k;
    return k < len && b[k] == ';';
}

// The strict decimal grammar: [+-] digits [. digits] [(e|E) [+-] digits],
// with a digit before or after the point. On a match, gives the text that
// the framework's conversion reads safely: the exponent always present and
// never longer than nine significant digits (the framework's exponent
// arithmetic overflows beyond that; every such exponent already means
// infinity or zero, and still does).
bool matchDecimal (const juce::String& s, juce::String& safeText)
{
    auto p = s.getCharPointer();
    const auto start = p;

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    while (isDigit (*p))
    {
        ++p;
        ++digits;
    }

    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
        {
            ++p;
            ++digits;
        }
    }

    if (digits == 0)
        return false;

    const auto endOfMantissa = p;
    juce::String exponentSign;
    juce::String exponentDigits;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            exponentSign = juce::String::charToString (p.getAndAdvance());

        const auto firstDigit = p;
        while (isDigit (*p))
            ++p;

        if (p == firstDigit)
            return false;

        auto significant = firstDigit;
        while (*significant == '0' && significant + 1 != p)
            ++significant;

        exponentDigits = juce::String (significant, p);
        if (exponentDigits.length() > 9)
            exponentDigits = "999999999";
    }

    if (! p.isEmpty())
        return false;

    safeText = juce::String (start, endOfMantissa) + "e" + exponentSign
               + (exponentDigits.isEmpty() ? juce::String ("0") : exponentDigits);
    return true;
}

// Moves x to the nearest step of the range, then into its bounds. Written as
// the framework snaps a plain range, in single precision.
float snapAndClamp (const juce::NormalisableRange<float>& range, float x) noexcept
{
    if (range.interval > 0.0f)
        x = range.start + range.interval * std::floor ((x - range.start) / range.interval + 0.5f);
    return juce::jlimit (range.start, range.end, x);
}

const juce::Identifier& idProperty()
{
    static const juce::Identifier id ("id");
    return id;
}

const juce::Identifier& valueProperty()
{
    static const juce::Identifier id ("value");
    return id;
}
} // namespace

bool decodeStateText (juce::String& out, const void* bytes, size_t count)
{
    if (bytes == nullptr || count < 1 || count > (size_t) maxStateTextBytes)
        return false;

    const auto* b = static_cast<const Byte*> (bytes);
    const auto* firstZero = static_cast<const Byte*> (std::memchr (b, 0, count));
    const size_t textLength = firstZero == nullptr ? count : (size_t) (firstZero - b);

    // A zero byte is allowed only as the very last one.
    if (firstZero != nullptr && textLength != count - 1)
        return false;

    if (! isStrictUtf8 (b, textLength))
        return false;

    out = juce::String::fromUTF8 (reinterpret_cast<const char*> (b), (int) textLength);
    return true;
}

bool isWellFormedStateXml (const juce::String& text)
{
    const auto* b = reinterpret_cast<const Byte*> (text.toRawUTF8());
    const size_t len = text.getNumBytesAsUTF8();

    if (len == 0 || len > (size_t) maxStateTextBytes)
        return false;

    int constructs = 0;
    int depth = 0;
    size_t i = 0;

    while (i < len)
    {
        if (b[i] == '&' && ! isWellFormedReference (b, i, len))
            return false;

        if (b[i] != '<')
        {
            ++i;
            continue;
        }

        if (++constructs > maxStateMarkupConstructs)
            return false;

        if (i + 1 >= len)
            return false;

        // Comments may hold anything.
        if (len - i >= 4 && std::memcmp (b + i, "<!--", 4) == 0)
        {
            if (len < i + 7)
                return false;

            size_t end = i + 4;
            while (end + 3 <= len && std::memcmp (b + end, "-->", 3) != 0)
                ++end;

            if (end + 3 > len)
                return false;

            i = end + 3;
            continue;
        }

        // DOCTYPE, CDATA and every other "<!" construct.
        if (b[i + 1] == '!')
            return false;

        // The tag ends at the first '>' outside quotes. A '<' before that end
        // is refused: the framework's parser may end such a tag earlier than
        // this scan and read the rest as further elements, beyond the limits.
        size_t j = i + 1;
        Byte quote = 0;
        for (; j < len; ++j)
        {
            const Byte c = b[j];
            if (c == '<' || (c == '&' && ! isWellFormedReference (b, j, len)))
                return false;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '\'' || c == '"')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
        }

        if (j >= len)
            return false;

        // Processing instructions only outside the root (the declaration):
        // inside an element, one followed by text sends the framework's
        // parser into an endless loop. It ends its instructions at the first
        // "?>", so this end must be one too.
        if (b[i + 1] == '?')
        {
            if (depth > 0 || j < i + 3 || b[j - 1] != '?')
                return false;
            i = j + 1;
            continue;
        }

        if (b[i + 1] == '/')
            --depth;
        else if (b[j - 1] != '/')
            ++depth;

        if (depth < 0 || depth > maxStateNestingDepth)
            return false;

        i = j + 1;
    }

    return depth == 0;
}

std::unique_ptr<juce::XmlElement> parseStateXml (const juce::String& text)
{
    if (! isWellFormedStateXml (text))
        return {};

    auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};

    // Tag names ignore case, as the framework's own tag test does.
    if (! xml->getTagName().equalsIgnoreCase (stateType))
        return {};

    // Text content is a child element too, so it fails here as well.
    for (auto* child : xml->getChildIterator())
        if (! child->getTagName().equalsIgnoreCase (parameterElement) || child->getFirstChildElement() != nullptr)
            return {};

    return xml;
}

float getParameterHeldValue (const juce::RangedAudioParameter& p)
{
    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
        return f->get();
    if (auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        return (float) c->getIndex();
    if (auto* b = dynamic_cast<const juce::AudioParameterBool*> (&p))
        return b->get() ? 1.0f : 0.0f;
    return p.convertFrom0to1 (p.getValue());
}

juce::ValueTree captureStateTree (juce::AudioProcessorValueTreeState& parameters)
{
    auto copy = parameters.copyState();
    if (! copy.isValid())
        return copy;

    copy.removeAllChildren (nullptr);
    for (auto* param : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            juce::ValueTree child { juce::Identifier (parameterElement) };
            child.setProperty ("id", ranged->paramID, nullptr);
            child.setProperty ("value", (double) getParameterHeldValue (*ranged), nullptr);
            copy.appendChild (child, nullptr);
        }
    return copy;
}

float getParameterDefault (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue());
    return snapAndClamp (range, range.convertFrom0to1 (normalised));
}

float parseParameterValue (const juce::var& value, const juce::RangedAudioParameter& parameter)
{
    juce::String safeText;
    if (matchDecimal (value.toString().trim(), safeText))
    {
        const auto x = static_cast<float> (safeText.getDoubleValue());
        if (std::isfinite (x))
            return snapAndClamp (parameter.getNormalisableRange(), x);
    }
    return getParameterDefault (parameter);
}

juce::ValueTree buildStateTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree result { juce::Identifier (stateType) };

    // Only the saved preset's name and flag survive from the root: anything
    // else would be written back into every later saved state.
    for (auto* name : { presetNameProperty, presetDirtyProperty })
        if (xml.hasAttribute (name))
            result.setProperty (name, xml.getStringAttribute (name), nullptr);

    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* p : parameters.processor.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged.push_back (r);

    // The last element naming a parameter decides, even when its value is bad.
    std::vector<const juce::XmlElement*> lastMatch (ranged.size(), nullptr);
    for (auto* child : xml.getChildIterator())
    {
        const auto id = child->getStringAttribute (idProperty());
        for (size_t k = 0; k < ranged.size(); ++k)
            if (ranged[k]->paramID == id)
            {
                lastMatch[k] = child;
                break;
            }
    }

    for (size_t k = 0; k < ranged.size(); ++k)
    {
        const auto& parameter = *ranged[k];
        const float v = lastMatch[k] == nullptr
                            ? getParameterDefault (parameter)
                            : parseParameterValue (lastMatch[k]->getStringAttribute (valueProperty()), parameter);

        juce::ValueTree child { juce::Identifier (parameterElement) };
        child.setProperty (idProperty(), parameter.paramID, nullptr);
        child.setProperty (valueProperty(), (double) v, nullptr);
        result.appendChild (child, nullptr);
    }

    return result;
}

bool decodeStateBlock (juce::String& out, const void* data, int size)
{
    if (data == nullptr || size < 9 || size > maxStateBlockBytes)
        return false;

    const auto* b = static_cast<const Byte*> (data);
    if (std::memcmp (b, "VC2!", 4) != 0)
        return false;

    const auto length = (juce::uint32) b[4] | ((juce::uint32) b[5] << 8) | ((juce::uint32) b[6] << 16)
                        | ((juce::uint32) b[7] << 24);

    if (length < 1 || length > (juce::uint32) maxStateTextBytes || length > (juce::uint32) (size - 8))
        return false;

    return decodeStateText (out, b + 8, length);
}

bool readStateFlag (const juce::String& text)
{
    // Leading white space, an optional '-', then digits: any non-zero digit
    // makes a non-zero number.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-')
        ++p;
    for (; isDigit (*p); ++p)
        if (*p != '0')
            return true;

    const auto trimmed = text.trim();
    return trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}
} // namespace Lanternmoth
