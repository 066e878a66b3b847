/*
 * Checks the JSON helpers used for backend traffic. toStrictJson must write request bodies with
 * keys in insertion order, write non-finite numbers as null, escape every control character and
 * cut off cycles. parseReplyObject and isSafeToParse must accept only a top-level object within a
 * nesting limit of 32. The two helpers build nested text so that limit can be probed at exactly 32
 * and 33 levels.
 */
#include "services/BackendJson.h"

#include <gtest/gtest.h>

using namespace Lanternmoth;

namespace
{
// Wraps innermost in depth layers, alternating array and object from the inside out. For example
// nested (2) goes "1" to "[1]" to {"k":[1]}, so the number of opening brackets always equals
// depth.
juce::String nested (int depth, const juce::String& innermost = "1")
{
    juce::String text = innermost;
    for (int i = 0; i < depth; ++i)
        text = (i % 2 == 0 ? "[" : "{\"k\":") + text + (i % 2 == 0 ? "]" : "}");
    return text;
}

juce::String objectNested (int depth)
{
    // An object at the top, depth levels in all.
    juce::String text = "{\"version\":\"1.2.0\"}";
    // Starts at 1 because the innermost object already counts as one level: depth 3 gives
    // {"a":{"a":{"version":"1.2.0"}}}.
    for (int i = 1; i < depth; ++i)
        text = "{\"a\":" + text + "}";
    return text;
}
} // namespace

TEST (BackendJson, RequestBodiesAreStrictJsonWithKeysInOrder)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("zeta", "z");
    object->setProperty ("alpha", 1);
    // 2^40 is 1099511627776 and must come out as an exact integer, not in floating-point form.
    object->setProperty ("big", (juce::int64) 1 << 40);
    object->setProperty ("flag", true);
    object->setProperty ("nothing", juce::var());
    object->setProperty ("list", juce::Array<juce::var> { 1, "two", false });
    object->setProperty ("half", 0.5);
    // Non-finite doubles have no JSON form; the expected text shows both NaN and infinity written
    // as null.
    object->setProperty ("nan", std::numeric_limits<double>::quiet_NaN());
    object->setProperty ("inf", std::numeric_limits<double>::infinity());
    const juce::var value (object.release());

    // The expected key order follows the setProperty calls, not alphabetical order, so the writer
    // must not sort keys.
    EXPECT_EQ (
        toStrictJson (value),
        R"({"zeta":"z","alpha":1,"big":1099511627776,"flag":true,"nothing":null,"list":[1,"two",false],"half":0.5,"nan":null,"inf":null})");
}

TEST (BackendJson, EveryControlCharacterIsEscapedAndTextStaysUtf8)
{
    juce::String text;
    // Covers every code point from 1 to 0x1f; 0 is left out because a juce::String ends at a null
    // character.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        text += juce::String::charToString (c);
    text += "\x7f\"\\/";
    text += juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5");

    const auto json = toStrictJson (text);
    EXPECT_EQ (json, juce::String::fromUTF8 (
                         "\"\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
                         "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a"
                         "\\u001b\\u001c\\u001d\\u001e\\u001f\\u007f\\\"\\\\/\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\""));

    // It reads back to the same text.
    juce::var back;
    // The string is wrapped in an array so it is read as an element. Reading it back proves the
    // escapes are ones the JUCE parser turns into the original text.
    ASSERT_TRUE (juce::JSON::parse ("[" + json + "]", back).wasOk());
    EXPECT_EQ (back[0].toString(), text);
}

TEST (BackendJson, ACyclicObjectIsCutOffInsteadOfRecursingForever)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    // The object holds a reference to itself, so a writer that simply recursed into properties
    // would never stop.
    object->setProperty ("self", juce::var (object.get()));
    const auto json = toStrictJson (juce::var (object.get()));
    // The expected tail is null followed by exactly 64 closing braces. The writer therefore stops
    // at 64 levels, writes null in place of the deeper value and still closes every object it
    // opened.
    EXPECT_TRUE (json.endsWith ("null" + juce::String::repeatedString ("}", 64)));
    object->removeProperty ("self"); // breaks the cycle so that it is freed
}

TEST (BackendJson, RepliesParseOnlyAsObjectsWithinTheNestingLimit)
{
    // Leading whitespace, including CR, LF and tab, is accepted before the object.
    EXPECT_EQ (parseReplyObject (" \r\n\t{\"version\":\"1.2.0\"}").getProperty ("version", {}), "1.2.0");
    EXPECT_TRUE (parseReplyObject (objectNested (32)).isObject());
    // 33 levels is one past the limit and must give a void var, not a partial object.
    EXPECT_TRUE (parseReplyObject (objectNested (33)).isVoid());

    for (const auto* body : { "", "   ", "[{\"version\":\"1.2.0\"}]", "\"text\"", "42", "null", "<html>", "{",
                              "{\"a\":}", "{'a':1}", "{\"a\":-", "{\"a\":- ", "{\"a\":\"\\", "{\"a\":\"\\u12\"}" })
        EXPECT_TRUE (parseReplyObject (body).isVoid()) << body;
}

TEST (BackendJson, NestingIsCountedOutsideStringsTheWayTheParserReads)
{
    // 100000 opening brackets: inside strings the scanner must skip them, outside it must count
    // them.
    const auto deep = juce::String::repeatedString ("[", 100000);

    // Brackets inside strings do not count, in either quote.
    EXPECT_TRUE (isSafeToParse ("{\"a\":\"" + deep + "\"}", 32));
    // Single-quoted strings count as strings too, since the parser reads them that way.
    EXPECT_TRUE (isSafeToParse ("{\"a\":'" + deep + "'}", 32));
    // An escaped quote must not end the string, so the brackets after it still lie inside it.
    EXPECT_TRUE (isSafeToParse ("{\"a\":\"\\\"" + deep + "\"}", 32));

    // Quotes the parser does not take as strings do not hide brackets.
    EXPECT_FALSE (isSafeToParse ("{\"a\":-\", \"b\":" + deep + "}", 32));
    EXPECT_FALSE (isSafeToParse ("{\"a\":'\"', \"b\":" + deep + "}", 32));
    EXPECT_FALSE (isSafeToParse (deep, 32));

    // nested (32) has exactly 32 opening brackets, the deepest text allowed at limit 32.
    EXPECT_TRUE (isSafeToParse (nested (32), 32));
    EXPECT_FALSE (isSafeToParse (nested (33), 32));

    // None of these crash the parser behind it.
    for (const auto& body :
         { "{\"a\":" + deep, "{\"a\":-\"," + deep, "{\"a\":'\"'," + deep, "{\"a\":" + nested (33) + "}" })
        EXPECT_TRUE (parseReplyObject (body).isVoid());
}
