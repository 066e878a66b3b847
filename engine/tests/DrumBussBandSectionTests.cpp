/*
 * Tests the drum buss band section on its own, feeding buffers through it in 64-sample blocks with
 * updateTargets called before each process call. Neutral controls must give a bit-exact delay of
 * delaySamples. Transients and boom must follow their bands, and the damp corner is clamped below
 * Nyquist. Crunch changes must cross-fade linearly over fadeSamples, and the section must fall
 * back to the plain delay once its last control returns to neutral. The CrunchSwitch helper
 * renders three runs from one input (never crunched, always crunched, and switched mid-stream), so
 * each fade can be checked against a blend of the two steady runs.
 */
#include "engine/DrumBussBandSection.h"
#include "engine/tests/DrumBussTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Lanternmoth::DrumBussBandSection;
using namespace Lanternmoth::Testing;

namespace
{
// Fixed delay through the section in samples; the dry reference is built from the input by
// shifting it by this amount.
constexpr int delay = DrumBussBandSection::delaySamples;
// Length of the crunch cross-fade in samples; the windows in the tests below are measured in
// multiples of it.
constexpr int fade = DrumBussBandSection::fadeSamples;
constexpr int blockSize = 64;

using Setup = std::function<void (DrumBussBandSection&)>;

// Applies the setup before prepare, so a section starts already on its final settings and does not
// fade in from neutral.
std::unique_ptr<DrumBussBandSection> makeSection (double rate, const Setup& setup = {})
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
    // updateTargets runs before every block, and a change lands before the update for its block,
    // so it takes effect starting at sample `at`.
    forEachBlock (signal, blockSize,
                  [&] (const juce::dsp::AudioBlock<float>& block, int offset)
                  {
                      if (offset == at && change)
                          change (section);
                      section.updateTargets();
                      section.process (block);
                  });
}

// Shifts each channel right by `samples` and leaves the first `samples` values zero. For example,
// with a shift of 3, input a b c d e becomes 0 0 0 a b; the tail that falls past the end is
// dropped.
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int samples)
{
    juce::AudioBuffer<float> out (input.getNumChannels(), input.getNumSamples());
    out.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        out.copyFrom (c, samples, input, c, 0, input.getNumSamples() - samples);
    return out;
}

// A 100 Hz and a 1 kHz partial, so the content falls on both sides of the section's band split.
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

            // Damp at 19000 counts as neutral: the section stays inactive and the output must
            // equal the shifted input exactly.
            auto section = makeSection (rate, [] (DrumBussBandSection& s) { s.setDamp (19000.0f); });
            auto output = input;
            run (*section, output);

            EXPECT_FALSE (section->isActive());
            const auto expected = delayed (input, delay);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ (maxDifference (output, expected, c, 0, input.getNumSamples()), 0.0f);
        }
}

TEST (DrumBussBandSection, TransientsAloneGiveTheOnsetGainToASteadyMidToneAndLeaveTheLowBand)
{
    constexpr double rate = 48000.0;
    // 10^(12 × 0.05) = 10^0.6 ≈ 3.98, which is +12 dB at transients 100.
    const float onsetGain = std::pow (10.0f, 12.0f * 0.05f); // transients at 100

    for (const auto& [hz, low, high] :
         { std::tuple { 1000.0f, 0.8f * onsetGain, 1.01f * onsetGain }, std::tuple { 40.0f, 0.97f, 1.04f } })
    {
        SCOPED_TRACE (hz);
        auto signal = makeTone ({ { hz, 0.25f } }, rate, 24000);
        auto section = makeSection (rate, [] (DrumBussBandSection& s) { s.setTransients (100.0f); });
        run (*section, signal);
        // Measured over the second half (samples 12000 to 24000) so that the section's start-up
        // has passed.
        const float gain = peak (signal, 0, 12000, 24000) / 0.25f;
        EXPECT_GT (gain, low);
        EXPECT_LT (gain, high);
    }
}

namespace
{
// Crunch switched at `at` against two steady runs: never crunched and always
// crunched. Transients keep the section on without a filter in the mid path
// that would blur the fade.
struct CrunchSwitch
{
    // The switch comes at 0.1 s into a 0.2 s run at 48 kHz.
    static constexpr double rate = 48000.0;
    static constexpr int at = 4800, length = 9600;
    juce::AudioBuffer<float> input = makeTone ({ { 300.0f, 0.3f }, { 1500.0f, 0.2f } }, rate, length);
    juce::AudioBuffer<float> clean = input, crunched = input, switched = input;
    std::unique_ptr<DrumBussBandSection> switchedSection;

    CrunchSwitch (float from, float to, float transients)
    {
        const auto base = [transients] (DrumBussBandSection& s) { s.setTransients (transients); };
        // Crunch at 0 with the same transients gives the clean reference; crunch at 100 gives the
        // crunched one.
        run (*makeSection (rate, base), clean);
        run (*makeSection (rate,
                           [&] (DrumBussBandSection& s)
                           {
                               base (s);
                               s.setCrunch (100.0f);
                           }),
             crunched);
        switchedSection = makeSection (rate,
                                       [&] (DrumBussBandSection& s)
                                       {
                                           base (s);
                                           s.setCrunch (from);
                                       });
        // Only the crunch changes at `at`; the transients stay the same in all three runs, so any
        // difference comes from the crunch path alone.
        run (*switchedSection, switched, at, [to] (DrumBussBandSection& s) { s.setCrunch (to); });
    }

    // The switched output is clean + fade x (crunched - clean) over the window.
    void expectFade (int from, const std::function<float (int)>& fadeAt) const
    {
        // Scales the tolerance by how far apart clean and crunched are in the window; the assert
        // keeps the comparison from being vacuous when the two nearly coincide.
        const auto scale = (float) maxDifference (crunched, clean, 0, from, from + fade);
        ASSERT_GT (scale, 0.05f);
        for (int k = 0; k < fade; ++k)
        {
            const int i = from + k;
            const float expected = fadeAt (k) * (crunched.getSample (0, i) - clean.getSample (0, i));
            // Tolerance is 5% of that scale, per sample k of the fade.
            EXPECT_NEAR (switched.getSample (0, i) - clean.getSample (0, i), expected, 0.05f * scale) << "k = " << k;
        }
    }

    float steadyStep() const
    {
        // Largest sample-to-sample step in the steady runs over the same window, the baseline that
        // a click-free switch must stay near.
        return juce::jmax (maxStep (clean, 0, at, at + 4 * fade), maxStep (crunched, 0, at, at + 4 * fade));
    }
};
} // namespace

TEST (DrumBussBandSection, CrunchRaisedFromZeroStaysCleanThenFadesInLinearly)
{
    const CrunchSwitch run (0.0f, 100.0f, 30.0f);
    // Warm-up: the crunch path fills its rings unheard.
    EXPECT_EQ (maxDifference (run.switched, run.clean, 0, 0, run.at + fade), 0.0f);
    // The fade-in runs from k = 0 at at + fade up to almost full weight at at + 2 × fade.
    run.expectFade (run.at + fade, [] (int k) { return (float) k / fade; });
    // From 32 samples after the fade, the output matches the always-crunched run to within 1e-5.
    EXPECT_LT (maxDifference (run.switched, run.crunched, 0, run.at + 2 * fade + 32, run.length), 1.0e-5f);
    EXPECT_LT (maxStep (run.switched, 0, run.at, run.at + 4 * fade), 1.2f * run.steadyStep());
}

TEST (DrumBussBandSection, CrunchLoweredToZeroFadesOutLinearly)
{
    const CrunchSwitch run (100.0f, 0.0f, 30.0f);
    // Unlike the raise, the fade-out starts without a warm-up, so the output still equals the
    // crunched run only up to and including sample `at`.
    EXPECT_EQ (maxDifference (run.switched, run.crunched, 0, 0, run.at + 1), 0.0f);
    run.expectFade (run.at + 1, [] (int k) { return 1.0f - (float) k / fade; });
    EXPECT_LT (maxDifference (run.switched, run.clean, 0, run.at + 2 * fade + 32, run.length), 1.0e-5f);
    EXPECT_LT (maxStep (run.switched, 0, run.at, run.at + 4 * fade), 1.2f * run.steadyStep());
    // A fade state of 0 means the fade has finished and no fade is running.
    EXPECT_EQ (run.switchedSection->getCrunchFadeState(), 0);
}

TEST (DrumBussBandSection, CrunchAsTheLastActiveControlFadesTheSectionToThePlainDelay)
{
    // With transients 0, crunch is the only active control, so the clean run (crunch 0) should be
    // exactly the plain delay.
    const CrunchSwitch run (100.0f, 0.0f, 0.0f);
    const auto plainDelay = delayed (run.input, delay);
    EXPECT_EQ (maxDifference (run.clean, plainDelay, 0, 0, run.length), 0.0f);
    // One sample after the fade ends, the section has switched itself to the bare delay, and the
    // output must match it bit for bit.
    EXPECT_EQ (maxDifference (run.switched, plainDelay, 0, run.at + fade + 1, run.length), 0.0f);
    EXPECT_LT (maxStep (run.switched, 0, run.at, run.at + 4 * fade), 1.2f * run.steadyStep());
    EXPECT_FALSE (run.switchedSection->isActive());
    EXPECT_EQ (run.switchedSection->getCrunchFadeState(), 0);
}

TEST (DrumBussBandSection, SwitchingTheSectionOnOrOffNeverSteps)
{
    constexpr double rate = 48000.0;
    constexpr int at = 4800;
    constexpr int length = 12000;
    // Bound from the test support for this pair of partials at this rate, used as the step limit
    // for a clean signal.
    const float bound = stepBound (lowAndMid, rate);
    const auto input = makeTone (lowAndMid, rate, length);
    const auto plainDelay = delayed (input, delay);

    struct Case
    {
        const char* name;
        std::function<void (DrumBussBandSection&)> on, off;
    };
    const Case cases[] {
        { "transients", [] (DrumBussBandSection& s) { s.setTransients (60.0f); },
          [] (DrumBussBandSection& s) { s.setTransients (0.0f); } },
        { "negative transients", [] (DrumBussBandSection& s) { s.setTransients (-60.0f); },
          [] (DrumBussBandSection& s) { s.setTransients (0.0f); } },
        { "boom", [] (DrumBussBandSection& s) { s.setBoomAmount (50.0f); },
          [] (DrumBussBandSection& s) { s.setBoomAmount (0.0f); } },
        { "boom solo",
          [] (DrumBussBandSection& s)
          {
              s.setBoomSolo (true);
              s.setBoomAmount (100.0f);
          },
          [] (DrumBussBandSection& s)
          {
              s.setBoomSolo (false);
              s.setBoomAmount (0.0f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Switched on: from the plain delay into the bands.
        auto on = input;
        auto section = makeSection (rate);
        run (*section, on, at, c.on);
        EXPECT_EQ (maxDifference (on, plainDelay, 0, 0, at), 0.0f);
        // Switching on from neutral may at most double the bound in a window that spans the
        // change.
        EXPECT_LT (maxStep (on, 0, at - fade, at + 2 * fade), 2.0f * bound);

        // Switched off: the ramps end, then the section fades to the delay.
        auto off = input;
        auto offSection = makeSection (rate, c.on);
        run (*offSection, off, at, c.off);
        // Parameter ramps last 0.02 s, which at 48 kHz ends 960 samples after the switch (sample
        // 5760).
        const int rampEnd = at + (int) (rate * 0.02);
        // The reference step is the larger of the bound and the step measured just before the
        // switch, since the active section may already step more than the clean tone.
        const float before = juce::jmax (bound, maxStep (off, 0, at - 4 * fade, at));
        EXPECT_LT (maxStep (off, 0, at - fade, rampEnd + 4 * fade), 2.0f * before);
        // Two blocks after the ramps end (one for the section to notice it is neutral, one more
        // for the fade to start), plus the fade itself, the output must be the exact plain delay.
        EXPECT_EQ (maxDifference (off, plainDelay, 0, rampEnd + 2 * blockSize + fade, length), 0.0f);
        EXPECT_FALSE (offSection->isActive());
    }
}

TEST (DrumBussBandSection, BoomSoloAtZeroAmountIsAThousandthOfTheFullResonator)
{
    constexpr double rate = 44100.0;
    // A 60 Hz tone lasting 0.2 s at 44.1 kHz.
    auto full = makeTone ({ { 60.0f, 0.5f } }, rate, 8820);
    auto quiet = full;
    auto fullSection = makeSection (rate,
                                    [] (DrumBussBandSection& s)
                                    {
                                        s.setBoomSolo (true);
                                        s.setBoomAmount (100.0f);
                                    });
    // Solo with the amount left at its starting value; the check below expects the output at 0.001
    // times the full resonator's.
    auto quietSection = makeSection (rate, [] (DrumBussBandSection& s) { s.setBoomSolo (true); });
    run (*fullSection, full);
    run (*quietSection, quiet);

    const float fullPeak = peak (full, 0, 4410, 8820);
    EXPECT_GT (fullPeak, 0.1f);
    // Samples every 37th point of the second half rather than all of them; the tolerance is one
    // millionth of the full peak.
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
            EXPECT_EQ (maxDifference (a, b, 0, 0, 4000), 0.0f);
        else
            EXPECT_GT (maxDifference (a, b, 0, 0, 4000), 1.0e-3f);
    }
}

TEST (DrumBussBandSection, DryCompensationGivesTheDryCopyTheWetCrossoverPhase)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;
    const std::initializer_list<Partial> partials { { 100.0f, 0.4f }, { 150.0f, 0.3f }, { 1000.0f, 0.2f } };
    // The wet copy goes through the section; the dry copy is shifted by the section's delay, then
    // passes through the dry compensation in lockstep, block by block.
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
        // From 0.1 s on, the crossover's phase shift leaves the wet output more than 0.2 away from
        // a dry copy that is only delayed.
        EXPECT_GT (maxDifference (wet, uncompensated, c, 4800, length), 0.2f);
        // After compensation, the dry copy follows the wet one to within 0.01 from the first
        // sample.
        EXPECT_LT (maxDifference (wet, dry, c, 0, length), 0.01f);
    }
}
