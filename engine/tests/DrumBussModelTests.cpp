// The drum-buss module against its reference model (engine/tests/models), on
// the same drum loop, for a table of settings that reaches every curve,
// ramp and fade, at three rates, mono and stereo, in odd block sizes.
#include "engine/DrumBussModule.h"
#include "engine/tests/ModelTestSupport.h"
#include "engine/tests/models/DrumBussModel.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Lanternmoth::DrumBussModule;
using Lanternmoth::Models::DrumBussModel;
using namespace Lanternmoth::Testing;

struct Settings
{
    float comp = 0.0f, attack = 1.0f, release = 80.0f, drive = 0.0f;
    int mode = DrumBussModule::thickTube;
    float crunch = 0.0f, damp = 20000.0f, boomAmount = 0.0f, boomFreq = 60.0f, boomDecay = 50.0f;
    bool solo = false;
    float transients = 0.0f;
};

template <typename Module>
void apply (Module& m, const Settings& s)
{
    m.setCompAmount (s.comp);
    m.setAttack (s.attack);
    m.setRelease (s.release);
    m.setDrive (s.drive);
    m.setDriveMode (s.mode);
    m.setCrunch (s.crunch);
    m.setDamp (s.damp);
    m.setBoomAmount (s.boomAmount);
    m.setBoomFreq (s.boomFreq);
    m.setBoomDecay (s.boomDecay);
    m.setBoomSolo (s.solo);
    m.setTransients (s.transients);
}

// Settings that take effect from a sample on.
struct Change
{
    int at;
    Settings settings;
};

struct Case
{
    std::string name;
    std::vector<Change> schedule;
    Tolerance tolerance;
};

// The drive's 20 Hz high-pass (40 Hz at twice the rate) keeps single-
// precision states with poles close to 1: their rounding drifts slowly, by
// up to ~1.5e-3 at 96 kHz. That drift hardly changes from one sample to the
// next, so the difference's steps are held tightly (Hard's shelf drifts a
// little faster).
const Tolerance driveTolerance { 2.5e-3, 2.5e-5 };
const Tolerance hardDriveTolerance { 2.5e-3, 2.5e-4 };
// The compressor's 80 Hz side-chain high-pass drifts likewise, and moves the
// gain by a few hundred-thousandths.
const Tolerance compressorTolerance { 1.5e-4, 1.0e-4 };

// An amount just above where a stage switches off (its threshold is a
// thousandth of a percent, or zero): a stage that stayed off there, or that
// came on only from a few percent, would differ from the model.
constexpr float barely = 0.02f;

Settings with (std::function<void (Settings&)> edit)
{
    Settings s;
    edit (s);
    return s;
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    const auto add = [&all] (std::string name, std::vector<Change> schedule, Tolerance tolerance) {
        all.push_back ({ std::move (name), std::move (schedule), tolerance });
    };

    add ("Neutral", { { 0, {} } }, { 0.0 });

    // Compressor: amount, detector times, its ramps in and out.
    add ("CompressorGentle",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.comp = 30;
                        s.attack = 5;
                        s.release = 120;
                    }) } },
         { 3.0e-5 });
    add ("CompressorFullFast",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.comp = 100;
                        s.attack = 0.1f;
                        s.release = 20;
                    }) },
           { 9000, {} } },
         compressorTolerance);
    add ("CompressorSlow",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.comp = 70;
                        s.attack = 50;
                        s.release = 500;
                    }) },
           { 6000, with (
                       [] (Settings& s)
                       {
                           s.comp = 20;
                           s.attack = 50;
                           s.release = 500;
                       }) } },
         compressorTolerance);

    // Every drive curve across its range, with its ramps and fades.
    for (int mode = 0; mode < 4; ++mode)
    {
        const auto drive = [mode] (float amount)
        {
            return with (
                [=] (Settings& s)
                {
                    s.drive = amount;
                    s.mode = mode;
                });
        };
        add ("Drive" + std::to_string (mode) + "Range",
             { { 0, drive (100) }, { 5000, drive (35) }, { 9000, drive (0) }, { 12000, drive (70) } },
             mode == DrumBussModule::hard ? hardDriveTolerance : driveTolerance);
        // Barely above zero: the shelf (Hard) and the high-pass without the curve.
        add ("Drive" + std::to_string (mode) + "FiltersOnly", { { 0, drive (1) } }, driveTolerance);
    }

    // Crunch across its fade table: warm-up, fade in, on, fade out, and
    // switched back and forth in the middle of each.
    const auto crunch = [] (float amount) { return with ([=] (Settings& s) { s.crunch = amount; }); };
    const Tolerance crunchTolerance { 5.0e-6 };
    add ("CrunchLight", { { 0, crunch (10) } }, crunchTolerance);
    add ("CrunchFull", { { 0, crunch (100) }, { 8000, crunch (0) } }, crunchTolerance);
    add ("CrunchFadeTable",
         { { 0, crunch (50) },
           { 40, crunch (0) },     // off during the warm-up
           { 2000, crunch (60) },  //
           { 2100, crunch (0) },   // off while fading in
           { 2120, crunch (80) },  // on again while fading out
           { 5000, crunch (0) },   // off when fully on
           { 5030, crunch (30) },  // on while fading out
           { 9000, crunch (0) } }, //
         crunchTolerance);

    // Boom: tuning, decay, amount, solo in and out.
    const Tolerance boomTolerance { 2.0e-5 };
    add ("BoomLowShortDecay",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.boomAmount = 80;
                        s.boomFreq = 30;
                        s.boomDecay = 0;
                    }) } },
         boomTolerance);
    add ("BoomHighLongDecay",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.boomAmount = 50;
                        s.boomFreq = 150;
                        s.boomDecay = 100;
                    }) } },
         boomTolerance);
    add ("BoomSolo",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.boomAmount = 60;
                        s.boomFreq = 75;
                        s.solo = true;
                    }) },
           { 6000, with (
                       [] (Settings& s)
                       {
                           s.boomAmount = 60;
                           s.boomFreq = 75;
                       }) },
           { 10000, with ([] (Settings& s) { s.solo = true; }) } },
         boomTolerance);

    // Solo with no amount: a thousandth of the resonator, not silence.
    add ("BoomSoloAtZeroAmount",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.boomFreq = 45;
                        s.boomDecay = 80;
                        s.solo = true;
                    }) } },
         boomTolerance);

    // Transients both ways, with their decay gain.
    for (const float t : { 100.0f, 40.0f, -40.0f, -100.0f })
        add ((t > 0 ? "TransientsUp" : "TransientsDown") + std::to_string ((int) std::abs (t)),
             { { 0, with ([=] (Settings& s) { s.transients = t; }) } }, { 1.2e-4 });

    // Damp alone, and the section fading out when it goes neutral.
    for (const float hz : { 2000.0f, 6000.0f, 18000.0f })
        add ("Damp" + std::to_string ((int) hz),
             { { 0, with ([=] (Settings& s) { s.damp = hz; }) },
               { 9000, {} },
               { 12000, with ([=] (Settings& s) { s.damp = hz; }) } },
             { 5.0e-6 });

    // Each stage barely on; the damp just below where it stops. The make-up
    // gain's ramp up from 1 takes single-precision steps close to the float
    // spacing there, which leaves it off by up to ~1e-4 until it lands: the
    // compressor needs a tenth of a percent to stand out from that.
    add ("CompressorBarelyOn", { { 0, with ([] (Settings& s) { s.comp = 0.1f; }) } }, compressorTolerance);
    add ("DriveBarelyOn", { { 0, with ([] (Settings& s) { s.drive = barely; }) } }, driveTolerance);
    add ("CrunchBarelyOn", { { 0, crunch (barely) } }, crunchTolerance);
    add ("BoomBarelyOn", { { 0, with ([] (Settings& s) { s.boomAmount = barely; }) } }, boomTolerance);
    add ("TransientsBarelyUp", { { 0, with ([] (Settings& s) { s.transients = barely; }) } }, { 1.2e-4 });
    add ("TransientsBarelyDown", { { 0, with ([] (Settings& s) { s.transients = -barely; }) } }, { 1.2e-4 });
    add ("DampBarelyOn", { { 0, with ([] (Settings& s) { s.damp = 18990.0f; }) } }, { 5.0e-6 });

    add ("Everything",
         { { 0, with (
                    [] (Settings& s)
                    {
                        s.comp = 60;
                        s.attack = 3;
                        s.release = 150;
                        s.drive = 70;
                        s.mode = DrumBussModule::hard;
                        s.crunch = 50;
                        s.damp = 8000;
                        s.boomAmount = 50;
                        s.boomFreq = 50;
                        s.boomDecay = 70;
                        s.transients = 40;
                    }) } },
         { 5.0e-3, 2.0e-4 });
    return all;
}

std::string caseName (const ::testing::TestParamInfo<Case>& c) { return c.param.name; }
// Test logs name a case rather than dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class DrumBussAgainstModel : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (DrumBussAgainstModel, MatchesTheReferenceModel)
{
    const auto& c = GetParam();
    constexpr int length = 16384, maxBlock = 512;
    std::vector<int> changes;
    for (const auto& change : c.schedule)
        changes.push_back (change.at);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            DrumBussModule module;
            DrumBussModel model;
            module.prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
            model.prepare (rate, maxBlock, channels);

            auto engine = drumLoop (rate, length, channels);
            auto reference = toDouble (engine);
            // The dry copy as the processor gives it: the input delayed by the latency.
            const int latency = module.latencySamples.load() + DrumBussModule::bandSectionDelay;
            ASSERT_EQ (model.latencySamples() + 24, latency);
            juce::AudioBuffer<float> engineDry (channels, length);
            engineDry.clear();
            for (int ch = 0; ch < channels; ++ch)
                engineDry.copyFrom (ch, latency, engine, ch, 0, length - latency);
            auto referenceDry = toDouble (engineDry);

            juce::dsp::AudioBlock<float> engineBlock (engine), engineDryBlock (engineDry);
            juce::dsp::AudioBlock<double> referenceBlock (reference), referenceDryBlock (referenceDry);
            double worstGainReduction = 0.0;
            forEachScheduledBlock (length, changes, oddBlockSizes,
                                   [&] (int offset, int n)
                                   {
                                       for (const auto& change : c.schedule)
                                           if (change.at == offset)
                                           {
                                               apply (module, change.settings);
                                               apply (model, change.settings);
                                           }
                                       const auto o = (size_t) offset, size = (size_t) n;
                                       module.process (engineBlock.getSubBlock (o, size));
                                       module.processDryCompensation (engineDryBlock.getSubBlock (o, size));
                                       model.process (referenceBlock.getSubBlock (o, size));
                                       model.processDryCompensation (referenceDryBlock.getSubBlock (o, size));
                                       worstGainReduction = juce::jmax (
                                           worstGainReduction,
                                           std::abs (module.gainReductionDb.load() - model.gainReductionDb));
                                   });

            EXPECT_TRUE (allFinite (engine));
            expectAgreement (engine, reference, c.tolerance);
            expectAgreement (engineDry, referenceDry, c.tolerance);
            EXPECT_LE (worstGainReduction, 3.0e-3); // dB
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, DrumBussAgainstModel, ::testing::ValuesIn (cases()), caseName);
