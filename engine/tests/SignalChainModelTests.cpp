// The processor's whole chain against the chain of reference models
// (engine/tests/models): gain laws and their ramps, magnitude and the
// per-module amounts, dry/wet, width, switches, bypass and the soft clip,
// then a few built-in presets, at three rates, mono and stereo, in odd and
// oversized blocks. Parameters are set as a host sets them; the model reads
// the plain values the processor holds, by ID.
#include "engine/ParameterIDs.h"
#include "engine/tests/ModelTestSupport.h"
#include "engine/tests/models/ChainModel.h"
#include "presets/BuiltInPresets.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using Lanternmoth::Models::ChainModel;
using namespace Lanternmoth::Testing;

using Values = std::vector<std::pair<juce::String, float>>;

struct Change
{
    int at;
    Values values;
    bool hostBypass = false;
};

struct Case
{
    std::string name;
    std::vector<Change> schedule;
    Tolerance tolerance;
};

// With the drive on, its high-pass's slow single-precision drift (see
// DrumBussModelTests) passes the boom's resonance and the soft clip, which
// turns it into steps where it flattens peaks; the tape's moving reads add
// their rounding (see TapeModelTests). Such settings are held to 3e-3.
const Tolerance wholeChain { 3.0e-3, 3.0e-3 };

// A built-in preset's values, as its text gives them.
Values presetValues (const juce::String& name)
{
    for (const auto& preset : Lanternmoth::getFactoryPresets())
        if (preset.name == name)
        {
            Values values;
            if (auto xml = juce::parseXML (preset.xml))
                for (auto* param : xml->getChildIterator())
                    values.push_back (
                        { param->getStringAttribute ("id"), (float) param->getDoubleAttribute ("value") });
            return values;
        }
    ADD_FAILURE() << "no built-in preset named " << name;
    return {};
}

const Values everyModule { { ID::compEnabled, 1 },  { ID::compAmount, 50 },       { ID::compTransients, 30 },
                           { ID::distEnabled, 1 },  { ID::distDrive, 40 },        { ID::distCrunch, 30 },
                           { ID::distDamp, 9000 },  { ID::boomEnabled, 1 },       { ID::compBoomAmount, 40 },
                           { ID::tapeEnabled, 1 },  { ID::tapeSat, 40 },          { ID::tapeWow, 30 },
                           { ID::tapeFlutter, 30 }, { ID::tapeWear, 30 },         { ID::tapeFlux, 20 },
                           { ID::resEnabled, 1 },   { ID::resSampleRate, 16000 }, { ID::resBitDepth, 10 },
                           { ID::resMix, 50 },      { ID::eqHpfFreq, 60 },        { ID::eqLpfFreq, 12000 } };

Values plus (Values a, const Values& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases()
{
    std::vector<Case> all {
        { "Defaults", { { 0, {} } }, { 1.0e-6 } },
        { "InputGainLawAndRamps",
          { { 0, { { ID::inputGain, -12 }, { ID::eqHpfFreq, 100 }, { ID::eqHighMode, 1 }, { ID::eqLpfFreq, 5000 } } },
            { 6000, { { ID::inputGain, 6 } } },
            { 12000, { { ID::inputGain, 0 } } } },
          { 3.0e-4, 6.0e-5 } },
        { "OutputGainDryWetAndWidthWithRamps",
          { { 0,
              { { ID::outputGain, -6 },
                { ID::masterDryWet, 30 },
                { ID::stereoWidth, 0 },
                { ID::compEnabled, 1 },
                { ID::compAmount, 60 } } },
            { 5000, { { ID::outputGain, 3 }, { ID::stereoWidth, 200 } } },
            { 9000, { { ID::masterDryWet, 85 }, { ID::stereoWidth, 60 }, { ID::outMagnitude, 50 } } } },
          { 1.0e-4 } },
        { "SoftClip", { { 0, { { ID::inputGain, 18 } } } }, { 1.0e-6 } },
        { "MagnitudeScalesEveryAmount", { { 0, plus (everyModule, { { ID::magnitude, 50 } }) } }, wholeChain },
        { "PerModuleAmounts",
          { { 0, plus (everyModule, { { ID::drumBussMagnitude, 40 },
                                      { ID::tapeMagnitude, 60 },
                                      { ID::resMagnitude, 70 },
                                      { ID::outMagnitude, 80 } }) } },
          wholeChain },
        { "SwitchesOnAndOff",
          { { 0, plus (everyModule, { { ID::distMode, 2 }, { ID::compBoomSolo, 1 } }) },
            { 4000,
              { { ID::compEnabled, 0 }, { ID::distEnabled, 0 }, { ID::boomEnabled, 0 }, { ID::tapeEnabled, 0 } } },
            { 8000, { { ID::distEnabled, 1 }, { ID::tapeEnabled, 1 } } },
            { 12000, { { ID::resEnabled, 0 }, { ID::compBoomSolo, 0 } } } },
          wholeChain },
        { "BypassBothWays",
          { { 0, everyModule },
            { 3000, { { ID::bypass, 1 } } },
            { 6000, { { ID::bypass, 0 } } },
            { 9000, {}, true },
            { 12000, {} } },
          wholeChain },
    };
    for (const char* name :
         { "Boom-Bap Bus", "Vinyl Drums", "Lo-Fi Cassette", "Parallel Smash", "808 Punch", "Wide & Warm", "Hard Clip" })
    {
        std::string testName;
        for (const char ch : std::string (name))
            if (std::isalnum ((unsigned char) ch))
                testName += ch;
        all.push_back ({ "Preset" + testName, { { 0, presetValues (name) } }, wholeChain });
    }
    return all;
}

void readParameters (LanternmothAudioProcessor& processor, ChainModel& model)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            model.parameters[ranged->getParameterID()] =
                processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
}

std::string caseName (const ::testing::TestParamInfo<Case>& c) { return c.param.name; }
// Test logs name a case rather than dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class ChainAgainstModel : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ChainAgainstModel, MatchesTheChainOfModels)
{
    const auto& c = GetParam();
    constexpr int length = 16384, prepared = 512;
    constexpr juce::int64 seed = 99;
    std::vector<int> changes;
    for (const auto& change : c.schedule)
        changes.push_back (change.at);
    const std::vector<int> sizes { 37, 128, 1, 700, 64, 1300, 3, 512, 255 };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            ProcessorHarness h;
            ChainModel model;
            bool hostBypass = false;
            const auto applyChange = [&] (const Change& change)
            {
                for (const auto& [id, value] : change.values)
                    h.set (id.toRawUTF8(), value);
                hostBypass = change.hostBypass;
                model.hostBypass = change.hostBypass;
                readParameters (h.processor, model);
            };
            applyChange (c.schedule.front());
            h.processor.setTapeRandomSeed (seed);
            model.setTapeSeed (seed);
            h.prepare (rate, prepared, channels);
            model.prepare (rate, prepared, channels);

            auto engine = drumLoop (rate, length, channels);
            auto reference = toDouble (engine);
            juce::MidiBuffer midi;
            forEachScheduledBlock (
                length, changes, sizes,
                [&] (int offset, int n)
                {
                    for (size_t k = 1; k < c.schedule.size(); ++k)
                        if (c.schedule[k].at == offset)
                            applyChange (c.schedule[k]);

                    float* e[2] = { engine.getWritePointer (0, offset), engine.getWritePointer (channels - 1, offset) };
                    juce::AudioBuffer<float> engineView (e, channels, n);
                    if (hostBypass)
                        h.processor.processBlockBypassed (engineView, midi);
                    else
                        h.processor.processBlock (engineView, midi);

                    double* r[2] = { reference.getWritePointer (0, offset),
                                     reference.getWritePointer (channels - 1, offset) };
                    juce::AudioBuffer<double> referenceView (r, channels, n);
                    model.processBlock (referenceView);

                    ASSERT_EQ (h.processor.computeLatencySamples(), model.latencySamples());
                });

            EXPECT_TRUE (allFinite (engine));
            expectAgreement (engine, reference, c.tolerance);
            // The meter follows peaks of outputs that differ by at most the tolerance.
            EXPECT_NEAR (h.processor.outputPeak.load(), model.outputPeak, juce::jmax (1.0e-6, c.tolerance.largest));
            EXPECT_NEAR (h.processor.drumBussModule.gainReductionDb.load(), model.gainReductionDb(), 3.0e-3);
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, ChainAgainstModel, ::testing::ValuesIn (cases()), caseName);
