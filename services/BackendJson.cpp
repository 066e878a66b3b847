/*
 * Writes juce::var values as strict one-line JSON, and guards the framework's JSON parser against
 * reply bodies it cannot handle. toStrictJson drives writeValue, which recurses through arrays and
 * objects and sends every string and key through writeString; a depth counter turns containers
 * nested too deep into null. parseReplyObject first checks that the body opens an object, then
 * runs isSafeToParse to bound nesting before juce::JSON::parse, and returns void for anything that
 * fails or is not an object.
 */
#include "services/BackendJson.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
// Containers at depth 64 or deeper are written as null. This also ends the recursion on a var that
// contains itself.
constexpr int maxWrittenNesting = 64;

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    static const char* const hex = "0123456789abcdef";
    out << '"';
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                // Control characters, DEL and lone surrogates (which are not
                // valid UTF-8) as escapes; everything else as UTF-8.
                if (c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff))
                {
                    const char escape[] = {
                        '\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15], 0
                    };
                    out << escape;
                }
                else if (c < 0x110000)
                {
                    // Values at 0x110000 or above are not Unicode code points and are written as
                    // nothing.
                    out.appendUTF8Char (c);
                }
                break;
        }
    }
    out << '"';
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value, int depth)
{
    if (value.isBool())
    {
        out << ((bool) value ? "true" : "false");
    }
    else if (value.isInt())
    {
        out << juce::String ((int) value);
    }
    else if (value.isInt64())
    {
        out << juce::String ((juce::int64) value);
    }
    else if (value.isDouble())
    {
        const auto d = (double) value;
        // Infinity and NaN have no JSON form; finite values go through the framework's writer on
        // one line with up to 15 decimal places.
        if (std::isfinite (d))
            out << juce::JSON::toString (value, true, 15);
        else
            out << "null";
    }
    else if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (depth >= maxWrittenNesting)
    {
        // The depth test comes after the scalar cases, so strings and numbers are written at any
        // depth; only values that would recurse are cut off.
        out << "null";
    }
    else if (const auto* array = value.getArray())
    {
        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ',';
            writeValue (out, array->getReference (i), depth + 1);
        }
        out << ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << '{';
        bool first = true;
        for (const auto& property : object->getProperties())
        {
            if (! first)
                out << ',';
            first = false;
            // Keys go through the same escaping as values, so a key holding a quote or a control
            // character still yields valid JSON.
            writeString (out, property.name.toString());
            out << ':';
            writeValue (out, property.value, depth + 1);
        }
        out << '}';
    }
    else
    {
        // Void, undefined, methods and binary data have no JSON form.
        out << "null";
    }
}
} // namespace

juce::String toStrictJson (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value, 0);
    return out.toUTF8();
}

// Tracks only two things: whether the scan is inside a quoted string, and the bracket depth.
// Closers never take depth below zero, so stray ones earn no extra room: "]]{{" counts 2, not 0.
bool isSafeToParse (const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            // A backslash skips the next character, so in "a\"[" the escaped quote does not end
            // the string and the bracket is not counted.
            if (c == '\\')
            {
                if (p.isEmpty())
                    return true; // the parser stops there with an error
                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
            continue;
        }

        switch (c)
        {
            // The parser takes single quotes for strings as well.
            case '"':
            // Only the same quote character closes the string, so a '"' inside single quotes is
            // ordinary text.
            case '\'': quote = c; break;

            case '{':
            case '[':
                // With maxDepth 32, the 33rd bracket that is open at once fails the check.
                if (++depth > maxDepth)
                    return false;
                break;

            case '}':
            case ']':
                if (depth > 0)
                    --depth;
                break;

            case '-':
                // After a minus the parser takes the next character after
                // blanks as a digit, whatever it is; at the end of the text it
                // would read past it.
                p = p.findEndOfWhitespace();
                if (p.isEmpty())
                    return false;
                // Steps over that character because the parser consumes it as a digit: in "- ["
                // the bracket opens nothing and is not counted.
                ++p;
                break;

            default: break;
        }
    }
    return true;
}

juce::var parseReplyObject (const juce::String& body)
{
    // An empty body reads its terminating 0 here, so it fails the '{' test like an array or a
    // number does.
    const auto start = body.getCharPointer().findEndOfWhitespace();
    if (*start != '{' || ! isSafeToParse (body, maxReplyNesting))
        return {};

    juce::var parsed;
    // The scan only bounds nesting; a truncated or malformed body still fails here and yields
    // void.
    if (juce::JSON::parse (body, parsed).failed() || ! parsed.isObject())
        return {};
    return parsed;
}
} // namespace Lanternmoth
