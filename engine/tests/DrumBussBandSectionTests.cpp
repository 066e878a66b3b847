#include "engine/DrumBussBandSection.h"
#include "engine/tests/DrumBussTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Lanternmoth::DrumBussBandSection;
using namespace Lanternmoth::Testing;

namespace
{
constexpr int delay = DrumBussBandSection::delaySamples;
constexpr int fade = DrumBussBandSection::fadeSamples;
constexpr int blockSize = 64;

std::unique_ptr<DrumBussBandSection> makeSection (double rate, const std::function<void (DrumBussBandSection&)>& setup = {})
{
    auto section = std::make_unique<DrumBussBandSection>();
    if (setup)
        setup (*section);
    section->prepare (rate, blockSize);
    return section;
}

// Processes the signal in place in blocks; before the block that starts at
// `at` (a multiple of the block size), change is applied.
void run (DrumBussBandSection& section, juce::AudioBuffer<float>& signal, int at = -1,
          const std::function<void (DrumBussBandSection&)>& change = {})
{
    forEachBlock (signal, blockSize,
                  [&] (const juce::dsp::AudioBlock<float>& block, int offset)
                  {
                      if (offset == at && change)
                          change (section);
                      section.updateTargets();
                      section.process (block);
                  });
}

juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int samples)
{
    juce::AudioBuffer<float> out (input.getNumChannels(), input.getNumSamples());
    out.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        out.copyFrom (c, samples, input, c, 0, input.getNumSamples() - samples);
    return out;
}

const std::initializer_list<Partial> lowAndMid { { 100.0f, 0.4f }, { 1000.0f, 0.2f } };
} // namespace

TEST (DrumBussBandSection, NeutralControlsAreAnExactDelayAtEveryRateAndWidth)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            juce::Random random (7);
            juce::AudioBuffer<float> input (channels, 2000);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    input.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

            auto section = makeSection (rate, [] (DrumBussBandSection& s) { s.setDamp (19000.0f); });
            auto output = input;
            run (*section, output);

            EXPECT_FALSE (section->isActive());
            const auto expected = delayed (input, delay);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ (maxAbsDifference (output, expected, c, 0, input.getNumSamples()), 0.0f);
        }
}

TEST (DrumBussBandSection, TransientsAloneGiveTheOnsetGainToASteadyMidToneAndLeaveTheLowBand)
{
    constexpr double rate = 48000.0;
    const float onsetGain = std::pow (10.0f, 12.0f * 0.05f); // transients at 100

    for (const auto& [hz, low, high] : { std::tuple { 1000.0f, 0.8f * onsetGain, 1.01f * onsetGain },
                                         std::tuple { 40.0f, 0.97f, 1.04f } })
    {
        SCOPED_TRACE (hz);
        auto signal = makeTone ({ { hz, 0.25f } }, rate, 24000);
        auto section = makeSection (rate, [] (DrumBussBandSection& s) { s.setTransients (100.0f); });
        run (*section, signal);
        const float gain = peak (signal, 0, 12000, 24000) / 0.25f;
        EXPECT_GT (gain, low);
        EXPECT_LT (gain, high);
    }
}

TEST (DrumBussBandSection, CrunchRaisedFromZeroStaysCleanThenFadesInWithoutAStep)
{
    constexpr double rate = 48000.0;
    constexpr int at = 4800;
    const auto input = makeTone ({ { 300.0f, 0.3f }, { 1500.0f, 0.2f } }, rate, 9600);
    const auto damped = [] (DrumBussBandSection& s) { s.setDamp (10000.0f); };

    auto clean = input, switched = input, crunched = input;
    auto cleanSection = makeSection (rate, damped);
    auto switchedSection = makeSection (rate, damped);
    auto crunchedSection = makeSection (rate, [&] (DrumBussBandSection& s) { damped (s); s.setCrunch (100.0f); });
    run (*cleanSection, clean);
    run (*switchedSection, switched, at, [] (DrumBussBandSection& s) { s.setCrunch (100.0f); });
    run (*crunchedSection, crunched);

    // Warm-up: the crunch path fills unheard.
    EXPECT_EQ (maxAbsDifference (switched, clean, 0, 0, at + fade), 0.0f);
    // Fully crunched once the fade is done (give the damp filter's one-sample
    // memory a moment).
    EXPECT_GT (maxAbsDifference (crunched, clean, 0, at, at + 2 * fade), 0.05f);
    EXPECT_LT (maxAbsDifference (switched, crunched, 0, at + 2 * fade + 8, input.getNumSamples()), 1.0e-5f);
    // And no step on the way.
    const float steady = juce::jmax (maxStep (clean, 0, at, at + 4 * fade), maxStep (crunched, 0, at, at + 4 * fade));
    EXPECT_LT (maxStep (switched, 0, at, at + 4 * fade), 1.2f * steady);
}

TEST (DrumBussBandSection, CrunchLoweredToZeroFadesOutAndTheLastActiveControlFadesTheSectionToTheDelay)
{
    constexpr double rate = 48000.0;
    constexpr int at = 4800;
    const auto input = makeTone ({ { 300.0f, 0.3f }, { 1500.0f, 0.2f } }, rate, 9600);

    struct Case
    {
        const char* name;
        float dampHz;
    };
    for (const auto& c : { Case { "damp keeps the section on", 10000.0f }, Case { "crunch was the last control", 20000.0f } })
    {
        SCOPED_TRACE (c.name);
        auto reference = input, switched = input;
        auto referenceSection = makeSection (rate, [&] (DrumBussBandSection& s) { s.setDamp (c.dampHz); });
        auto switchedSection = makeSection (rate, [&] (DrumBussBandSection& s) { s.setDamp (c.dampHz); s.setCrunch (100.0f); });
        run (*referenceSection, reference);
        run (*switchedSection, switched, at, [] (DrumBussBandSection& s) { s.setCrunch (0.0f); });

        EXPECT_GT (maxAbsDifference (switched, reference, 0, at - fade, at), 0.05f);
        EXPECT_LT (maxAbsDifference (switched, reference, 0, at + 2 * fade, input.getNumSamples()), 1.0e-5f);
        const float steady = juce::jmax (maxStep (switched, 0, at - 4 * fade, at), maxStep (reference, 0, at, at + 4 * fade));
        EXPECT_LT (maxStep (switched, 0, at, at + 4 * fade), 1.2f * steady);
        EXPECT_EQ (switchedSection->isActive(), c.dampHz < 19000.0f);
        EXPECT_EQ (switchedSection->getCrunchFadeState(), 0);
    }
}

TEST (DrumBussBandSection, SwitchingTheSectionOnOrOffNeverSteps)
{
    constexpr double rate = 48000.0;
    constexpr int at = 4800;
    constexpr int length = 12000;
    const float bound = stepBound (lowAndMid, rate);
    const auto input = makeTone (lowAndMid, rate, length);
    const auto plainDelay = delayed (input, delay);

    struct Case
    {
        const char* name;
        std::function<void (DrumBussBandSection&)> on, off;
    };
    const Case cases[] {
        { "transients", [] (DrumBussBandSection& s) { s.setTransients (60.0f); }, [] (DrumBussBandSection& s) { s.setTransients (0.0f); } },
        { "negative transients", [] (DrumBussBandSection& s) { s.setTransients (-60.0f); }, [] (DrumBussBandSection& s) { s.setTransients (0.0f); } },
        { "boom", [] (DrumBussBandSection& s) { s.setBoomAmount (50.0f); }, [] (DrumBussBandSection& s) { s.setBoomAmount (0.0f); } },
        { "boom solo", [] (DrumBussBandSection& s) { s.setBoomSolo (true); s.setBoomAmount (100.0f); },
          [] (DrumBussBandSection& s) { s.setBoomSolo (false); s.setBoomAmount (0.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Switched on: from the plain delay into the bands.
        auto on = input;
        auto section = makeSection (rate);
        run (*section, on, at, c.on);
        EXPECT_EQ (maxAbsDifference (on, plainDelay, 0, 0, at), 0.0f);
        EXPECT_LT (maxStep (on, 0, at - fade, at + 2 * fade), 2.0f * bound);

        // Switched off: the ramps end, then the section fades to the delay.
        auto off = input;
        auto offSection = makeSection (rate, c.on);
        run (*offSection, off, at, c.off);
        const int rampEnd = at + (int) (rate * 0.02);
        const float before = juce::jmax (bound, maxStep (off, 0, at - 4 * fade, at));
        EXPECT_LT (maxStep (off, 0, at - fade, rampEnd + 4 * fade), 2.0f * before);
        EXPECT_EQ (maxAbsDifference (off, plainDelay, 0, rampEnd + 2 * blockSize + fade, length), 0.0f);
        EXPECT_FALSE (offSection->isActive());
    }
}

TEST (DrumBussBandSection, BoomSoloAtZeroAmountIsAThousandthOfTheFullResonator)
{
    constexpr double rate = 44100.0;
    auto full = makeTone ({ { 60.0f, 0.5f } }, rate, 8820);
    auto quiet = full;
    auto fullSection = makeSection (rate, [] (DrumBussBandSection& s) { s.setBoomSolo (true); s.setBoomAmount (100.0f); });
    auto quietSection = makeSection (rate, [] (DrumBussBandSection& s) { s.setBoomSolo (true); });
    run (*fullSection, full);
    run (*quietSection, quiet);

    const float fullPeak = peak (full, 0, 4410, 8820);
    EXPECT_GT (fullPeak, 0.1f);
    for (int i = 4410; i < 8820; i += 37)
        EXPECT_NEAR (quiet.getSample (0, i), 0.001f * full.getSample (0, i), 1.0e-6f * fullPeak);
}

TEST (DrumBussBandSection, DampCornerStaysBelowNyquist)
{
    // At 32 kHz both settings land on 0.48 x 32000 = 15360 Hz; at 44.1 kHz they differ.
    for (const auto& [rate, same] : { std::pair { 32000.0, true }, std::pair { 44100.0, false } })
    {
        SCOPED_TRACE (rate);
        auto a = makeTone ({ { 9000.0f, 0.3f }, { 14000.0f, 0.3f } }, rate, 4000);
        auto b = a;
        run (*makeSection (rate, [] (DrumBussBandSection& s) { s.setDamp (18000.0f); }), a);
        run (*makeSection (rate, [] (DrumBussBandSection& s) { s.setDamp (15360.0f); }), b);
        if (same)
            EXPECT_EQ (maxAbsDifference (a, b, 0, 0, 4000), 0.0f);
        else
            EXPECT_GT (maxAbsDifference (a, b, 0, 0, 4000), 1.0e-3f);
    }
}

TEST (DrumBussBandSection, DryCompensationGivesTheDryCopyTheWetCrossoverPhase)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;
    const std::initializer_list<Partial> partials { { 100.0f, 0.4f }, { 150.0f, 0.3f }, { 1000.0f, 0.2f } };
    auto wet = makeTone (partials, rate, length);
    auto dry = delayed (makeTone (partials, rate, length), delay);
    const auto uncompensated = dry;

    // Nearly neutral but active: only the damp corner is moved.
    auto section = makeSection (rate, [] (DrumBussBandSection& s) { s.setDamp (18999.0f); });
    juce::dsp::AudioBlock<float> wetBlock (wet), dryBlock (dry);
    for (int offset = 0; offset < length; offset += blockSize)
    {
        section->updateTargets();
        section->process (wetBlock.getSubBlock ((size_t) offset, blockSize));
        section->processDryCompensation (dryBlock.getSubBlock ((size_t) offset, blockSize));
    }

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_GT (maxAbsDifference (wet, uncompensated, c, 4800, length), 0.2f);
        EXPECT_LT (maxAbsDifference (wet, dry, c, 0, length), 0.01f);
    }
}
