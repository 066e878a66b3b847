// The bounded reader of the editor's JSON files, on real files.
#include "editor/BoundedJsonFile.h"
#include "tests/support/HostileJsonFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <sys/stat.h>

using namespace Lanternmoth;
using Lanternmoth::Testing::TempHome;
using Lanternmoth::Testing::writeBytes;

namespace
{
// Each test writes to test.json inside its own TempHome folder, so no test sees another's files.
class BoundedJsonFileTest : public ::testing::Test
{
protected:
    TempHome home;
    juce::File file = home.getHome().getChildFile ("test.json");

    juce::var read (const std::string& bytes)
    {
        writeBytes (file, bytes);
        // With only a file, the reader uses its default limits. The tests below show these accept
        // 1048576 bytes but not 1048577, and 32 levels of nesting but not 33.
        return readBoundedJsonFile (file);
    }

    // The parsed result as one line of JSON ("void" for nothing).
    juce::String readAsText (const std::string& bytes)
    {
        const auto parsed = read (bytes);
        // JSON::toString with its second argument true gives the one-line form that the expected
        // strings are written in.
        return parsed.isVoid() ? juce::String ("void") : juce::JSON::toString (parsed, true);
    }
};

// What the C library reads from the literal: the value the number has.
double strtodValue (const std::string& literal)
{
    // Forcing the "C" numeric locale makes strtod read '.' as the decimal point whatever the
    // environment sets. An overflowing exponent gives infinity and an underflowing one gives zero,
    // the reference values for the overlong literals.
    std::setlocale (LC_NUMERIC, "C");
    return std::strtod (literal.c_str(), nullptr);
}

void expectSameNumber (double actual, double expected, const std::string& context)
{
    // EXPECT_DOUBLE_EQ compares within a few units in the last place. That lets +0 pass as -0 and
    // lets the largest finite double pass as infinity, so these cases compare exactly and by sign
    // bit.
    if (std::isinf (expected) || expected == 0.0)
    {
        EXPECT_EQ (actual, expected) << context;
        EXPECT_EQ (std::signbit (actual), std::signbit (expected)) << context;
    }
    else
    {
        EXPECT_DOUBLE_EQ (actual, expected) << context;
    }
}
} // namespace

TEST_F (BoundedJsonFileTest, ReadsJsonTextAndNothingElse)
{
    const struct
    {
        std::string bytes;
        const char* expected;
    } cases[] {
        { "{\"a\": 1, \"b\": [true, \"x\"]}", "{\"a\": 1, \"b\": [true, \"x\"]}" },
        { "[1, 2]", "[1, 2]" },                     // any root; the callers want objects
        { "\xef\xbb\xbf{\"a\": 1}", "{\"a\": 1}" }, // a byte-order mark is skipped
        { "", "void" },
        { "   ", "void" },
        { "width=900", "void" },
        { "{\"a\": 1", "void" },
        { "{\"a\": - 5}", "{\"a\": -5}" },
        // The framework would take the letter for a digit ("-x5" reads as -725).
        { "{\"a\": -x5}", "void" },
        { "{\"a\": -}", "void" },
    };
    // Each file's parse is compared as one-line JSON text, with "void" for a refused file. A space
    // between the minus sign and the digits is tolerated, but a minus followed by a letter or by
    // nothing is refused.
    for (const auto& c : cases)
        EXPECT_EQ (readAsText (c.bytes), c.expected) << c.bytes;

    const char* const text = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf";
    // Valid multibyte UTF-8 in a string value must come back equal to juce::String::fromUTF8 of
    // the same bytes.
    EXPECT_EQ (read (std::string ("{\"a\": \"") + text + "\"}")["a"].toString(), juce::String::fromUTF8 (text));
}

TEST_F (BoundedJsonFileTest, ReadsUpToTheSizeLimitAndNotOneByteMore)
{
    using Lanternmoth::Testing::jsonObjectOfSize;
    EXPECT_TRUE (read (jsonObjectOfSize ("\"a\": 1", 1048576)).isObject());
    EXPECT_TRUE (read (jsonObjectOfSize ("\"a\": 1", 1048577)).isVoid());

    writeBytes (file, "[1, 2]");
    // The byte limit is inclusive: the 6-byte file "[1, 2]" is read at a limit of 6 and refused at
    // 5.
    EXPECT_TRUE (readBoundedJsonFile (file, 6).isArray());
    EXPECT_TRUE (readBoundedJsonFile (file, 5).isVoid());
}

TEST_F (BoundedJsonFileTest, ReadsRegularFilesOnly)
{
    // A default-constructed File has no path and gives void, like a missing file.
    EXPECT_TRUE (readBoundedJsonFile (juce::File()).isVoid());
    EXPECT_TRUE (readBoundedJsonFile (file).isVoid()) << "missing";

    ASSERT_TRUE (file.createDirectory());
    EXPECT_TRUE (readBoundedJsonFile (file).isVoid()) << "a folder";
    ASSERT_TRUE (file.deleteRecursively());

    // Never waits for a writer.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a FIFO for reading would block until a writer appears, so only regular files are
    // accepted.
    EXPECT_TRUE (readBoundedJsonFile (file).isVoid()) << "a FIFO";
    const auto link = home.getHome().getChildFile ("link.json");
    // The link is created at link.json and points to the FIFO. After the FIFO is deleted and a
    // regular file written at the same path, the same link leads to readable JSON.
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    EXPECT_TRUE (readBoundedJsonFile (link).isVoid()) << "a link to a FIFO";
    ASSERT_TRUE (file.deleteFile());

    writeBytes (file, "{\"a\": 1}");
    EXPECT_TRUE (readBoundedJsonFile (link).isObject()) << "a link to a regular file is followed";
}

TEST_F (BoundedJsonFileTest, RefusesTextThatIsNotCleanUtf8)
{
    const char* const invalid[] {
        "\x80",             // a continuation byte on its own
        "\xc0\xaf",         // "/" in an overlong form
        "\xe0\x80\xaf",     // the same in three bytes
        "\xf0\x80\x80\xaf", // and in four
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xf8\x88\x80\x80\x80",
        "\xff",
        "\xe2\x82", // cut short inside the text
    };
    // Any one bad sequence inside a string value voids the whole file. The failure message shows
    // the bytes in hex, since they cannot be printed as text.
    for (const auto* bytes : invalid)
        EXPECT_EQ (readAsText (std::string ("{\"a\": \"") + bytes + "\"}"), "void")
            << juce::String::toHexString (bytes, (int) std::strlen (bytes));

    EXPECT_EQ (readAsText ("{\"a\": 1}\xe2\x82"), "void") << "cut short at the end";
    // The explicit length 12 keeps the NUL and the brackets after it. The file must be refused
    // rather than cut at the NUL, where the object before it would parse.
    EXPECT_EQ (readAsText (std::string ("{\"a\": 1}\0[[[", 12)), "void") << "NUL ends the framework's text";
}

TEST_F (BoundedJsonFileTest, NestingIsLimitedBeforeTheParserSeesIt)
{
    auto nested = [] (int depth) { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); };

    // 65536 unclosed brackets are refused before parsing, by the depth limit.
    EXPECT_TRUE (read (std::string (65536, '[')).isVoid());
    EXPECT_TRUE (read (nested (32)).isArray());
    EXPECT_TRUE (read (nested (33)).isVoid());

    std::string objects;
    for (int i = 0; i < 32; ++i)
        objects += "{\"a\": ";
    objects += "1" + std::string (32, '}');
    EXPECT_TRUE (read (objects).isObject());
    // 32 nested objects pass, but wrapping them in one array makes 33 levels and is refused.
    EXPECT_TRUE (read ("[" + objects + "]").isVoid());

    // Brackets inside strings are text, in either kind of quotes.
    EXPECT_TRUE (read ("{\"a\": \"" + std::string (100, '[') + "\\\"" + std::string (100, '{') + "\"}").isObject());
    EXPECT_TRUE (read ("{\"a\": '" + std::string (100, '[') + "'}").isObject());

    writeBytes (file, nested (3));
    // The third argument is the depth limit: three nested arrays pass at 3 and are refused at 2.
    EXPECT_TRUE (readBoundedJsonFile (file, maxEditorJsonBytes, 3).isArray());
    EXPECT_TRUE (readBoundedJsonFile (file, maxEditorJsonBytes, 2).isVoid());
}

TEST_F (BoundedJsonFileTest, OverlongNumbersReadAsTheirValueInsteadOfOverflowing)
{
    const std::string literals[] {
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709651616", // 2^64 + 100000: wraps to 100000 in a 64-bit accumulator
        "-18446744073709651616",
        "00000000000000000000000000042",
        "123456789012345678901234.5e-20",
        "12345678901234567890123E+3",
        "1" + std::string (400, '0'),
        "1" + std::string (2000, '0') + ".5",
        "1e99999999999",
        "-1e99999999999",
        "1e-99999999999",
        "1.5e+99999999999999",
        "2.5",
        "-7",
    };
    for (const auto& literal : literals)
    {
        // Each literal appears twice in one object: once as a number and once as quoted text.
        // readJsonNumber must give strtod's value for both.
        const auto parsed = read ("{\"n\": " + literal + ", \"s\": \"" + literal + "\"}");
        ASSERT_TRUE (parsed.isObject()) << literal;
        expectSameNumber (readJsonNumber (parsed["n"]), strtodValue (literal), literal);
        expectSameNumber (readJsonNumber (parsed["s"]), strtodValue (literal), "in quotes: " + literal);
    }
}

// readJsonInt truncates toward zero (900.9 gives 900, -900.9 gives -900) and saturates at int's
// limits (1e300 gives the maximum). Infinity and NaN give 0. "wrapping" is 2^64 + 600: it stays
// the double 18446744073709552216 instead of wrapping to 600, and saturates as an int.
TEST_F (BoundedJsonFileTest, MembersConvertAsTheFrameworkConvertsThemButSaturate)
{
    const auto parsed = read ("{\"int\": 7, \"real\": 900.9, \"negative\": -900.9, \"yes\": true, \"text\": \"12.5\","
                              " \"words\": \"abc\", \"object\": {}, \"huge\": 1e300, \"tiny\": -1e300, \"inf\": 1e999,"
                              " \"nan\": \"nan\", \"wrapping\": 18446744073709552216}");
    ASSERT_TRUE (parsed.isObject());

    const struct
    {
        const char* name;
        double number;
        int integer;
    } cases[] {
        { "missing", 0.0, 0 },
        { "int", 7.0, 7 },
        { "real", 900.9, 900 },
        { "negative", -900.9, -900 },
        { "yes", 1.0, 1 },
        { "text", 12.5, 12 },
        { "words", 0.0, 0 },
        { "object", 0.0, 0 },
        { "huge", 1e300, std::numeric_limits<int>::max() },
        { "tiny", -1e300, std::numeric_limits<int>::min() },
        { "inf", std::numeric_limits<double>::infinity(), 0 },
        { "wrapping", 18446744073709552216.0, std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (readJsonNumber (parsed[c.name]), c.number) << c.name;
        EXPECT_EQ (readJsonInt (parsed[c.name]), c.integer) << c.name;
    }
    EXPECT_TRUE (std::isnan (readJsonNumber (parsed["nan"])));
    EXPECT_EQ (readJsonInt (parsed["nan"]), 0);
}
