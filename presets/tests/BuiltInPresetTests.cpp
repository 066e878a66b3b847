/*
 * Checks the built-in preset table: 51 rows, 50 of them in eight unbroken category runs, then an
 * uncategorised "Init" with an empty state. It also checks that values are written as the
 * framework writes a double and read back to the same float, and that the first row lists its
 * twelve parameters in row order. Finally, every row must name known, distinct IDs with values
 * inside their ranges, which the loader reads unchanged and builds into a tree holding every
 * parameter.
 */
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "engine/StateLoader.h"
#include "presets/BuiltInPresets.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using namespace Lanternmoth;
namespace ID = Lanternmoth::ParameterIDs;

TEST (BuiltInPresets, FiftyRowsInEightCategoriesThenInit)
{
    const auto rows = getFactoryPresets();
    ASSERT_EQ (rows.size(), 51u);

    std::vector<std::pair<juce::String, int>> runs;
    // The loop stops before the last row, so the uncategorised "Init" forms no run. A category
    // that came back later would start a second run, so the comparison also proves each category's
    // rows are contiguous.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
    {
        if (runs.empty() || runs.back().first != rows[i].category)
            runs.push_back ({ rows[i].category, 0 });
        ++runs.back().second;
    }
    // The counts add up to 50 (7+6+7+6+6+6+7+5), which leaves the 51st row for "Init".
    const std::vector<std::pair<juce::String, int>> expected { { "Drum Bus", 7 },        { "Mix Bus & Master", 6 },
                                                               { "Lo-Fi & Vintage", 7 }, { "Saturation & Drive", 6 },
                                                               { "808 & Bass", 6 },      { "Keys & Synths", 6 },
                                                               { "Guitar & Vocals", 7 }, { "Creative FX", 5 } };
    EXPECT_EQ (runs, expected);

    std::set<juce::String> names;
    for (const auto& row : rows)
        names.insert (row.name);
    // The set drops repeats, so a size of 51 means no two rows share a name.
    EXPECT_EQ (names.size(), 51u) << "names are unique";

    EXPECT_EQ (rows.front().name, "Boom-Bap Bus");
    EXPECT_EQ (rows.back().name, "Init");
    EXPECT_TRUE (rows.back().category.isEmpty());
    EXPECT_EQ (rows.back().xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Lanternmoth/>\r\n");
}

TEST (BuiltInPresets, ValuesAreWrittenAsTheFrameworkSerialisesADouble)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // A float is widened to double and written with 16 significant digits. For example, 19.6f
    // becomes 19.6000003814697265625 and is written as "19.60000038146973". Whole values keep a
    // ".0".
    const Case cases[] = { { 19.6f, "19.60000038146973" },
                           { 0.5f, "0.5" },
                           { 25.0f, "25.0" },
                           { 1.0f, "1.0" },
                           { 0.0f, "0.0" },
                           { -63.0f, "-63.0" },
                           { 12.34f, "12.34000015258789" },
                           { 18000.0f, "18000.0" } };

    std::vector<std::pair<juce::String, float>> values;
    for (const auto& c : cases)
        values.emplace_back ("p" + juce::String (values.size()), c.value);

    const auto xml = juce::parseXML (makeFactoryPresetXml (values));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), (int) std::size (cases));

    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        // The attribute order is fixed: "id" first, then "value".
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("value"), cases[i].text);
        EXPECT_EQ (child->getStringAttribute ("value").getFloatValue(), cases[i].value) << "reads back exactly";
        ++i;
    }
}

TEST (BuiltInPresets, BoomBapBusListsItsTwelveParametersInRowOrder)
{
    const auto rows = getFactoryPresets();
    const auto xml = parseStateXml (rows.front().xml);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 12);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "compEnabled");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "1.0");
    // The second parameter's value is 19.6f in the double form checked above.
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("value"), "19.60000038146973");
    EXPECT_EQ (xml->getChildElement (11)->getStringAttribute ("id"), "tapeWear");
}

// Catches a mistyped table row: an unknown ID, a value the grammar refuses,
// or one the loader would have to clamp.
TEST (BuiltInPresets, EveryRowLoadsWithKnownIdsAndValuesInsideTheirRanges)
{
    Testing::TempHome home;
    LanternmothAudioProcessor processor;
    auto& parameters = processor.parameters;

    for (const auto& row : getFactoryPresets())
    {
        SCOPED_TRACE (row.name);
        const auto xml = parseStateXml (row.xml);
        ASSERT_NE (xml, nullptr);

        std::set<juce::String> ids;
        for (auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            const auto text = child->getStringAttribute ("value");
            auto* parameter = parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << "unknown ID " << id;
            EXPECT_TRUE (ids.insert (id).second) << "listed twice: " << id;

            const auto& range = parameter->getNormalisableRange();
            const double written = text.getDoubleValue();
            // The written number must lie within the parameter's normalisable range, so the loader
            // never has to clamp it.
            EXPECT_GE (written, range.start) << id;
            EXPECT_LE (written, range.end) << id;
            // If the loader's reading drifted from the plain double, the text was refused or
            // clamped. 1e-3 is the tolerance.
            EXPECT_NEAR (parseParameterValue (text, *parameter), written, 1.0e-3) << id << " = " << text;
        }

        const auto tree = buildStateTree (*xml, parameters);
        // The tree has one child per parameter even though a row lists only some of them (twelve
        // for the first, none for "Init"), so the parameters a row leaves out are still present.
        EXPECT_EQ (tree.getNumChildren(), ID::count);
    }
}
} // namespace
