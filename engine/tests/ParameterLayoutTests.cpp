/*
 * Checks the parameters the processor exposes to a host against a table. There must be exactly 41,
 * in table order, each with its ID, name, version hint 1, automatable and non-meta flags, empty
 * label, range, step, default and JUCE parameter class. Further tests read the choice lists, the
 * skews of the frequency and time ranges, step snapping, and the log-centre range helper directly.
 */
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "engine/ParameterLayout.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;

// Which JUCE parameter class a row must be: AudioParameterBool, AudioParameterChoice or
// AudioParameterFloat, as checked in the first test's switch.
enum class Kind
{
    boolean,
    choice,
    number
};

// start, end, step and def are in plain units. A choice row's range runs over item indices, so
// Oversampling's default 1 is the second item, "2x", and Drive Mode's 3 is "Thick Tube".
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, step, def;
};

// The host's index order, names, ranges and defaults.
const Row table[] = {
    { ID::bypass, "Bypass", Kind::boolean, 0, 1, 1, 0 },
    { ID::magnitude, "Magnitude", Kind::number, 0, 100, 0.01f, 100 },
    { ID::oversampling, "Oversampling", Kind::choice, 0, 2, 1, 1 },
    { ID::eqMagnitude, "EQ Amount", Kind::number, 0, 100, 0.01f, 100 },
    { ID::drumBussMagnitude, "Drum Buss Amount", Kind::number, 0, 100, 0.01f, 100 },
    { ID::tapeMagnitude, "Tape Amount", Kind::number, 0, 100, 0.01f, 100 },
    { ID::resMagnitude, "Resampler Amount", Kind::number, 0, 100, 0.01f, 100 },
    { ID::outMagnitude, "Output Amount", Kind::number, 0, 100, 0.01f, 100 },
    { ID::inputGain, "Input Gain", Kind::number, -24, 24, 0.01f, 0 },
    { ID::eqHpfFreq, "EQ Low Cutoff", Kind::number, 20, 20000, 0.01f, 20 },
    { ID::eqLpfFreq, "EQ High Cutoff", Kind::number, 20, 20000, 0.01f, 20000 },
    { ID::eqLowMode, "EQ Low Mode", Kind::choice, 0, 1, 1, 0 },
    { ID::eqHighMode, "EQ High Mode", Kind::choice, 0, 1, 1, 0 },
    { ID::compEnabled, "Comp On", Kind::boolean, 0, 1, 1, 0 },
    { ID::compAmount, "Comp Amount", Kind::number, 0, 100, 0.01f, 0 },
    { ID::compTransients, "Transients", Kind::number, -100, 100, 0.01f, 0 },
    { ID::compAttack, "Attack", Kind::number, 0.1f, 50, 0.01f, 1 },
    { ID::compRelease, "Release", Kind::number, 20, 500, 0.1f, 80 },
    { ID::boomEnabled, "Boom On", Kind::boolean, 0, 1, 1, 0 },
    { ID::compBoomAmount, "Boom Amount", Kind::number, 0, 100, 0.01f, 0 },
    { ID::compBoomFreq, "Boom Freq", Kind::number, 30, 150, 0.01f, 60 },
    { ID::compBoomDecay, "Boom Decay", Kind::number, 0, 100, 0.01f, 50 },
    { ID::compBoomSolo, "Boom Solo", Kind::boolean, 0, 1, 1, 0 },
    { ID::distEnabled, "Dist On", Kind::boolean, 0, 1, 1, 0 },
    { ID::distDrive, "Drive", Kind::number, 0, 100, 0.01f, 0 },
    { ID::distMode, "Drive Mode", Kind::choice, 0, 3, 1, 3 },
    { ID::distCrunch, "Crunch", Kind::number, 0, 100, 0.01f, 0 },
    { ID::distDamp, "Damp", Kind::number, 2000, 20000, 0.01f, 20000 },
    { ID::tapeEnabled, "Tape On", Kind::boolean, 0, 1, 1, 0 },
    { ID::tapeSat, "Tape Sat", Kind::number, 0, 100, 0.01f, 0 },
    { ID::tapeWow, "Wow", Kind::number, 0, 100, 0.01f, 0 },
    { ID::tapeFlutter, "Flutter", Kind::number, 0, 100, 0.01f, 0 },
    { ID::tapeWear, "Wear", Kind::number, 0, 100, 0.01f, 0 },
    { ID::tapeFlux, "Flux", Kind::number, 0, 100, 0.01f, 0 },
    { ID::resEnabled, "Resampler On", Kind::boolean, 0, 1, 1, 0 },
    { ID::resSampleRate, "Sample Rate", Kind::number, 4000, 48000, 0.01f, 48000 },
    { ID::resBitDepth, "Bit Depth", Kind::number, 4, 16, 0.01f, 16 },
    { ID::resMix, "Resampler Mix", Kind::number, 0, 100, 0.01f, 0 },
    { ID::outputGain, "Output Gain", Kind::number, -24, 24, 0.01f, 0 },
    { ID::masterDryWet, "Dry/Wet", Kind::number, 0, 100, 0.01f, 100 },
    { ID::stereoWidth, "Stereo Width", Kind::number, 0, 200, 0.01f, 100 },
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Declared before processor, so it is constructed first and destroyed last.
    Lanternmoth::Testing::TempHome home;
    LanternmothAudioProcessor processor;

    // Looks a parameter up by ID through processor.parameters and dereferences the result.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesTheFortyOneParametersInTableOrderWithTheirDefaults)
{
    const auto& params = processor.getParameters();
    // Both the host's list and the table must hold 41 entries before the loop indexes them by
    // position.
    ASSERT_EQ (params.size(), 41);
    ASSERT_EQ (std::size (table), 41u);

    for (int i = 0; i < 41; ++i)
    {
        const Row& row = table[i];
        SCOPED_TRACE (row.id);
        // ASSERT, so a parameter that is not ranged stops its row before the pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        // A 100-character limit leaves every name in the table untruncated.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), "");

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised to 0..1, and convertFrom0to1 maps it back to plain units;
        // EQ Low Cutoff's default, for instance, must come back as 20.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.def, 1.0e-3f);
        // A freshly built processor must also hold its defaults as current values.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), row.def, 1.0e-3f);

        switch (row.kind)
        {
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
            case Kind::number: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
        }
    }
}

TEST_F (ParameterLayoutTest, ChoiceListsReadAsTheirItems)
{
    auto& oversampling = dynamic_cast<juce::AudioParameterChoice&> (param (ID::oversampling));
    EXPECT_EQ (oversampling.choices, juce::StringArray ({ "1x", "2x", "4x" }));
    EXPECT_EQ (oversampling.getCurrentChoiceName(), "2x");

    auto& mode = dynamic_cast<juce::AudioParameterChoice&> (param (ID::distMode));
    EXPECT_EQ (mode.choices, juce::StringArray ({ "Soft", "Medium", "Hard", "Thick Tube" }));
    EXPECT_EQ (mode.getCurrentChoiceName(), "Thick Tube");

    for (auto* id : { ID::eqLowMode, ID::eqHighMode })
    {
        auto& eqMode = dynamic_cast<juce::AudioParameterChoice&> (param (id));
        EXPECT_EQ (eqMode.choices, juce::StringArray ({ "Cut", "Shelf" }));
        EXPECT_EQ (eqMode.getCurrentChoiceName(), "Cut");
    }
}

TEST_F (ParameterLayoutTest, SkewedRangesPutTheirCentreWhereTheControlTravelIsHalfway)
{
    struct Case
    {
        const char* id;
        float centre, tolerance, skew;
    };
    // Centres are geometric means of the bounds: sqrt(20 × 20000) ≈ 632.456, sqrt(30 × 150) ≈
    // 67.08, sqrt(2000 × 20000) ≈ 6324.56 and sqrt(4000 × 48000) ≈ 13856.4. A negative tolerance
    // marks Attack and Release, whose skews are checked but whose centres are not.
    const Case cases[] = {
        { ID::eqHpfFreq, 632.456f, 0.01f, 0.198894f },
        { ID::eqLpfFreq, 632.456f, 0.01f, 0.198894f },
        { ID::compBoomFreq, 67.08f, 0.01f, 0.590235f },
        { ID::distDamp, 6324.56f, 0.01f, 0.486057f },
        { ID::resSampleRate, 13856.4f, 0.01f, 0.463313f },
        { ID::compAttack, 0.0f, -1.0f, 0.3f },
        { ID::compRelease, 0.0f, -1.0f, 0.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = param (c.id);
        // With skew k, half travel maps to start + (end − start) · 0.5^(1/k). For 20..20000 and k
        // 0.198894, 0.5^5.028 ≈ 0.0307, giving 20 + 612.5 ≈ 632.5 Hz.
        EXPECT_NEAR (p.getNormalisableRange().skew, c.skew, 1.0e-5f);
        if (c.tolerance > 0.0f)
        {
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), c.centre, c.tolerance);
        }
    }
}

TEST_F (ParameterLayoutTest, ValuesSnapToTheirSteps)
{
    // Release steps by 0.1, so 80.04 falls to 80.0 and 80.06 rises to 80.1; Magnitude and Attack
    // step by 0.01.
    EXPECT_FLOAT_EQ (param (ID::compRelease).getNormalisableRange().snapToLegalValue (80.04f), 80.0f);
    EXPECT_FLOAT_EQ (param (ID::compRelease).getNormalisableRange().snapToLegalValue (80.06f), 80.1f);
    EXPECT_NEAR (param (ID::magnitude).getNormalisableRange().snapToLegalValue (33.333f), 33.33f, 1.0e-4f);
    EXPECT_NEAR (param (ID::compAttack).getNormalisableRange().snapToLegalValue (1.234f), 1.23f, 1.0e-4f);
}

TEST (ParameterLayout, LogCentreRangeFollowsTheGeometricMean)
{
    // The geometric mean of 100 and 10000 is 1000, which the range must put at half travel.
    const auto range = Lanternmoth::makeLogCentreRange (100.0f, 10000.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ (range.interval, 0.01f);
    // IDs made by makeParameterID carry version hint 1, as every host-visible parameter checked
    // above does.
    EXPECT_EQ (Lanternmoth::makeParameterID ("magnitude").getVersionHint(), 1);
}
