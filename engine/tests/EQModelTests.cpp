// The EQ module against its reference model (engine/tests/models): both
// sides, both modes, corners moved while playing, at three rates, mono and
// stereo, in odd block sizes.
#include "engine/EQModule.h"
#include "engine/tests/ModelTestSupport.h"
#include "engine/tests/models/EQModel.h"
#include "tests/support/SignalChecks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using Lanternmoth::EQModule;
using Lanternmoth::Models::EQModel;
using namespace Lanternmoth::Testing;

struct Settings
{
    float low = 20.0f, high = 20000.0f;
    int lowMode = EQModule::cut, highMode = EQModule::cut;
};

struct Case
{
    std::string name;
    std::vector<std::pair<int, Settings>> schedule;
    // A low corner puts the float biquad's poles close to 1, and its states'
    // rounding drifts slowly, the more the lower the corner and the higher
    // the rate (~1e-2 at 21 Hz and 96 kHz). Such drift hardly changes from
    // one sample to the next: the difference's steps are held tightly.
    Tolerance tolerance;
};

template <typename EQ>
void apply (EQ& eq, const Settings& s)
{
    eq.setLowCutoff (s.low);
    eq.setHighCutoff (s.high);
    eq.setLowMode (s.lowMode);
    eq.setHighMode (s.highMode);
}

std::vector<Case> cases()
{
    constexpr int cut = EQModule::cut, shelf = EQModule::shelf;
    return {
        { "LowCutAlone", { { 0, { 80.0f, 20000.0f, cut, cut } } }, { 4.0e-4, 4.0e-6 } },
        { "HighCutAlone", { { 0, { 20.0f, 6000.0f, cut, cut } } }, { 2.0e-6 } },
        { "BothCuts", { { 0, { 150.0f, 4000.0f, cut, cut } } }, { 1.2e-4, 3.0e-6 } },
        { "BothShelves", { { 0, { 300.0f, 3000.0f, shelf, shelf } } }, { 4.0e-4, 5.0e-6 } },
        { "ShelvesAtTheBandEdges", { { 0, { 20.0f, 20000.0f, shelf, shelf } } }, { 6.0e-3, 5.0e-5 } },
        { "CutAndShelf", { { 0, { 40.0f, 12000.0f, cut, shelf } } }, { 5.0e-4, 4.0e-6 } },
        { "JustInsideTheSkipLimits", { { 0, { 21.01f, 19499.0f, cut, cut } } }, { 1.5e-3, 6.0e-6 } },
        { "AtTheSkipLimits",
          { { 0, { 21.0f, 19500.0f, cut, cut } }, { 6000, { 21.0f, 19500.0f, shelf, cut } } },
          { 1.8e-2, 6.0e-5 } },
        { "CornersMovedWhilePlaying",
          { { 0, { 60.0f, 9000.0f, cut, cut } },
            { 3000, { 90.0f, 7000.0f, cut, cut } },
            { 3100, { 140.0f, 5000.0f, shelf, cut } },
            { 8000, { 400.0f, 2500.0f, shelf, shelf } },
            { 12000, { 20.0f, 20000.0f, cut, cut } },
            { 14000, { 250.0f, 1200.0f, cut, shelf } } },
          // A mode switched under the drifted states turns their drift into a short step.
          { 2.0e-3, 6.0e-4 } },
    };
}

std::string caseName (const ::testing::TestParamInfo<Case>& c) { return c.param.name; }
// Test logs name a case rather than dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class EQAgainstModel : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (EQAgainstModel, MatchesTheReferenceModel)
{
    const auto& c = GetParam();
    constexpr int length = 16384;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            EQModule eq;
            EQModel model;
            eq.prepare ({ rate, 512, (juce::uint32) channels });
            model.prepare (rate);

            auto engine = drumLoop (rate, length, channels);
            auto reference = toDouble (engine);
            processScheduled (eq, model, c.schedule, engine, reference,
                              [] (auto& target, const Settings& s) { apply (target, s); });

            expectAgreement (engine, reference, c.tolerance);
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, EQAgainstModel, ::testing::ValuesIn (cases()), caseName);
