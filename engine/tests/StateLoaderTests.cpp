/*
 * Tests the state loader one layer at a time, from raw bytes up. decodeStateBlock unwraps a
 * four-byte tag and length around the text, and decodeStateText admits only strict UTF-8 within
 * 262144 bytes. isWellFormedStateXml judges text by size, depth, construct count and refused
 * constructs, and parseStateXml keeps only a root of childless PARAM elements. buildStateTree
 * turns that into a tree holding every processor parameter in host order. parseParameterValue and
 * readStateFlag cover the number and flag grammars; tests that need parameter ranges use the
 * fixture with a real processor.
 */
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "engine/StateLoader.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using namespace Lanternmoth;

std::string repeat (const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// Reads exactly s.size() bytes as UTF-8, so byte strings with zeros inside are passed with their
// full length.
juce::String fromBytes (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

// Loader functions read the processor's parameters.
class StateLoaderTest : public ::testing::Test
{
protected:
    // Dereferences the lookup directly, so every id used must exist.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // Returns an invalid tree when parseStateXml refuses the text, so tests check isValid before
    // reading.
    juce::ValueTree build (const std::string& xmlText)
    {
        auto xml = parseStateXml (fromBytes (xmlText));
        if (xml == nullptr)
            return {};
        return buildStateTree (*xml, processor.parameters);
    }

    // Searches the tree's children by id and reads the value var as double, then float. A missing
    // id records a failure and yields 0.
    static float valueOf (const juce::ValueTree& tree, const char* id)
    {
        for (const auto& child : tree)
            if (child["id"].toString() == id)
                return (float) (double) child["value"];
        ADD_FAILURE() << "no " << id << " in the tree";
        return 0.0f;
    }

    // Declared before the processor, so it is constructed before the processor and destroyed after
    // it.
    Lanternmoth::Testing::TempHome home;
    LanternmothAudioProcessor processor;
};

TEST (StateText, AcceptsOnlyStrictUtf8WithAtMostAFinalZeroByte)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // Each invalid sequence breaks a single rule named by its description; the valid ones sit
    // right at the edges of the encodable range.
    const Case cases[] = {
        { "plain ASCII", "<a/>", true },
        { "two-, three- and four-byte forms", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true },
        { "last code points below the surrogates and at the top", "\xed\x9f\xbf \xf4\x8f\xbf\xbf", true },
        { "overlong two-byte", "\xc0\xaf", false },
        { "overlong lead 0xC1", "\xc1\xbf", false },
        { "overlong three-byte", "\xe0\x80\xaf", false },
        { "overlong four-byte", "\xf0\x80\x80\xaf", false },
        { "encoded surrogate", "\xed\xa0\x80", false },
        { "last surrogate", "\xed\xbf\xbf", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lead byte 0xF5", "\xf5\x80\x80\x80", false },
        { "lone continuation byte", "a\x80", false },
        { "sequence cut at the end", "a\xe2\x82", false },
        { "sequence cut by the final zero byte", std::string ("a\xc3\x00", 3), false },
        { "continuation byte out of range", "\xc3\x28", false },
        { "zero byte in the middle", std::string ("<a/>\x00<b/>", 9), false },
        { "zero byte first", std::string ("\x00<a/>", 5), false },
        { "two zero bytes at the end", std::string ("<a/>\x00\x00", 6), false },
        { "a single zero byte at the end", std::string ("<a/>\x00", 5), true },
    };

    for (const auto& c : cases)
    {
        juce::String text ("unchanged");
        EXPECT_EQ (decodeStateText (text, c.bytes.data(), c.bytes.size()), c.accepted) << c.what;
        if (! c.accepted)
        {
            // A refused input must leave the output string exactly as it was.
            EXPECT_EQ (text, "unchanged") << c.what;
        }
    }

    juce::String text;
    // Exactly one final zero byte is accepted and dropped from the text.
    ASSERT_TRUE (decodeStateText (text, "<a/>\0", 5));
    EXPECT_EQ (text, "<a/>");
    ASSERT_TRUE (decodeStateText (text, "\xe2\x82\xac", 3));
    EXPECT_EQ (text, juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")));
}

TEST (StateText, RefusesNoBytesAndMoreThanTheLimit)
{
    juce::String text;
    // A null pointer with a nonzero length and a zero length with a valid pointer are both
    // refused.
    EXPECT_FALSE (decodeStateText (text, nullptr, 4));
    EXPECT_FALSE (decodeStateText (text, "a", 0));

    // 262144 bytes is the largest accepted size; one more byte is refused.
    const std::string atLimit (262144, 'a');
    EXPECT_TRUE (decodeStateText (text, atLimit.data(), atLimit.size()));
    EXPECT_EQ (text.length(), 262144);

    const std::string overLimit (262145, 'a');
    EXPECT_FALSE (decodeStateText (text, overLimit.data(), overLimit.size()));
}

TEST (StateXmlScan, BoundsConstructsDepthAndRefusesForeignConstructs)
{
    // nested(d) opens d elements and then closes them all, so depth 8 passes and 9 fails.
    const auto nested = [] (int depth) { return repeat ("<a>", depth) + repeat ("</a>", depth); };
    // Places n - 2 empty comments between the root's open and close tags, so n counts tags and
    // comments together; 1024 passes and 1025 fails.
    const auto constructs = [] (int n) { return "<r>" + repeat ("<!---->", n - 2) + "</r>"; };

    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        { "empty root", "<Lanternmoth/>", true },
        { "declaration and children", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<L><P id=\"a\" value=\"1\"/></L>",
          true },
        { "empty text", "", false },
        { "1024 constructs, comments counted", constructs (1024), true },
        { "1025 constructs", constructs (1025), false },
        { "depth 8", nested (8), true },
        { "depth 9", nested (9), false },
        { "comment holding markup", "<r><!-- <a><b> ' \" --></r>", true },
        { "shortest comment", "<r><!----></r>", true },
        { "comment too short to close", "<r><!--></r>", false },
        { "unterminated comment", "<r><!-- </r>", false },
        { "DOCTYPE", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", false },
        { "CDATA", "<r><![CDATA[x]]></r>", false },
        { "other <! construct", "<r><!x></r>", false },
        { "processing instructions around the root", "<?xml version=\"1.0\"?><?pi a?><r/><?pi b?>", true },
        // The parser loops forever on an instruction followed by text.
        { "processing instruction inside an element", "<r><?pi data?>text</r>", false },
        { "instruction ending in '>' only", "<?pi a><r/>", false },
        { "instruction '<?>'", "<?>x?><r/>", false },
        // The parser ends the first instruction inside the comment and reads
        // the rest as a document.
        { "instruction end hidden in a comment", "<?a-><!-- ?><r><?b?>x</r> --><r/>", false },
        { "'<' at the very end", "<r/><", false },
        { "tag without an end", "<r", false },
        { "unbalanced close", "</r><r>", false },
        { "unclosed element", "<r><a></r>", false },
        { "'>' inside a quoted attribute", "<r a=\">\" b='>'/>", true },
        { "unmatched quote", "<r a=\"1/>", false },
        { "'<' inside a quoted attribute", "<r a=\"<\"/>", false },
        { "'<' inside a tag", "<r <!-- x -->/>", false },
        { "references", "<r a=\"&amp;&#38;&#x26;&#X26;&lt;&my-ent.1;\">&gt;&quot;</r><!-- & -->", true },
        { "bare '&' in a value", "<r a=\"&\"/>", false },
        { "bare '&' in text", "<r>a & b</r>", false },
        { "reference without ';'", "<r a=\"&amp\"/>", false },
        { "empty numeric reference", "<r a=\"&#;\"/>", false },
        { "hex digits in a decimal reference", "<r a=\"&#1f;\"/>", false },
        { "'&#x' at the very end", "<r/>&#x", false },
        // The parser reads a broken reference up to the next ';', past the
        // close tag, and nests what follows.
        { "markup hidden by a broken reference", "<r>" + repeat ("<a>&</a>;", 300) + "</r>", false },
        { "markup hidden in a comment", "<r>&x <!-- ;" + repeat ("<a>", 20000) + "--></r>", false },
        // The parser ends this close tag at its first '>' and would read the
        // quoted part as thousands of nested elements.
        { "elements hidden in a quoted close tag", "<r><a></a'>" + repeat ("<c>", 20000) + "'></r>", false },
        { "elements hidden in a quoted instruction", "<r><?p '?>" + repeat ("<c>", 20000) + "'?></r>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isWellFormedStateXml (fromBytes (c.text)), c.accepted) << c.what;

    // "<r>" plus 262137 x's plus "</r>" comes to 262144 characters and passes; one more x makes
    // 262145 and fails.
    EXPECT_TRUE (isWellFormedStateXml ("<r>" + juce::String::repeatedString ("x", 262144 - 7) + "</r>"));
    EXPECT_FALSE (isWellFormedStateXml ("<r>" + juce::String::repeatedString ("x", 262145 - 7) + "</r>"));
}

TEST (StateXmlParse, AcceptsOnlyARootOfChildlessParams)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool accepted;
    };
    // The root name and PARAM match case-insensitively, as the lower-case case shows. Only
    // whitespace and comments may sit between children, and a PARAM holds neither text nor
    // elements.
    const Case cases[] = {
        { "saved-state shape",
          "<Lanternmoth lanternmothPresetName=\"x\"><PARAM id=\"bypass\" value=\"0.0\"/></Lanternmoth>", true },
        { "empty root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Lanternmoth/>\r\n", true },
        { "tags in lower case", "<lanternmoth><param id=\"magnitude\" value=\"5\"/></lanternmoth>", true },
        { "white space and comments between children",
          "<Lanternmoth>\r\n  <!-- c -->\r\n  <PARAM id=\"a\" value=\"1\"></PARAM>\r\n</Lanternmoth>", true },
        { "wrong root", "<State><PARAM id=\"a\" value=\"1\"/></State>", false },
        { "other child", "<Lanternmoth><PARAM id=\"a\"/><Other/></Lanternmoth>", false },
        { "text inside PARAM", "<Lanternmoth><PARAM id=\"a\" value=\"1\">7</PARAM></Lanternmoth>", false },
        { "nested element in PARAM", "<Lanternmoth><PARAM id=\"a\"><PARAM/></PARAM></Lanternmoth>", false },
        { "text directly in the root", "<Lanternmoth>x<PARAM id=\"a\"/></Lanternmoth>", false },
        { "CDATA in PARAM", "<Lanternmoth><PARAM><![CDATA[1]]></PARAM></Lanternmoth>", false },
        { "DOCTYPE", "<!DOCTYPE Lanternmoth><Lanternmoth/>", false },
        { "instruction followed by text", "<Lanternmoth><?pi?>x<PARAM/></Lanternmoth>", false },
        { "not XML", "Lanternmoth", false },
        { "text before the root", "x<Lanternmoth/>", false },
        { "attribute without quotes", "<Lanternmoth><PARAM id=a/></Lanternmoth>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseStateXml (juce::CharPointer_UTF8 (c.text)) != nullptr, c.accepted) << c.what;
}

TEST_F (StateLoaderTest, ParameterValuesFollowTheStrictNumberGrammar)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // inputGain: -24 to 24, default 0; magnitude: 0 to 100, default 100.
    const Case cases[] = {
        { ID::inputGain, "5", 5.0f },
        { ID::inputGain, "-0.25", -0.25f },
        { ID::inputGain, "+3.", 3.0f },
        { ID::inputGain, ".5", 0.5f },
        { ID::inputGain, "-.5", -0.5f },
        { ID::inputGain, "1e-3", 0.0f },
        { ID::inputGain, "1E+1", 10.0f },
        { ID::inputGain, "2.E+4", 24.0f },
        { ID::inputGain, "  7\t", 7.0f },
        { ID::inputGain, "007.50", 7.5f },
        { ID::inputGain, "1e0000000000000000001", 10.0f },
        { ID::inputGain, "", 0.0f },
        { ID::inputGain, ".", 0.0f },
        { ID::inputGain, "+", 0.0f },
        { ID::inputGain, "-", 0.0f },
        { ID::inputGain, "1e", 0.0f },
        { ID::inputGain, "1e+", 0.0f },
        { ID::inputGain, "0x10", 0.0f },
        { ID::inputGain, "inf", 0.0f },
        { ID::inputGain, "-inf", 0.0f },
        { ID::inputGain, "nan", 0.0f },
        { ID::inputGain, "1,5", 0.0f },
        { ID::inputGain, "3 dB", 0.0f },
        { ID::inputGain, "1.2.3", 0.0f },
        { ID::inputGain, "--1", 0.0f },
        { ID::inputGain, "1e400", 0.0f },
        { ID::inputGain, "-1e400", 0.0f },
        { ID::inputGain, "4e38", 0.0f },
        { ID::inputGain, "1e99999999999999999999", 0.0f },
        { ID::inputGain, "-1e-99999999999999999999", 0.0f },
        { ID::inputGain, "99", 24.0f },
        { ID::inputGain, "-1e30", -24.0f },
        { ID::magnitude, "abc", 100.0f },
        { ID::magnitude, "33.333", 33.33f },
        { ID::compRelease, "80.04", 80.0f },
        { ID::compRelease, "80.06", 80.1f },
        { ID::compEnabled, "0.6", 1.0f },
        { ID::compEnabled, "0.4", 0.0f },
        { ID::compEnabled, "7", 1.0f },
        { ID::distMode, "2.7", 3.0f },
        { ID::distMode, "2.5", 3.0f },
        { ID::distMode, "-1", 0.0f },
        { ID::distMode, "x", 3.0f },
        { ID::eqHpfFreq, "", 20.0f },
        { ID::eqLpfFreq, "0", 20.0f },
        { ID::resSampleRate, "1e9", 48000.0f },
    };

    // Snapping works in single precision: a result may sit one rounding step
    // off the decimal it stands for.
    for (const auto& c : cases)
        EXPECT_NEAR (parseParameterValue (juce::var (c.text), param (c.id)), c.expected, 1.0e-4)
            << c.id << " \"" << c.text << "\"";

    // Digit strings far longer than any number type.
    const auto huge = juce::String::repeatedString ("9", 5000);
    // 5000 nines overflow and give inputGain's default of 0, while "0." followed by 5000 nines
    // rounds to 1.
    EXPECT_NEAR (parseParameterValue (huge, param (ID::inputGain)), 0.0f, 1.0e-4);
    EXPECT_NEAR (parseParameterValue ("0." + huge, param (ID::inputGain)), 1.0f, 1.0e-4);
    // 1 followed by 2000 zeros, times 10 to the -1999, comes to 10, so the digits and the exponent
    // are combined before the range is checked.
    EXPECT_NEAR (parseParameterValue ("1" + juce::String::repeatedString ("0", 2000) + "e-1999", param (ID::inputGain)),
                 10.0f, 1.0e-4);
}

TEST_F (StateLoaderTest, EmptyRootGivesEveryParameterItsDefaultInHostOrder)
{
    const auto tree = build ("<Lanternmoth/>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.hasType ("Lanternmoth"));
    EXPECT_EQ (tree.getNumProperties(), 0);

    const auto& params = processor.getParameters();
    // 41 children and 41 parameters, compared index by index, so the tree follows the processor's
    // parameter order.
    ASSERT_EQ (tree.getNumChildren(), 41);
    ASSERT_EQ (params.size(), 41);
    for (int i = 0; i < 41; ++i)
    {
        const auto child = tree.getChild (i);
        auto& p = dynamic_cast<juce::RangedAudioParameter&> (*params[i]);
        EXPECT_TRUE (child.hasType ("PARAM"));
        EXPECT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child["id"].toString(), p.paramID);
        EXPECT_TRUE (child["value"].isDouble());
        // The default is read as a plain value via convertFrom0to1 and must match exactly, not
        // merely within rounding.
        EXPECT_EQ ((float) (double) child["value"], p.convertFrom0to1 (p.getDefaultValue())) << p.paramID;
    }
    EXPECT_EQ (valueOf (tree, ID::distMode), 3.0f);
    EXPECT_EQ (valueOf (tree, ID::eqLpfFreq), 20000.0f);
    EXPECT_EQ (valueOf (tree, ID::resBitDepth), 16.0f);
}

TEST_F (StateLoaderTest, LastParamOfAnIdDecidesAndIdsAreCaseSensitive)
{
    // This text mixes duplicate ids and case-mismatched ids and attributes with a PARAM missing
    // its value, an unknown id and extra attributes.
    const auto tree = build ("<lanternmoth>"
                             "<PARAM id=\"magnitude\" value=\"50\"/><PARAM id=\"magnitude\" value=\"abc\"/>"
                             "<PARAM id=\"inputGain\" value=\"abc\"/><PARAM id=\"inputGain\" value=\"-6\"/>"
                             "<param id=\"Magnitude\" value=\"1\"/>"
                             "<PARAM ID=\"outputGain\" value=\"5\"/>"
                             "<PARAM id=\"tapeSat\"/>"
                             "<PARAM id=\"noSuchParameter\" value=\"1\" extra=\"2\"/>"
                             "<PARAM id=\"stereoWidth\" value=\"150\" extra=\"2\"/>"
                             "</lanternmoth>");
    ASSERT_EQ (tree.getNumChildren(), 41);
    // The last magnitude entry, "abc", wins even though it is unparsable, giving the default of
    // 100 rather than the earlier 50.
    EXPECT_EQ (valueOf (tree, ID::magnitude), 100.0f);
    EXPECT_EQ (valueOf (tree, ID::inputGain), -6.0f);
    // An attribute spelled ID is not read as id, so outputGain keeps its default.
    EXPECT_EQ (valueOf (tree, ID::outputGain), 0.0f);
    EXPECT_EQ (valueOf (tree, ID::tapeSat), 0.0f);
    EXPECT_EQ (valueOf (tree, ID::stereoWidth), 150.0f);
    // Extra attributes never reach the tree: each child keeps only id and value.
    for (const auto& child : tree)
        EXPECT_EQ (child.getNumProperties(), 2);
}

TEST_F (StateLoaderTest, KeepsOnlyThePresetAttributesOfTheRoot)
{
    // The foreign and version attributes are dropped, and the &amp; reference comes out decoded in
    // the kept name.
    const auto tree = build ("<Lanternmoth lanternmothPresetName=\"Glue &amp; Bus\" lanternmothPresetDirty=\"1\" "
                             "foreign=\"x\" version=\"2\"/>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree["lanternmothPresetName"].toString(), "Glue & Bus");
    EXPECT_EQ (tree["lanternmothPresetDirty"].toString(), "1");
}

TEST (StateBlock, AcceptsOnlyTheFrameworkBlockWithinItsLimits)
{
    const auto block = [] (const std::string& text, bool finalZero = true)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        // Writes the four-byte tag, the text length as an int, the text itself and, by default,
        // one zero byte.
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        if (finalZero)
            out.writeByte (0);
        out.flush();
        return b;
    };
    const auto decode = [] (const juce::MemoryBlock& b, int size = -1)
    {
        juce::String text;
        return decodeStateBlock (text, b.getData(), size < 0 ? (int) b.getSize() : size);
    };

    const std::string xml = "<Lanternmoth/>";
    EXPECT_TRUE (decode (block (xml)));
    EXPECT_TRUE (decode (block (xml, false)));

    juce::String text;
    const auto good = block (xml);
    ASSERT_TRUE (decodeStateBlock (text, good.getData(), (int) good.getSize()));
    EXPECT_EQ (text, "<Lanternmoth/>");

    const std::string atLimit = "<a>" + std::string (262144 - 7, 'x') + "</a>";
    // 4 tag bytes + 4 length bytes + 262144 text bytes + 1 zero byte make 262153.
    EXPECT_EQ (block (atLimit).getSize(), 262153u);
    EXPECT_TRUE (decode (block (atLimit)));

    auto over = block (atLimit);
    over.append ("x", 1);
    // One byte appended beyond the full block gives 262154 bytes, which is refused.
    EXPECT_FALSE (decode (over)) << "262154 bytes";

    auto wrongMagic = block (xml);
    // Changing the tag's last byte alone is enough for the block to be refused.
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    EXPECT_FALSE (decode (wrongMagic));

    auto zeroLength = block (xml);
    // Zeroing bytes 4 to 7 sets the stored length to 0.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    EXPECT_FALSE (decode (zeroLength));

    // A size of 8 + 14 - 1 = 21 cuts the last byte of the text; a size of 8 leaves the header
    // alone.
    EXPECT_FALSE (decode (block (xml), 8 + (int) xml.size() - 1)) << "truncated";
    EXPECT_FALSE (decode (block (xml), 8));
    EXPECT_FALSE (decode (block (std::string ("<a/>\0<b/>", 9)))) << "zero byte inside";
    EXPECT_FALSE (decodeStateBlock (text, nullptr, 20));
}

TEST (StateFlag, ReadsLikeTheFrameworkWithoutOverflow)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // Leading and trailing spaces are skipped, "true" and "yes" read as set, and "+1" and "00"
    // read as clear. 4294967296 would wrap to 0 in a 32-bit int, yet it reads as set, as does the
    // 26-digit value.
    const Case cases[] = { { "1", true },          { "0", false },          { "", false },
                           { "  -3", true },       { "true", true },        { " YES ", true },
                           { "no", false },        { "+1", false },         { "00", false },
                           { "4294967296", true }, { "-2147483648", true }, { "99999999999999999999999999", true } };
    for (const auto& c : cases)
        EXPECT_EQ (readStateFlag (c.text), c.expected) << c.text;
}
} // namespace
