// The resampler against its reference model (engine/tests/models): hold
// rates below and above the host rate, whole and fractional bit depths, the
// mix and its ramps, at three rates, mono and stereo, in odd block sizes.
#include "engine/ResamplerModule.h"
#include "engine/tests/ModelTestSupport.h"
#include "engine/tests/models/ResamplerModel.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using Lanternmoth::ResamplerModule;
using Lanternmoth::Models::ResamplerModel;
using namespace Lanternmoth::Testing;

struct Settings
{
    float rate = 48000.0f, bits = 16.0f, mix = 0.0f;
};

struct Case
{
    std::string name;
    std::vector<std::pair<int, Settings>> schedule;
    // The same captures and the same steps: only the mix's rounding differs.
    Tolerance tolerance { 1.0e-6 };
};

template <typename R>
void apply (R& r, const Settings& s)
{
    r.setTargetRate (s.rate);
    r.setBitDepth (s.bits);
    r.setMix (s.mix);
}

std::vector<Case> cases()
{
    return {
        { "SilentMix", { { 0, { 8000.0f, 6.0f, 0.0f } } } },
        // Just above where the module leaves the signal alone (a thousandth of
        // a percent): a mix that stayed silent there would differ.
        { "MixBarelyOn", { { 0, { 4000.0f, 4.0f, 0.02f } } } },
        { "BitsOnly", { { 0, { 48000.0f, 8.0f, 100.0f } } } },
        { "LowestRateAndDepth", { { 0, { 4000.0f, 4.0f, 100.0f } } } },
        { "FractionalDepth", { { 0, { 11025.0f, 4.5f, 70.0f } } } },
        // Held * levels rounds in single precision in the module: a product a
        // hair from a half step can round the other way, one step (of 2^-11.3)
        // at 40 % mix.
        { "OddRateAndDepth", { { 0, { 22050.0f, 12.3f, 40.0f } } }, { 2.0e-4 } },
        { "FullDepth", { { 0, { 13000.0f, 16.0f, 100.0f } } } },
        { "MixRamps",
          { { 0, { 6000.0f, 6.0f, 0.0f } },
            { 2000, { 6000.0f, 6.0f, 100.0f } },
            { 2500, { 9000.0f, 7.0f, 30.0f } },
            { 9000, { 9000.0f, 7.0f, 0.0f } } },
          // The module's ramp adds its float steps up.
          { 5.0e-6 } },
    };
}

std::string caseName (const ::testing::TestParamInfo<Case>& c) { return c.param.name; }
// Test logs name a case rather than dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class ResamplerAgainstModel : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ResamplerAgainstModel, MatchesTheReferenceModel)
{
    const auto& c = GetParam();
    constexpr int length = 16384;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            ResamplerModule resampler;
            ResamplerModel model;
            apply (resampler, c.schedule.front().second);
            apply (model, c.schedule.front().second);
            resampler.prepare ({ rate, 512, (juce::uint32) channels });
            model.prepare (rate);

            // Up to 1.2 so that the held values also reach the clamp.
            auto engine = drumLoop (rate, length, channels);
            engine.applyGain (1.7f);
            auto reference = toDouble (engine);
            processScheduled (resampler, model, c.schedule, engine, reference,
                              [] (auto& target, const Settings& s) { apply (target, s); });

            expectAgreement (engine, reference, c.tolerance);
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, ResamplerAgainstModel, ::testing::ValuesIn (cases()), caseName);
