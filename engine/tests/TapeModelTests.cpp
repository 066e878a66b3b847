// The tape module against its reference model (engine/tests/models):
// saturation and its ramp, wear, dropouts, wow, flutter, drift, scrape and
// flux, the mix amount, with and without a dry signal riding the delay, at
// three rates, mono and stereo, in odd block sizes. Both use the same seed,
// so they draw the same random targets.
#include "engine/TapeModule.h"
#include "engine/tests/ModelTestSupport.h"
#include "engine/tests/models/TapeModel.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using Lanternmoth::TapeModule;
using Lanternmoth::Models::TapeModel;
using namespace Lanternmoth::Testing;

constexpr juce::int64 seed = 1234;

struct Settings
{
    float saturation = 0.0f, wow = 0.0f, flutter = 0.0f, wear = 0.0f, flux = 0.0f, mixAmount = 1.0f;
};

struct Case
{
    std::string name;
    std::vector<std::pair<int, Settings>> schedule;
    Tolerance tolerance;
};

const Tolerance still { 2.0e-5 };
// Moving reads: the module's single-precision read positions (see below).
const Tolerance moving { 2.5e-4 };

template <typename Tape>
void apply (Tape& tape, const Settings& s)
{
    tape.setSaturation (s.saturation);
    tape.setWow (s.wow);
    tape.setFlutter (s.flutter);
    tape.setWear (s.wear);
    tape.setFlux (s.flux);
    tape.setMixAmount (s.mixAmount);
}

std::vector<Case> cases()
{
    return {
        { "Plain", { { 0, {} } }, { 0.0 } },
        // Each control alone just above zero, where the module leaves the plain
        // delay (and the wear its low-pass): a control that switched on only
        // from a few percent would differ. The wear's low-pass and dropouts
        // grow with it and its square: on these tones it shows from about two
        // percent.
        { "SaturationBarelyOn", { { 0, { 0.02f } } }, still },
        { "WowBarelyOn", { { 0, { 0.0f, 0.02f } } }, moving },
        { "FlutterBarelyOn", { { 0, { 0.0f, 0.0f, 0.02f } } }, moving },
        { "WearBarelyOn", { { 0, { 0.0f, 0.0f, 0.0f, 2.0f } } }, still },
        { "FluxBarelyOn", { { 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.02f } } }, moving },
        { "SaturationAndItsRamp", { { 0, { 30.0f } }, { 20000, { 100.0f } }, { 35000, {} } }, still },
        { "Wow", { { 0, { 0.0f, 60.0f } } }, moving },
        { "FullWow", { { 0, { 0.0f, 100.0f } } }, moving },
        { "Flutter", { { 0, { 0.0f, 0.0f, 70.0f } } }, moving },
        { "Wear", { { 0, { 0.0f, 0.0f, 0.0f, 50.0f } } }, still },
        { "FullWear", { { 0, { 0.0f, 0.0f, 0.0f, 100.0f } } }, still },
        { "Flux", { { 0, { 0.0f, 0.0f, 0.0f, 0.0f, 50.0f } } }, moving },
        { "FullFlux", { { 0, { 0.0f, 0.0f, 0.0f, 0.0f, 100.0f } } }, moving },
        { "Everything", { { 0, { 50.0f, 50.0f, 50.0f, 50.0f, 50.0f } } }, moving },
        { "EverythingFull", { { 0, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } } }, moving },
        { "StillDelayKeepsSaturationAndWear", { { 0, { 60.0f, 80.0f, 80.0f, 70.0f, 60.0f, 0.0f } } }, still },
        { "HalfMixAmount", { { 0, { 20.0f, 70.0f, 40.0f, 30.0f, 40.0f, 0.5f } } }, moving },
    };
}

std::string caseName (const ::testing::TestParamInfo<Case>& c) { return c.param.name; }
// Test logs name a case rather than dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class TapeAgainstModel : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (TapeAgainstModel, MatchesTheReferenceModel)
{
    const auto& c = GetParam();
    constexpr int length = 48000;
    const auto changes = changeOffsets (c.schedule);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
            for (const bool withDry : { true, false })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)"
                              + (withDry ? ", with dry" : ""));
                TapeModule tape;
                TapeModel model;
                tape.setRandomSeed (seed);
                model.setRandomSeed (seed);
                tape.prepare ({ rate, 512, (juce::uint32) channels });
                model.prepare (rate);

                // The tones of the loop: the module reads its rings at single-
                // precision positions, whose rounding moves a read by up to a
                // thousandth of a sample; on the loop's noise that alone would
                // be ~1e-3.
                auto engine = drumLoop (rate, length, channels, 1, 0.0);
                engine.applyGain (1.3f);
                auto engineDry = drumLoop (rate, length, channels, 7, 0.0);
                auto reference = toDouble (engine);
                auto referenceDry = toDouble (engineDry);
                juce::dsp::AudioBlock<float> engineBlock (engine), engineDryBlock (engineDry);
                juce::dsp::AudioBlock<double> referenceBlock (reference), referenceDryBlock (referenceDry);
                forEachScheduledBlock (
                    length, changes, oddBlockSizes,
                    [&] (int offset, int n)
                    {
                        for (const auto& [at, settings] : c.schedule)
                            if (at == offset)
                            {
                                apply (tape, settings);
                                apply (model, settings);
                            }
                        const auto o = (size_t) offset, size = (size_t) n;
                        const auto dry = engineDryBlock.getSubBlock (o, size);
                        const auto dryReference = referenceDryBlock.getSubBlock (o, size);
                        tape.processWithDry (engineBlock.getSubBlock (o, size), withDry ? &dry : nullptr);
                        model.processWithDry (referenceBlock.getSubBlock (o, size), withDry ? &dryReference : nullptr);
                    });

                expectAgreement (engine, reference, c.tolerance);
                expectAgreement (engineDry, referenceDry, c.tolerance);
            }
}

INSTANTIATE_TEST_SUITE_P (Settings, TapeAgainstModel, ::testing::ValuesIn (cases()), caseName);
